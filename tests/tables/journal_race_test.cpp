#include "support/temp_dir.h"
#include "tables/journal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace tables {
namespace {

// Another desktop recovers the folder again and again (as every open of the client data does) while
// this one commits units: a journal being written is never taken for a dead writer's, so no commit
// fails for it.
TEST(UnitOfWork, ACommitIsNeverDisturbedByARecoveryElsewhere) {
  testing_support::TempDir dir;
  {
    auto t = Table::create(dir.file("t.dbf"), {{"n", 'N', 8, 0}});
    for (int i = 0; i < 4; ++i) t->append(t->blank());
  }
  const pid_t recoverer = ::fork();
  ASSERT_GE(recoverer, 0);
  if (recoverer == 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    try {
      while (std::chrono::steady_clock::now() < until) UnitOfWork::recover(dir.folder());
    } catch (...) {
    }
    ::_exit(0);
  }
  auto t = Table::open(dir.file("t.dbf"));
  int failures = 0, commits = 0;
  std::string first;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  while (std::chrono::steady_clock::now() < until) {
    UnitOfWork unit(dir.folder());
    for (std::uint32_t r = 1; r <= 4; ++r) {
      Record rec = t->read(r);
      rec.setNum("n", commits);
      unit.update(*t, rec);
    }
    try {
      unit.commit();
      ++commits;
    } catch (const TableError &e) {
      if (failures++ == 0) first = e.what();
    }
  }
  int status = 0;
  ::waitpid(recoverer, &status, 0);
  EXPECT_EQ(failures, 0) << first;
  EXPECT_GT(commits, 10);
}

} // namespace
} // namespace tables
