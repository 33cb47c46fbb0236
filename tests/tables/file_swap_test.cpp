/*
 * Drives a folder swap through commit and recovery, and checks the outcome by reading the files
 * back. The first test stages new files beside the old, queues the changes and throws from the
 * step hook to break the commit off. UnitOfWork::recover then has to finish from the journal left
 * behind. The second test writes bad journals by hand and expects recovery to report both and
 * leave the table as it was.
 */
#include "tables/file_swap.h"

#include "support/temp_dir.h"
#include "tables/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tables {
namespace {

using testing_support::TempDir;

std::string content(const std::string &path) {
  // A failed open leaves the stream failed, so a missing file reads differently from an empty one,
  // which gives "".
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return in ? s.str() : "(missing)";
}

// The temporary stream closes at the end of the statement, so the bytes are written before the
// next step looks.
void put(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Three files replaced and one removed, cut after each number of changes as a kill would: recovery
// (the next open of the folder) always ends with every new file and none of the old.
TEST(FileSwap, ASwapCutAnywhereAfterItsJournalIsFinishedByTheNextRecovery) {
  for (std::size_t cut = 1; cut <= 5; ++cut) { // 5: not cut
    SCOPED_TRACE(cut);
    TempDir dir;
    const std::string f = dir.folder();
    for (const char *name : {"a.dbf", "a.fpt", "b.dbf", "b.cdx"}) put(f + name, std::string("old ") + name);
    for (const char *name : {"a.dbf", "a.fpt", "b.dbf"}) put(f + ".new-" + name, std::string("new ") + name);
    FileSwap swap(f);
    for (const char *name : {"a.dbf", "a.fpt", "b.dbf"}) swap.replace(std::string(".new-") + name, name);
    swap.remove("b.cdx");
    swap.onStep([cut](std::size_t made) {
      if (made == cut) throw TableError("cut");
    });
    if (cut == 5) EXPECT_NO_THROW(swap.commit());
    else EXPECT_THROW(swap.commit(), TableError);
    const std::vector<std::string> said = UnitOfWork::recover(f);
    // At cut 4 all four changes are made, yet the throw comes before the commit ends, so recovery
    // still has one journal to report.
    EXPECT_EQ(said.size(), cut == 5 ? 0u : 1u);
    for (const char *name : {"a.dbf", "a.fpt", "b.dbf"}) EXPECT_EQ(content(f + name), std::string("new ") + name);
    EXPECT_FALSE(std::filesystem::exists(f + "b.cdx"));
    for (const auto &e : std::filesystem::directory_iterator(f)) EXPECT_EQ(e.path().filename().string().find(".swap-"), std::string::npos);
  }
}

TEST(FileSwap, AJournalThatIsCutOrNamesAFileElsewhereIsSetAsideUnused) {
  TempDir dir;
  const std::string f = dir.folder();
  put(f + "a.dbf", "old");
  put(f + ".swap-1-1.jnl", "XSWAP1\nR\t../x\ta.dbf\nend 0000000000000000\n");
  // Stops inside the second name, with no end line.
  put(f + ".swap-1-2.jnl", "XSWAP1\nR\t.new\ta.db");
  const std::vector<std::string> said = UnitOfWork::recover(f);
  ASSERT_EQ(said.size(), 2u);
  for (const std::string &line : said) EXPECT_NE(line.find("could not be used"), std::string::npos) << line;
  EXPECT_EQ(content(f + "a.dbf"), "old");
  EXPECT_TRUE(std::filesystem::exists(f + ".swap-1-1.jnl.damaged"));
}

} // namespace
} // namespace tables
