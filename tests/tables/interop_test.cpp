// Tables this engine writes, read by Debian's python3-dbfread; tables Debian's python3-dbf writes,
// read (and appended to) by this engine.

#include "support/temp_dir.h"
#include "table_peer.h"
#include "tables/code_page.h"
#include "tables/table.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tables;
using testing_support::TempDir;

namespace {

const CodePage &cp1252 = CodePage::windows1252();

// Tables hold Windows-1252 while the expected values stay in UTF-8, so text is converted on its
// way into a record: "É" is two bytes in the source and one in the table.
std::string in1252(const char *utf8) { return cp1252.fromUtf8(utf8); }

// What dbfread prints for the table at `path`; the test fails when the script does.
table_peer::Values readByPeer(const std::string &path, int *live = nullptr, int *deleted = nullptr) {
  // The peer runs as a separate process and sees only what has reached the file.
  auto r = table_peer::run({"read", path});
  EXPECT_EQ(r.status, 0) << "dbfread could not read " << path << ":\n" << r.out;
  return table_peer::parse(r.out, live, deleted);
}

// Live and deleted records are numbered separately, each from 1, so a number here is not a record
// number. The name of the third live record is under "live:3", a tab and "NAME".
std::string key(bool deleted, int n, const char *field) {
  return std::string(deleted ? "deleted:" : "live:") + std::to_string(n) + "\t" + field;
}
// Each kind of value carries its own mark, so a number that comes back as text counts as a
// difference even when the characters agree.
std::string text(const char *utf8) { return table_peer::tagged('\'', table_peer::escaped(utf8)); }
// A blank number must read as Python's None and not as zero.
std::string number(const char *n) { return n ? table_peer::tagged('=', n) : "None"; }
std::string isoDateOf(const Date &d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}
std::string date(const Date &d) { return d.blank() ? "None" : table_peer::tagged('D', isoDateOf(d)); }

struct FoxRow {
  const char *name;
  const char *serial, *price, *ratio; // nullptr: left blank
  Date added;
  bool ok;
  const char *notes;
};

// A null value leaves the field as blank() made it, which is how the rows get their empty numbers.
void setNumber(Record &r, const char *field, const char *value) {
  if (value) r.setNum(field, *Decimal::parse(value));
}

TEST(Interop, DbfreadReadsFoxProTablesTheEngineWrites) {
  TempDir dir;
  const std::string path = dir.file("plants.dbf");
  // In the table this memo takes 200 + 5 = 205 bytes, though 405 in UTF-8. It must be finished
  // before the rows are set up, because one of them keeps its c_str() pointer.
  std::string longMemo;
  for (int i = 0; i < 200; ++i) longMemo += "ñ";
  longMemo += "\r\nend";
  const FoxRow rows[] = {
      {"Érable rouge – Acer", "17", "12.50", "0.125", {2008, 2, 29}, true, "Red maple\r\nhardy; ÿ€"},
      {"Ilex opaca", "-3", "-123456.78", "-0.5", {}, false, ""},
      {"gone", "1", "1", "1", {2000, 1, 1}, false, "a deleted record keeps its memo"},
      {"long memo", "99999999", nullptr, nullptr, {1999, 12, 31}, true, longMemo.c_str()},
      {"recalled", "5", "0.01", "0.0001", {1900, 1, 1}, false, "back again"},
      {"updated \"quoted\", comma", "6", "99.99", "12.5", {2024, 2, 29}, true, "second version"},
  };
  {
    auto t = Table::create(path, {{"name", 'C', 30}, {"serial", 'N', 8}, {"price", 'N', 10, 2}, {"ratio", 'F', 12, 4},
                                  {"added", 'D'}, {"ok", 'L'}, {"notes", 'M'}});
    // No format is passed to create. These field types give FoxPro 2.x, while the same call with
    // I, Y, T and B fields gives Visual FoxPro in the next test.
    ASSERT_EQ(t->format(), Format::FoxPro2);
    for (const FoxRow &row : rows) {
      Record r = t->blank();
      r.set("name", in1252(row.name));
      setNumber(r, "serial", row.serial);
      setNumber(r, "price", row.price);
      setNumber(r, "ratio", row.ratio);
      r.setDate("added", row.added);
      r.setLogical("ok", row.ok);
      // Rows are told apart by address, which works only because the loop takes them by reference.
      // The last row first gets another memo, so that the update below has something to replace.
      r.setMemo("notes", in1252(&row == &rows[5] ? "first version, replaced" : row.notes));
      t->append(r);
    }
    // Record 5 is removed and recalled, so only record 3 is still deleted when the peer reads the
    // table.
    t->remove(3);
    t->remove(5);
    t->recall(5);
    Record r = t->read(6);
    r.setMemo("notes", in1252(rows[5].notes));
    t->update(r);
  }

  table_peer::Values expected;
  int live = 0;
  for (const FoxRow &row : rows) {
    bool deleted = &row == &rows[2];
    // The single deleted row is number 1 of its group and does not advance the live count: record
    // 4, "long memo", is expected as live number 3.
    int n = deleted ? 1 : ++live;
    expected[key(deleted, n, "NAME")] = text(row.name);
    expected[key(deleted, n, "SERIAL")] = number(row.serial);
    expected[key(deleted, n, "PRICE")] = number(row.price);
    expected[key(deleted, n, "RATIO")] = number(row.ratio);
    expected[key(deleted, n, "ADDED")] = date(row.added);
    expected[key(deleted, n, "OK")] = std::string(1, row.ok ? 'T' : 'F');
    expected[key(deleted, n, "NOTES")] = text(row.notes);
  }
  // Starting at -1 makes the counts below fail if the peer's output did not supply them.
  int peerLive = -1, peerDeleted = -1;
  auto seen = readByPeer(path, &peerLive, &peerDeleted);
  EXPECT_EQ(peerLive, 5);
  EXPECT_EQ(peerDeleted, 1);
  // The result is a description of what differs, so comparing it with an empty string prints the
  // differences on failure.
  EXPECT_EQ(table_peer::differences(expected, seen), "");
}

struct VfpRow {
  const char *name;
  const char *qty, *cost;
  Date stamp;
  const char *rate, *notes, *price;
  Date added;
  bool ok;
};

TEST(Interop, DbfreadReadsVisualFoxProTablesTheEngineWrites) {
  TempDir dir;
  const std::string path = dir.file("costs.dbf");
  const std::string xs(700, 'x');
  // The first two rows hold both ends of the signed 32-bit range for qty. The first cost is the
  // largest signed 64-bit number with its last four digits as decimals.
  const VfpRow rows[] = {
      {"Érable", "2147483647", "922337203685477.5807", {2020, 5, 6}, "3.25", "note é", "1.50", {2020, 1, 2}, true},
      {"min", "-2147483648", "-12.3456", {}, "-0.1", "", nullptr, {}, false},
      {"gone", "0", "0.0001", {1999, 12, 31}, "1234567.891", xs.c_str(), "-7.25", {1900, 3, 1}, false},
  };
  {
    auto t = Table::create(path, {{"name", 'C', 20}, {"qty", 'I'}, {"cost", 'Y'}, {"stamp", 'T'}, {"rate", 'B', 0, 3},
                                  {"notes", 'M'}, {"price", 'N', 9, 2}, {"added", 'D'}, {"ok", 'L'}});
    ASSERT_EQ(t->format(), Format::VisualFoxPro);
    for (const VfpRow &row : rows) {
      Record r = t->blank();
      r.set("name", in1252(row.name));
      setNumber(r, "qty", row.qty);
      setNumber(r, "cost", row.cost);
      // A date put into a date-time field means midnight, as the expected value below spells out.
      r.setDate("stamp", row.stamp);
      setNumber(r, "rate", row.rate);
      r.setMemo("notes", in1252(row.notes));
      setNumber(r, "price", row.price);
      r.setDate("added", row.added);
      r.setLogical("ok", row.ok);
      t->append(r);
    }
    t->remove(3);
  }

  table_peer::Values expected;
  int live = 0;
  for (const VfpRow &row : rows) {
    bool deleted = &row == &rows[2];
    int n = deleted ? 1 : ++live;
    char rate[64];
    // Hexadecimal notation shows a double exactly, so no decimal rounding can hide a wrong bit:
    // 3.25 is 0x1.ap+1, while -0.1 has no exact binary form at all.
    std::snprintf(rate, sizeof rate, "~%a", std::strtod(row.rate, nullptr));
    expected[key(deleted, n, "NAME")] = text(row.name);
    expected[key(deleted, n, "QTY")] = number(row.qty);
    expected[key(deleted, n, "COST")] = number(row.cost);
    expected[key(deleted, n, "STAMP")] = row.stamp.blank() ? "None" : table_peer::tagged('T', isoDateOf(row.stamp) + " 00:00:00.000");
    expected[key(deleted, n, "RATE")] = rate;
    expected[key(deleted, n, "NOTES")] = text(row.notes);
    expected[key(deleted, n, "PRICE")] = number(row.price);
    expected[key(deleted, n, "ADDED")] = date(row.added);
    expected[key(deleted, n, "OK")] = std::string(1, row.ok ? 'T' : 'F');
  }
  int peerLive = -1, peerDeleted = -1;
  auto seen = readByPeer(path, &peerLive, &peerDeleted);
  EXPECT_EQ(peerLive, 2);
  EXPECT_EQ(peerDeleted, 1);
  EXPECT_EQ(table_peer::differences(expected, seen), "");
}

// python3-dbf writes FoxPro 2.x and Visual FoxPro tables with memos and a deleted record and prints
// what it wrote; the engine must read exactly that, and what it appends must read back in dbfread.
TEST(Interop, EngineReadsAndExtendsTablesPythonDbfWrites) {
  TempDir dir;
  struct Case {
    const char *kind, *file;
    Format format;
    // Counts the deleted record too; in both tables that is record 3, so count() is one less.
    std::uint32_t records;
    const char *firstName;
  };
  for (const Case c : {Case{"fp", "fp.dbf", Format::FoxPro2, 4, "Érable rouge – Acer"},
                       Case{"vfp", "vfp.dbf", Format::VisualFoxPro, 3, "Érable"}}) {
    SCOPED_TRACE(c.file);
    auto written = table_peer::run({"write", dir.path(), c.kind});
    ASSERT_EQ(written.status, 0) << written.out;
    const std::string path = dir.file(c.file);
    auto t = Table::open(path);
    EXPECT_EQ(t->format(), c.format);
    EXPECT_EQ(t->physicalCount(), c.records);
    EXPECT_EQ(t->count(), c.records - 1);
    EXPECT_TRUE(t->view(3).deleted());
    EXPECT_EQ(cp1252.toUtf8(t->view(1).trimmed("name")), c.firstName);
    // Here the script's own account of what it wrote is the reference for the engine's reading.
    // After the append the roles change, and dbfread's reading is held against the engine's.
    EXPECT_EQ(table_peer::differences(table_peer::parse(written.out), table_peer::engineValues(*t, cp1252)), "");

    Record r = t->blank();
    // Only these two fields are set, as both kinds of table have them; the others stay blank.
    r.set("name", in1252("appended ü"));
    r.setMemo("notes", in1252("memo written by the engine after python3-dbf's"));
    t->append(r);
    EXPECT_EQ(table_peer::differences(table_peer::engineValues(*t, cp1252), readByPeer(path)), "");
  }
}

} // namespace
