/*
 * Damages table files on disk and checks that checkTable names the damage. makeTable writes a
 * table and closes it, layoutOf reads its header length and field offsets while they are still
 * intact, and patch then overwrites chosen bytes without the engine knowing. The report is judged
 * by its problem texts, by its notes, which do not make it fail, and by the count left unreported
 * past a limit. Some tests also open the damaged table to see what the engine itself does with it.
 */
#include "support/temp_dir.h"
#include "tables/table.h"
#include "tables/table_check.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

using namespace tables;
using testing_support::TempDir;

namespace {

// Three plants with memos, the second one deleted.
std::string makeTable(const TempDir &dir, int records = 3) {
  std::string path = dir.file("plants.dbf");
  auto t = Table::create(path, {{"name", 'C', 10}, {"price", 'N', 8, 2}, {"added", 'D'}, {"ok", 'L'}, {"notes", 'M'}});
  for (int i = 1; i <= records; ++i) {
    Record r = t->blank();
    r.set("name", "plant " + std::to_string(i));
    // The parts are the digits and the number of decimals: plant 3 costs 3750 with 2 decimals,
    // 37.50.
    r.setNum("price", Decimal::fromParts(1250 * i, 2));
    // Stays within days 1 to 28, so the date is valid for any number of records.
    r.setDate("added", Date{2020, 1, i % 28 + 1});
    r.setLogical("ok", i % 2 == 1);
    r.setMemo("notes", "memo of plant " + std::to_string(i));
    t->append(r);
  }
  // Removal marks the record but keeps it and its memo in the files, which the cases on deleted
  // records rely on. The table closes on return, so the tests change a file that is no longer open
  // here.
  if (records >= 2) t->remove(2);
  return path;
}

struct Layout {
  std::uint64_t header, record;
  std::map<std::string, int> offset; // of each field within the record
  // The 1 skips the deletion flag that opens each record. With the 193-byte header and 38-byte
  // records of makeTable, ADDED (offset 18) of record 3 lies at 193 + 2 * 38 + 1 + 18 = 288.
  // Records count from 1; an unknown field name throws.
  std::uint64_t at(std::uint32_t recno, const std::string &field) const {
    return header + (recno - 1) * record + 1 + std::uint64_t(offset.at(field));
  }
};

Layout layoutOf(const std::string &path) {
  auto t = Table::open(path, OpenMode::ReadOnly);
  Layout l{std::uint64_t(t->headerLength()), std::uint64_t(t->recordLength()), {}};
  for (const Field &f : t->fields()) l.offset[f.name] = f.offset;
  return l;
}

void patch(const std::string &path, std::uint64_t offset, const std::string &bytes) {
  // Opened without O_CREAT, so the file must exist; bytes written past its end make it longer. A
  // failed ASSERT leaves this function, not the calling test.
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
  ::close(fd);
}

std::string bytesAt(const std::string &path, std::uint64_t offset, std::size_t n) {
  std::string s(n, '\0');
  int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_EQ(::pread(fd, s.data(), n, off_t(offset)), ssize_t(n));
  ::close(fd);
  return s;
}

std::string memoPath(const std::string &path) { return path.substr(0, path.size() - 4) + ".fpt"; }

std::string joined(const std::vector<std::string> &lines) {
  std::string s;
  for (const auto &l : lines) s += l + "\n";
  return s;
}

TEST(TableCheck, CleanTableIsOk) {
  TempDir dir;
  std::string path = makeTable(dir);
  CheckReport r = checkTable(path, {{"byname", {KeyPart::upper("name"), KeyPart::number("price", 8)}}});
  EXPECT_TRUE(r.ok()) << joined(r.problems);
  EXPECT_TRUE(r.notes.empty()) << joined(r.notes);
  // The count takes in the removed record 2.
  EXPECT_EQ(r.records, 3u);
}

TEST(TableCheck, ReportsDamageNamingTheRecordAndField) {
  using Damage = std::function<void(const std::string &path, const Layout &l)>;
  // Offsets follow the DBF header: format byte at 0, record count at 4 and record length at 10,
  // both little-endian, then 32-byte field descriptors from 32 with the type at +11, so 32 + 32 +
  // 11 is the type of PRICE. The memo file starts with its next free block, big-endian. Strings
  // holding zero bytes are given an explicit length, or they would end at the first zero.
  struct Case {
    const char *what;
    // Replacement values are as wide as their field; a longer one would spill into the next field
    // and raise a second problem.
    Damage damage;
    // Cutting 10 bytes from 193 + 3 * 38 + 1 = 308 leaves 105 bytes of records, two whole ones.
    // Memos start at block 8 (512 header bytes in blocks of 64) and each fills one block, so
    // record 2 owns block 9, which both the shared pointer and the bad free pointer 9 run into.
    const char *problem; // a part of the one problem expected
  } cases[] = {
      {"cut short", [](auto &p, auto &) { std::filesystem::resize_file(p, std::filesystem::file_size(p) - 10); },
       "the header counts 3 records but the file holds only 2"},
      {"count too high", [](auto &p, auto &) { patch(p, 4, std::string("\x09\0\0\0", 4)); }, "counts 9 records"},
      {"no field terminator", [](auto &p, auto &l) { patch(p, l.header - 1, "X"); }, "no terminator"},
      {"record length short", [](auto &p, auto &) { patch(p, 10, std::string("\x05\0", 2)); }, "shorter than its fields"},
      {"unknown field type", [](auto &p, auto &) { patch(p, 32 + 32 + 11, "Q"); }, "field 2 (PRICE) has type 0x51"},
      {"asterisks in a number", [](auto &p, auto &l) { patch(p, l.at(3, "PRICE"), "  ****.*"); },
       "record 3, field PRICE: \"****.*\" is not a number"},
      {"letters in a number", [](auto &p, auto &l) { patch(p, l.at(1, "PRICE"), "   1x.50"); },
       "record 1, field PRICE: \"1x.50\" is not a number"},
      {"impossible date", [](auto &p, auto &l) { patch(p, l.at(3, "ADDED"), "20230230"); },
       "record 3, field ADDED: \"20230230\" is not a date"},
      {"garbage in a logical", [](auto &p, auto &l) { patch(p, l.at(1, "OK"), "X"); },
       "record 1, field OK: \"X\" is not a logical value"},
      {"memo pointer past the end", [](auto &p, auto &l) { patch(p, l.at(1, "NOTES"), "       999"); },
       "record 1, field NOTES: memo pointer 999 is past the end of the memo file"},
      {"memo shared by two records",
       [](auto &p, auto &l) { patch(p, l.at(3, "NOTES"), bytesAt(p, l.at(2, "NOTES"), 10)); },
       "record 3, field NOTES: memo block 9 is also used by record 2"},
      {"deleted record's memo damaged", [](auto &p, auto &l) { patch(p, l.at(2, "NOTES"), "        1x"); },
       "record 2, field NOTES: the memo pointer \"1x\" is not a number"},
      {"deletion flag", [](auto &p, auto &l) { patch(p, l.at(2, "NAME") - 1, "D"); },
       "record 2: the deletion flag is 0x44, neither blank nor *"},
      {"uncounted record", [](auto &p, auto &l) { patch(p, l.header + 3 * l.record, std::string(l.record, ' ') + "\x1A"); },
       "the file holds 1 record(s) after the 3 the header counts"},
      {"halved count", [](auto &p, auto &) { patch(p, 4, std::string("\x01\0\0\0", 4)); },
       "the file holds 2 record(s) after the 1 the header counts"},
      {"half a record", [](auto &p, auto &l) { patch(p, l.header + 3 * l.record, "  half"); },
       "6 bytes after the last record"},
      {"bytes after the end mark", [](auto &p, auto &) { patch(p, std::filesystem::file_size(p), "junk"); },
       "4 bytes after its end-of-file mark"},
      {"format byte", [](auto &p, auto &) { patch(p, 0, "\x07"); }, "format byte 0x07 is not"},
      {"memo file's free pointer", [](auto &p, auto &) { patch(memoPath(p), 0, std::string("\0\0\0\x09", 4)); },
       "the memo file's next free block 9 lies inside a memo in use"},
      {"memo file's free pointer far out", [](auto &p, auto &) { patch(memoPath(p), 0, std::string("\0\x01\0\0", 4)); },
       "the memo file's next free block 65536 lies far past the end of the file"},
      {"memo file missing", [](auto &p, auto &) { std::filesystem::remove(memoPath(p)); }, "memo file plants.fpt is missing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = makeTable(dir);
    // The layout is read before the damage runs, as an argument is evaluated before the call; a
    // file with a broken header could not be opened to supply it.
    c.damage(path, layoutOf(path));
    CheckReport r = checkTable(path);
    // One fault must give one problem: a follow-on complaint about the same bytes fails the case.
    // ASSERT, because problems[0] is read next.
    ASSERT_EQ(r.problems.size(), 1u) << joined(r.problems);
    EXPECT_NE(r.problems[0].find(c.problem), std::string::npos) << r.problems[0];
    EXPECT_FALSE(r.ok());
  }
}

TEST(TableCheck, MissingEndMarkIsOnlyANote) {
  TempDir dir;
  std::string path = makeTable(dir);
  // Takes off the last byte, the end mark, and leaves the records whole.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
  CheckReport r = checkTable(path);
  EXPECT_TRUE(r.ok()) << joined(r.problems);
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_NE(r.notes[0].find("end-of-file mark"), std::string::npos);
}

TEST(TableCheck, StopsListingAtTheLimitButCountsTheRest) {
  TempDir dir;
  std::string path = makeTable(dir, 12);
  Layout l = layoutOf(path);
  for (std::uint32_t r = 1; r <= 12; ++r) patch(path, l.at(r, "ADDED"), "2020130x");
  CheckReport r = checkTable(path, {}, 5);
  // Twelve bad dates against a limit of 5: 5 listed and 7 counted, the removed record 2 among the
  // twelve.
  EXPECT_EQ(r.problems.size(), 5u);
  EXPECT_EQ(r.unreported, 7u);
  EXPECT_FALSE(r.ok());
}

TEST(TableCheck, TagOnAMissingFieldIsReported) {
  TempDir dir;
  std::string path = makeTable(dir);
  CheckReport r = checkTable(path, {{"bycode", {KeyPart::text("code")}}});
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].find("tag bycode: plants.dbf has no field code"), std::string::npos) << r.problems[0];
}

