// An append killed in the middle of its record write: the kernel stops a killed writer between two
// pages, so only the part of the record before a page boundary reaches the file, with no end mark.
#include "support/temp_dir.h"
#include "tables/table.h"
#include "tables/table_check.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using tables::Record;
using tables::Table;

// The next open for writing truncates the cut record back, so the check finds nothing to call damage.
TEST(CutAppend, TheNextOpenForWritingLeavesTheTablePassingItsCheck) {
  testing_support::TempDir dir;
  const std::string path = dir.file("t.dbf");
  std::uint64_t keep = 0;
  {
    auto t = Table::create(path, {{"serial", 'N', 8}, {"name", 'C', 40}});
    for (int i = 1; i <= 2; ++i) {
      Record r = t->blank();
      r.setNum("serial", tables::Decimal(i)), r.set("name", "Plant " + std::to_string(i));
      t->append(r);
    }
    // The first record whole, the second cut after 30 of its 49 bytes, the count still 1.
    keep = std::filesystem::file_size(path) - 1 - 49 + 30;
  }
  std::filesystem::resize_file(path, keep);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4);
    f.write("\x01\0\0\0", 4);
  }

  auto t = Table::open(path);
  EXPECT_EQ(t->count(), 1u);
  const tables::CheckReport report = tables::checkTable(path, {}, 5);
  EXPECT_TRUE(report.ok()) << (report.problems.empty() ? std::string() : report.problems.front());
}

// A record appended already deleted is never seen, is counted as deleted, and shows once recalled.
TEST(AppendDeleted, ThePlaceIsInvisibleUntilRecalled) {
  testing_support::TempDir dir;
  const std::string path = dir.file("t.dbf");
  auto t = Table::create(path, {{"serial", 'N', 8}, {"name", 'C', 40}});
  t->addTag({"serial", {tables::KeyPart::number("serial", 8)}});
  Record r = t->blank();
  r.setNum("serial", tables::Decimal(7)), r.set("name", "Placed");
  const std::uint32_t recno = t->appendDeleted(r);
  auto other = Table::open(path, tables::OpenMode::ReadOnly); // another desktop's view
  EXPECT_EQ(t->count(), 0u);
  EXPECT_EQ(other->count(), 0u);
  EXPECT_EQ(other->physicalCount(), 1u);
  EXPECT_FALSE(tables::Cursor(*t, "serial").seek(tables::text::key8(7)));
  EXPECT_TRUE(tables::checkTable(path).ok());
  t->recall(recno);
  EXPECT_EQ(t->count(), 1u);
  EXPECT_TRUE(tables::Cursor(*t, "serial").seek(tables::text::key8(7)));
}

// A desktop whose table was open before another was killed in the middle of a long append (part of
// its records in the file, the count not raised) appends fewer bytes than were left: what lies
// beyond its own goes, so no byte stands after the end mark.
TEST(CutAppend, AShorterAppendOverALongerCutOneLeavesNothingAfterTheEndMark) {
  testing_support::TempDir dir;
  const std::string path = dir.file("t.dbf");
  auto mine = Table::create(path, {{"serial", 'N', 8}, {"name", 'C', 40}});
  {
    auto killed = Table::open(path);
    killed->appendDeletedBlanks(5);
  }
  { // as if killed: the count back at 0, three of the five places and part of a fourth in the file
    const std::uint64_t cut = std::uint64_t(mine->headerLength()) + 3 * 49 + 20;
    std::filesystem::resize_file(path, cut);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4);
    f.write("\0\0\0\0", 4);
  }
  Record r = mine->blank();
  r.setNum("serial", tables::Decimal(1)), r.set("name", "Plant");
  mine->append(r);
  const tables::CheckReport report = tables::checkTable(path, {}, 5);
  EXPECT_TRUE(report.ok()) << (report.problems.empty() ? std::string() : report.problems.front());
  EXPECT_EQ(Table::open(path)->physicalCount(), 1u);
}

} // namespace
