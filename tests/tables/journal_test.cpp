#include "support/temp_dir.h"
#include "tables/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace tables;
using testing_support::TempDir;

namespace {

// A claim header and its lines, in two tables, as the client data keeps them.
struct Claim {
  TempDir dir;
  std::unique_ptr<Table> headers, lines;
  Claim() {
    headers = Table::create(dir.file("ap_listc.dbf"), {{"list_no", 'N', 4, 0}, {"descript", 'M'}});
    lines = Table::create(dir.file("ap_listm.dbf"), {{"list_no", 'N', 4, 0}, {"qty", 'N', 6, 0}});
    Record h = headers->blank();
    h.setNum("list_no", 1);
    headers->append(h);
    for (int i = 0; i < 4; ++i) {
      Record l = lines->blank();
      l.setNum("list_no", 1);
      l.setNum("qty", 10 + i);
      lines->append(l);
    }
  }
  void deleteClaim(UnitOfWork &u) {
    for (std::uint32_t n = 1; n <= 4; ++n) u.remove(*lines, n);
    Record h = headers->read(1);
    h.setMemo("descript", "deleted by the adjuster");
    u.update(*headers, h);
    u.remove(*headers, 1);
  }
  std::size_t journals() const {
    std::size_t n = 0;
    for (auto &e : std::filesystem::directory_iterator(dir.path())) n += e.path().extension() == ".jnl";
    return n;
  }
};

TEST(UnitOfWork, AppliesEveryChangeAndLeavesNoJournal) {
  Claim c;
  UnitOfWork u(c.dir.path());
  c.deleteClaim(u);
  u.commit();
  EXPECT_EQ(c.lines->count(), 0u);
  EXPECT_EQ(c.headers->count(), 0u);
  EXPECT_EQ(c.headers->view(1).memo("descript"), "deleted by the adjuster");
  EXPECT_EQ(c.journals(), 0u);
  EXPECT_TRUE(UnitOfWork::recover(c.dir.path()).empty());
}

TEST(UnitOfWork, AUnitStoppedHalfwayIsFinishedByRecover) {
  Claim c;
  pid_t child = ::fork();
  if (child == 0) {
    auto headers = Table::open(c.dir.file("ap_listc.dbf"));
    auto lines = Table::open(c.dir.file("ap_listm.dbf"));
    UnitOfWork u(c.dir.path());
    for (std::uint32_t n = 1; n <= 4; ++n) u.remove(*lines, n);
    u.remove(*headers, 1);
    u.onStep([](std::size_t done) {
      if (done == 2) ::_exit(0); // killed after two of the five changes
    });
    u.commit();
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(c.journals(), 1u);
  c.lines->refresh();
  EXPECT_EQ(c.lines->count(), 2u); // the half-done state that recovery must not leave

  auto finished = UnitOfWork::recover(c.dir.path());
  EXPECT_EQ(finished.size(), 1u);
  EXPECT_EQ(Table::open(c.dir.file("ap_listm.dbf"))->count(), 0u);
  c.lines->refresh();
  c.headers->refresh();
  EXPECT_EQ(c.lines->count(), 0u);
  EXPECT_EQ(c.headers->count(), 0u);
  EXPECT_EQ(c.journals(), 0u);
}

TEST(UnitOfWork, LeavesAloneAJournalWhoseOwnerIsAliveAndDropsAnIncompleteOne) {
  Claim c;
  int atWork[2], release[2];
  ASSERT_EQ(::pipe(atWork), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  if (child == 0) {
    auto lines = Table::open(c.dir.file("ap_listm.dbf"));
    UnitOfWork u(c.dir.path());
    u.remove(*lines, 1);
    u.remove(*lines, 2);
    u.onStep([&](std::size_t done) {
      char x = 'x';
      if (done == 1 && ::write(atWork[1], &x, 1) == 1 && ::read(release[0], &x, 1) == 1) return;
    });
    u.commit();
    ::_exit(0);
  }
  char x;
  ASSERT_EQ(::read(atWork[0], &x, 1), 1);
  EXPECT_TRUE(UnitOfWork::recover(c.dir.path()).empty()); // its owner is still at work
  EXPECT_EQ(c.journals(), 1u);
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(c.journals(), 0u);

  // An incomplete journal (its writer died while writing it) was never acted on.
  { std::ofstream(c.dir.file(".unit-1-2.jnl")) << "XJOURNAL1\n\x05"; }
  EXPECT_TRUE(UnitOfWork::recover(c.dir.path()).empty());
  EXPECT_EQ(c.journals(), 0u);
  c.lines->refresh();
  EXPECT_EQ(c.lines->count(), 2u);
}

} // namespace
