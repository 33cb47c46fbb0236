/*
 * Exercises one table file opened several times at once, by forked child processes and by further
 * handles in the same process. Children report only through their exit code, which waitFor
 * collects, and pipes put the steps of parent and child in order where a lock must be held at a
 * known moment. The tests cover id allocation, refused locks and opens, changes made through
 * another handle, and what remains after a writer is killed.
 */
#include "support/temp_dir.h"
#include "tables/table.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace tables;
using testing_support::TempDir;

namespace {

std::vector<FieldDef> clientFields() { return {{"client_id", 'N', 8, 0}, {"name", 'C', 40, 0}, {"notes", 'M'}}; }
// Keys on the number at the field's full width of 8, so the last entry in tag order is the highest
// id, which allocate relies on.
TagDef idTag() { return {"client_id", {KeyPart::number("client_id", 8)}}; }

// Runs `body` in a child process; the child's exit code is 0 when the body returned true.
pid_t spawn(const std::function<bool()> &body) {
  pid_t pid = ::fork();
  // The child leaves through _exit, so the objects it inherited from the parent's stack are not
  // destroyed there; otherwise its copy of TempDir would be torn down while the parent still uses
  // the directory. A body that throws leaves ok false and exits with 1.
  if (pid == 0) {
    bool ok = false;
    try {
      ok = body();
    } catch (const std::exception &e) {
      std::fprintf(stderr, "child: %s\n", e.what());
    }
    ::_exit(ok ? 0 : 1);
  }
  return pid;
}

// Blocks until the child has ended. Gives -1 when a signal ended it, so a crash can't pass for
// exit code 0.
int waitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A one-way signal between processes.
struct Signal {
  int fds[2];
  Signal() { EXPECT_EQ(::pipe(fds), 0); }
  ~Signal() { ::close(fds[0]), ::close(fds[1]); }
  void raise() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  void wait() {
    char c;
    EXPECT_EQ(::read(fds[0], &c, 1), 1);
  }
};

std::int64_t allocate(Table &t, const std::string &name) {
  while (!t.tryLockHeader()) ::usleep(50); // this caller chooses to retry; the engine never waits
  // The highest id is read and the new record appended under one hold of the header lock. Without
  // it two processes could both read 41 and both append 42. An empty table has no last entry and
  // starts at 1.
  Cursor c(t, "client_id");
  std::int64_t id = c.last() ? c.view().integer("client_id") + 1 : 1;
  Record r = t.blank();
  r.setNum("client_id", id);
  r.set("name", name);
  t.append(r);
  t.unlockHeader();
  return id;
}

TEST(Sharing, IdAllocationUnderTheHeaderLockIsAtomicAcrossProcesses) {
  TempDir dir;
  std::string path = dir.file("client.dbf");
  Table::create(path, clientFields());
  const int perProcess = 150;
  std::vector<pid_t> children;
  for (int p = 0; p < 3; ++p)
    children.push_back(spawn([&, p] {
      auto t = Table::open(path);
      t->addTag(idTag());
      for (int i = 0; i < perProcess; ++i) allocate(*t, "process " + std::to_string(p));
      return true;
    }));
  for (pid_t c : children) EXPECT_EQ(waitFor(c), 0);
  auto t = Table::open(path);
  ASSERT_EQ(t->count(), 3u * perProcess);
  std::set<std::int64_t> ids;
  t->scan([&](const RecordView &r) { return ids.insert(r.integer("client_id")), true; });
  // Three children with 150 ids each must give 450 distinct values. With 1 as the lowest and 450
  // as the highest, there is neither a duplicate nor a gap.
  EXPECT_EQ(ids.size(), 3u * perProcess);
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 3 * perProcess);
}

TEST(Sharing, LocksHeldElsewhereAreRefusedAtOnce) {
  TempDir dir;
  std::string path = dir.file("client.dbf");
  {
    auto t = Table::create(path, clientFields());
    t->append(t->blank());
    t->append(t->blank());
  }
  Signal locked, release;
  pid_t child = spawn([&] {
    auto t = Table::open(path);
    t->lockRecord(1);
    t->lockHeader();
    locked.raise();
    release.wait();
    return true; // exiting gives the locks up
  });
  // Without this wait the parent could try its locks before the child holds them.
  locked.wait();
  auto t = Table::open(path);
  EXPECT_FALSE(t->tryLockRecord(1));
  EXPECT_THROW(t->lockRecord(1), LockRefused);
  EXPECT_TRUE(t->tryLockRecord(2));
  EXPECT_FALSE(t->tryLockHeader());
  EXPECT_THROW(Table::open(path, OpenMode::Exclusive), LockRefused);
  release.raise();
  // The child's locks are certain to be gone only once it has ended, so the retries below come
  // after this.
  EXPECT_EQ(waitFor(child), 0);
  EXPECT_TRUE(t->tryLockRecord(1));
  EXPECT_TRUE(t->tryLockHeader());
  t->unlockAll();
}

TEST(Sharing, ExclusiveAndSharedOpensExcludeEachOtherEvenInOneProcess) {
  TempDir dir;
  std::string path = dir.file("client.dbf");
  auto shared = Table::create(path, clientFields());
  EXPECT_THROW(Table::open(path, OpenMode::Exclusive), LockRefused);
  auto reader = Table::open(path, OpenMode::ReadOnly);
  // Both handles have to close first, since either a shared or a read-only open would refuse the
  // exclusive one.
  shared.reset();
  reader.reset();
  auto exclusive = Table::open(path, OpenMode::Exclusive);
  EXPECT_THROW(Table::open(path), LockRefused);
  EXPECT_THROW(Table::open(path, OpenMode::ReadOnly), LockRefused);
}