TEST(TableCheck, SaysWhenATableCannotBeCheckedAtAll) {
  TempDir dir;
  CheckReport r = checkTable(dir.file("none.dbf"));
  EXPECT_FALSE(r.opened);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].find("cannot be opened"), std::string::npos);

  std::string path = makeTable(dir);
  // Held open so that the check meets a table in exclusive use; the file itself is undamaged.
  auto exclusive = Table::open(path, OpenMode::Exclusive);
  r = checkTable(path);
  EXPECT_FALSE(r.opened);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].find("cannot be checked now: plants.dbf is in exclusive use"), std::string::npos) << r.problems[0];
}

// A dBase III memo ends at its end mark: one that lost it ran on into the next memo (or to the end
// of the file) while the check said "ok".
TEST(TableCheck, DBaseMemosThatLostTheirEndMarksAreDamage) {
  const std::string fixture = std::string(APPRAISAL_TESTDATA_DIR) + "/dbf/dbase_83";
  TempDir dir;
  const std::string path = dir.file("d.dbf"), memo = dir.file("d.dbt");
  std::filesystem::copy_file(fixture + ".dbf", path);
  std::filesystem::copy_file(fixture + ".dbt", memo);
  ASSERT_TRUE(checkTable(path).ok()) << joined(checkTable(path).problems);
  // Every end mark of the memo file blanked out: each memo now runs on.
  std::string bytes = bytesAt(memo, 0, std::filesystem::file_size(memo));
  // Starts past the 512-byte header block and swaps byte for byte, so block numbers and memo
  // starts stay right and the missing marks are the one change.
  for (std::size_t at = 512; at < bytes.size(); ++at)
    if (bytes[at] == '\x1A') bytes[at] = ' ';
  patch(memo, 0, bytes);
  CheckReport r = checkTable(path);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(joined(r.problems).find("end mark"), std::string::npos) << joined(r.problems);
  auto t = Table::open(path, OpenMode::ReadOnly);
  EXPECT_THROW(
      for (std::uint32_t n = 1; n <= t->physicalCount(); ++n) for (std::size_t i = 0; i < t->fields().size(); ++i) if (t->fields()[i].type == 'M') t->view(n).memo(int(i)),
      TableError);
}

// A catalog opened read-only with records past its header count reads what the header counts, and
// says so; the check (which start-up runs over the catalog) calls it damage.
TEST(TableCheck, ARecordCountCutShortIsReportedByAReadOnlyOpen) {
  TempDir dir;
  std::string path = makeTable(dir, 6);
  // Six records on disk, three in the header: 6 - 3 = 3 go unread, since a read-only open cannot
  // correct the count.
  patch(path, 4, std::string("\x03\0\0\0", 4));
  auto t = Table::open(path, OpenMode::ReadOnly);
  EXPECT_EQ(t->physicalCount(), 3u);
  ASSERT_EQ(t->warnings().size(), 1u);
  EXPECT_EQ(t->warnings()[0], "plants.dbf: 3 record(s) after the 3 the header counts are not read (an interrupted append or a damaged header)");
  EXPECT_FALSE(checkTable(path).ok());
}

} // namespace
