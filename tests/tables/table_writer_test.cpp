/*
 * Checks that TableWriter's bulk output equals, byte for byte apart from the change stamp, the
 * table that Table::create and append produce. The tests fill records through fill(), append them,
 * call finish() and open the result with the ordinary reader. They also check that the target
 * stays as it was until finish().
 */
#include "tables/table_writer.h"

#include "support/temp_dir.h"
#include "tables/table.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using tables::FieldDef;
using tables::OpenMode;
using tables::Table;
using tables::TableWriter;

// A record takes 2 + 8 + 8 + 1 + 80 bytes and one for the deletion mark, which makes the 100 bytes
// the large test counts on.
const std::vector<FieldDef> kFields = {FieldDef{"rso", 'C', 2}, FieldDef{"serial", 'N', 8},
                                       FieldDef{"price", 'N', 8, 2}, FieldDef{"caliper", 'L'},
                                       FieldDef{"name", 'C', 80}};

void fill(tables::Record &r, int i) {
  r.set(0, i % 2 ? "BI" : "VL");
  r.setNum(1, i);
  // The price is i * 7 hundredths: i = 39999 gives 279993, read back as 2799.93.
  r.setNum(2, tables::Decimal::fromParts(i * 7, 2));
  r.setLogical(3, i % 3 == 0);
  r.set(4, "name " + std::to_string(i));
}

std::string bytesOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The header's change stamp is random per table; everything else must be what the engine writes.
std::string withoutStamp(std::string file) {
  // A file shorter than 16 bytes makes replace throw, so a table that was not written fails here.
  file.replace(16, 4, 4, '\0');
  return file;
}

// 40,000 records of 100 bytes cross the writer's buffer several times, so a fault at a flush shows
// as a difference from the engine's own appends.
TEST(TableWriter, WritesTheFileThatCreateAndAppendWrite) {
  testing_support::TempDir dir;
  const int n = 40000;
  {
    // The inner block closes the engine's table before its bytes are read for the comparison.
    auto t = Table::create(dir.file("engine.dbf"), kFields, OpenMode::Exclusive);
    tables::Record r = t->blank();
    for (int i = 0; i < n; ++i) fill(r, i), t->append(r);
  }
  TableWriter w(dir.file("bulk.dbf"), kFields);
  tables::Record r = w.blank();
  for (int i = 0; i < n; ++i) fill(r, i), w.append(r);
  w.finish();

  EXPECT_EQ(withoutStamp(bytesOf(dir.file("bulk.dbf"))), withoutStamp(bytesOf(dir.file("engine.dbf"))));
  auto t = Table::open(dir.file("bulk.dbf"), OpenMode::ReadOnly);
  ASSERT_EQ(t->count(), std::uint32_t(n));
  // Record numbers start at 1 and i at 0, so record n holds n - 1.
  EXPECT_EQ(t->view(n).integer("serial"), n - 1);
  EXPECT_EQ(t->view(n).num("price").toString(), "2799.93");
  EXPECT_TRUE(t->warnings().empty());
}

TEST(TableWriter, AnEmptyTableOpens) {
  testing_support::TempDir dir;
  TableWriter w(dir.file("empty.dbf"), kFields);
  w.finish();
  EXPECT_EQ(Table::open(dir.file("empty.dbf"), OpenMode::ReadOnly)->count(), 0u);
}

TEST(TableWriter, NothingReplacesTheOldTableUntilFinish) {
  testing_support::TempDir dir;
  {
    auto old = Table::create(dir.file("t.dbf"), kFields, OpenMode::Exclusive);
    tables::Record r = old->blank();
    fill(r, 1);
    old->append(r);
  }
  {
    TableWriter w(dir.file("t.dbf"), kFields);
    tables::Record r = w.blank();
    for (int i = 0; i < 3; ++i) fill(r, i), w.append(r);
    EXPECT_EQ(Table::open(dir.file("t.dbf"), OpenMode::ReadOnly)->count(), 1u);
  } // abandoned without finish()
  EXPECT_EQ(Table::open(dir.file("t.dbf"), OpenMode::ReadOnly)->count(), 1u);
  // The abandoned writer must leave no file of its own beside the old table.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TableWriter, RefusesMemosAndRecordsOfAnotherTable) {
  testing_support::TempDir dir;
  EXPECT_THROW(TableWriter(dir.file("m.dbf"), {FieldDef{"info", 'M'}}), tables::TableError);

  auto other = Table::create(dir.file("other.dbf"), kFields, OpenMode::Exclusive);
  TableWriter w(dir.file("t.dbf"), kFields);
  // An equal field list is not enough: the blank must come from this writer.
  EXPECT_THROW(w.append(other->blank()), tables::TableError);
  EXPECT_THROW(w.append(tables::Record()), tables::TableError);
  w.finish();
  EXPECT_THROW(w.append(w.blank()), tables::TableError);
}

} // namespace