// A file this user may only read (a catalog installed read-only) can still be held alone: the hold is
// refused while any other open has the file and keeps every later open out until it ends.
TEST(Sharing, AFileHeldAloneForReadingExcludesEveryOtherOpen) {
  TempDir dir;
  std::string path = dir.file("counties.dbf");
  // Closed at once, so that the only other open in each round of the loop is theirs.
  Table::create(path, clientFields()).reset();
  for (OpenMode other : {OpenMode::ReadOnly, OpenMode::Shared}) {
    auto theirs = Table::open(path, other);
    EXPECT_THROW(holdAloneForReading(path), LockRefused);
    EXPECT_THROW(holdAlone(path), LockRefused);
  }
  {
    auto hold = holdAloneForReading(path);
    EXPECT_THROW(Table::open(path, OpenMode::ReadOnly), LockRefused);
    EXPECT_THROW(Table::open(path, OpenMode::Exclusive), LockRefused);
    EXPECT_THROW(holdAloneForReading(path), LockRefused);
    EXPECT_THROW(holdAlone(path), LockRefused);
  }
  // Possible only because the hold above ended with its block.
  auto hold = holdAlone(path);
  EXPECT_THROW(Table::open(path, OpenMode::ReadOnly), LockRefused);
  EXPECT_THROW(holdAloneForReading(path), LockRefused);
  hold.reset();
  EXPECT_NO_THROW(Table::open(path, OpenMode::ReadOnly));
}

TEST(Sharing, ChangesSavedElsewhereAreSeenAtTheNextRead) {
  TempDir dir;
  std::string path = dir.file("client.dbf");
  auto t = Table::create(path, clientFields());
  t->addTag({"name", {KeyPart::upper("name")}});
  Record r = t->blank();
  r.set("name", "Green Acres");
  t->append(r);
  Cursor c(*t, "name");
  // The key is the name in upper case and a leading part is enough, so GREEN finds Green Acres.
  // The same cursor is used again after the child's changes, to show that it doesn't answer from
  // what it saw here.
  ASSERT_TRUE(c.seek("GREEN"));

  pid_t child = spawn([&] {
    auto other = Table::open(path);
    Record changed = other->read(1);
    changed.set("name", "Blue Ridge Nursery");
    changed.setMemo("notes", "moved");
    other->update(changed);
    Record added = other->blank();
    added.set("name", "Cedar Hollow");
    other->append(added);
    return true;
  });
  ASSERT_EQ(waitFor(child), 0);
  EXPECT_FALSE(c.seek("GREEN"));
  ASSERT_TRUE(c.seek("BLUE"));
  EXPECT_EQ(c.view().memo("notes"), "moved");
  EXPECT_TRUE(c.seek("CEDAR"));
  EXPECT_EQ(t->count(), 2u);
  // Our own next write goes after theirs, not over it.
  t->append(t->blank());
  // One record of ours and one of theirs, plus this append, make 3. Placed by the old count of 1,
  // the append would have landed on their record 2.
  EXPECT_EQ(Table::open(path)->count(), 3u);
}

TEST(Sharing, AWriterKilledAtAnyMomentLeavesAReadableTable) {
  for (int round = 0; round < 6; ++round) {
    TempDir dir;
    std::string path = dir.file("client.dbf");
    Table::create(path, clientFields());
    pid_t child = spawn([&] {
      auto t = Table::open(path);
      // Appends run in order from an empty table, so record n carries client_id n. The check after
      // the kill depends on this.
      for (int i = 1;; ++i) {
        Record r = t->blank();
        r.setNum("client_id", i);
        r.setMemo("notes", std::string(std::size_t(i % 300), 'm'));
        std::uint32_t n = t->append(r);
        if (i % 3 == 0) {
          Record u = t->read(n);
          u.set("name", "updated");
          u.setMemo("notes", "changed");
          t->update(u);
        }
        if (i % 7 == 0) t->remove(n);
      }
      return true;
    });
    // Killed once it is at work (on a busy machine it may take a while to start), at a different
    // moment each round.
    const auto empty = std::filesystem::file_size(path);
    // Polls every millisecond, up to 5000 times, until the file outgrows its empty size. The kill
    // then follows 2 ms later in round 0 and 17 ms later in round 5.
    for (int wait = 0; wait < 5000 && std::filesystem::file_size(path) == empty; ++wait) ::usleep(1000);
    ::usleep(useconds_t(2000 + round * 3000));
    ::kill(child, SIGKILL);
    waitFor(child);
    auto t = Table::open(path);
    std::int64_t previous = 0;
    for (std::uint32_t n = 1; n <= t->physicalCount(); ++n) {
      RecordView v = t->view(n);
      // Walks the physical records, so the removed ones count too and must still hold their
      // number.
      EXPECT_EQ(v.integer("client_id"), previous + 1) << "round " << round << " record " << n;
      previous = v.integer("client_id");
      std::string memo = v.memo("notes");
      // Record 3 may show mmm or changed, depending on whether its update finished; record 300
      // starts with an empty memo because 300 % 300 is 0. A partly written memo would match
      // neither.
      EXPECT_TRUE(memo == "changed" || memo == std::string(std::size_t(previous % 300), 'm')) << n;
    }
    // Keeps a round in which nothing was appended from passing with the loop never entered.
    EXPECT_GT(t->physicalCount(), 0u);
  }
}

} // namespace
