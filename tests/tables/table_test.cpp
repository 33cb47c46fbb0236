/*
 * Exercises the table engine end to end: tables are created in a throwaway folder, written through
 * records, then read back through views, cursors and scans, and also as raw bytes on disk. The
 * small helpers at the top build a common layout and peek into or alter the files behind the
 * engine's back, which is how damage and interrupted writes are staged. A table handle is closed
 * by ending its scope or by reset() where a test needs the next open to start from what is on
 * disk. The later tests follow a pack through its stages: new images written beside the table, a
 * marker that commits them, then the renames.
 */
#include "support/temp_dir.h"
#include "tables/table.h"
#include "tables/table_internal.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace tables;
using testing_support::TempDir;

namespace {

// The order matters: DamagedFilesGiveClearErrors picks price, crbrid, added and notes by their
// index 3 to 6. With the memo pointer of 10 characters a record takes 67 bytes: one for the
// deletion flag, then 8 + 1 + 30 + 8 + 1 + 8 + 10.
std::vector<FieldDef> plantFields() {
  return {{"serial", 'N', 8, 0}, {"type", 'C', 1, 0}, {"name", 'C', 30, 0},
          {"price", 'N', 8, 2},  {"crbrid", 'L'},      {"added", 'D'},
          {"notes", 'M'}};
}

// Fills a blank record but does not append it, so a caller can still set the date, logical or
// memo, which stay blank otherwise. The price must be text that Decimal::parse accepts, because
// the result is dereferenced unchecked.
Record plant(Table &t, int serial, const char *type, const char *name, const char *price = "0") {
  Record r = t.blank();
  r.setNum("serial", serial);
  r.set("type", type);
  r.set("name", name);
  r.setNum("price", *Decimal::parse(price));
  return r;
}

std::uint64_t fileSize(const std::string &path) { return std::filesystem::file_size(path); }

// The result has n bytes whatever the file holds: where the file ends early, the rest stays NUL.
std::string bytesAt(const std::string &path, std::uint64_t offset, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(std::streamoff(offset));
  std::string s(n, '\0');
  in.read(s.data(), std::streamsize(n));
  return s;
}

// Overwrites bytes in place in an existing file; a missing one fails the test, since the open does
// not create it. A failed ASSERT leaves this helper alone, and the calling test runs on.
void patch(const std::string &path, std::uint64_t offset, const std::string &bytes) {
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
  ::close(fd);
}

// The record count is stored at offset 4 with its low byte first, so 02 00 00 00 gives 2. Going
// through unsigned char keeps a byte of 0x80 or more from turning negative before the shifts.
std::uint32_t headerCount(const std::string &path) {
  std::string h = bytesAt(path, 4, 4);
  auto u = reinterpret_cast<const unsigned char *>(h.data());
  return u[0] | (u[1] << 8) | (u[2] << 16) | (std::uint32_t(u[3]) << 24);
}

TEST(Table, WritesWhatItReadsAndKeepsTheHeaderRight) {
  TempDir dir;
  std::string path = dir.file("plants.dbf");
  {
    auto t = Table::create(path, plantFields());
    EXPECT_EQ(t->format(), Format::FoxPro2);
    Record r = plant(*t, 17, "B", "Acer rubrum", "12.50");
    r.setLogical("crbrid", true);
    r.setDate("added", Date{2008, 2, 29});
    r.setMemo("notes", "Red maple;hardy");
    EXPECT_EQ(t->append(r), 1u);
    t->append(plant(*t, 4, "C", "Ilex opaca"));
  }
  // The first handle is gone by now, so what follows comes from the files and not from anything
  // the writer still held.
  auto t = Table::open(path);
  ASSERT_EQ(t->count(), 2u);
  EXPECT_EQ(t->codePage(), 0x03);
  RecordView v = t->view(1);
  EXPECT_EQ(v.integer("serial"), 17);
  // str() gives the field at its full width of 30 with the trailing blanks, unlike trimmed().
  EXPECT_EQ(v.str("name"), text::pad("Acer rubrum", 30));
  // Numbers compare by value: 12.50 was written and 12.5 is expected.
  EXPECT_EQ(v.num("price"), *Decimal::parse("12.5"));
  EXPECT_TRUE(v.logical("crbrid"));
  EXPECT_EQ(v.date("added"), (Date{2008, 2, 29}));
  EXPECT_EQ(v.memo("notes"), "Red maple;hardy");
  // Record 2 never had its logical, date or memo set; the blanks must read as false, a blank date
  // and empty text, not as errors.
  EXPECT_FALSE(t->view(2).logical("crbrid"));
  EXPECT_TRUE(t->view(2).date("added").blank());
  EXPECT_EQ(t->view(2).memo("notes"), "");
  // Header count, end mark and file size agree after every write.
  EXPECT_EQ(headerCount(path), 2u);
  // The 1 is the end mark 0x1A after the last record, so two records of 67 bytes give the header
  // length plus 135.
  EXPECT_EQ(fileSize(path), std::uint64_t(t->headerLength() + 2 * t->recordLength() + 1));
  EXPECT_EQ(bytesAt(path, fileSize(path) - 1, 1), "\x1A");
  EXPECT_FALSE(t->lastUpdate().blank());
}

TEST(Table, UpdatesInPlaceAndMemoChangesGoToNewBlocks) {
  TempDir dir;
  std::string path = dir.file("plants.dbf");
  auto t = Table::create(path, plantFields());
  Record r = plant(*t, 1, "B", "Abies");
  r.setMemo("notes", "first");
  t->append(r);
  Record again = t->read(1);
  again.set("name", "Abies concolor");
  // 300 characters cannot fit in the single 64-byte block that held "first", so the record has to
  // point at a longer run of blocks.
  again.setMemo("notes", std::string(300, 'x'));
  t->update(again);
  // The first handle is still open here: a second one must already see the update, without a close
  // in between.
  auto reopened = Table::open(path);
  EXPECT_EQ(reopened->view(1).trimmed("name"), "Abies concolor");
  EXPECT_EQ(reopened->view(1).memo("notes"), std::string(300, 'x'));
  EXPECT_EQ(reopened->count(), 1u);
}

TEST(Table, DeletedRecordsAreInvisibleUntilRecalledAndPackRemovesThem) {
  TempDir dir;
  std::string path = dir.file("plants.dbf");
  std::string memoPath = dir.file("plants.fpt");
  {
    // Exclusive because of the pack below, which a table opened in the default mode refuses.
    auto t = Table::create(path, plantFields(), OpenMode::Exclusive);
    // The tag exists before the first append, so its entries come from append, remove and recall
    // and not from a build over finished records.
    t->addTag({"serial", {KeyPart::number("serial", 8)}});
    for (int i = 1; i <= 6; ++i) {
      Record r = plant(*t, i, "B", "name");
      // The 200 dots stretch each memo over several blocks, so dropping two of them makes the memo
      // file measurably shorter.
      r.setMemo("notes", "memo of " + std::to_string(i) + std::string(200, '.'));
      t->append(r);
    }
    t->remove(2);
    t->remove(5);
    EXPECT_EQ(t->count(), 4u);
    EXPECT_EQ(t->physicalCount(), 6u);
    Cursor c(*t, "serial");
    // The record is still in the file, as the physical count of 6 shows, but its key must no
    // longer be found through the tag.
    EXPECT_FALSE(c.seek(text::key8(2)));
    std::vector<std::int64_t> natural;
    Cursor n(*t);
    for (bool ok = n.first(); ok; ok = n.next()) natural.push_back(n.view().integer("serial"));
    EXPECT_EQ(natural, (std::vector<std::int64_t>{1, 3, 4, 6}));
    int scanned = 0;
    // The comma counts the record and then returns true, which keeps the scan going.
    t->scan([&](const RecordView &) { return ++scanned, true; });
    EXPECT_EQ(scanned, 4);
    // The cursor was made before the recall and must find the key that came back. The second
    // remove then leaves records 2 and 5 for the pack to drop.
    t->recall(5);
    EXPECT_TRUE(c.seek(text::key8(5)));
    t->remove(5);

    auto memoBefore = fileSize(memoPath);
    int progressCalls = 0;
    t->pack([&](std::uint32_t, std::uint32_t total) {
      // Progress is measured against the 6 physical records, deleted ones included, not the 4 that
      // survive.
      EXPECT_EQ(total, 6u);
      ++progressCalls;
    });
    EXPECT_GT(progressCalls, 0);
    EXPECT_EQ(t->physicalCount(), 4u);
    EXPECT_LT(fileSize(memoPath), memoBefore);
    // The same cursor must work across the pack although its record has moved: serials 1, 3, 4 and
    // 6 are now records 1 to 4, so serial 6 went from record 6 to record 4. Its memo pointer has
    // to follow into the rewritten memo file.
    EXPECT_TRUE(c.seek(text::key8(6)));
    EXPECT_EQ(c.view().memo("notes"), "memo of 6" + std::string(200, '.'));
  }
  auto t = Table::open(path);
  EXPECT_EQ(t->count(), 4u);
  EXPECT_EQ(fileSize(path), std::uint64_t(t->headerLength() + 4 * t->recordLength() + 1));
  EXPECT_EQ(t->view(4).memo("notes"), "memo of 6" + std::string(200, '.'));
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST(Table, ScanFileReadsEveryVisibleRecordInBlocks) {
  TempDir dir;
  std::string path = dir.file("plants.dbf");
  {
    auto t = Table::create(path, plantFields());
    for (int i = 1; i <= 20000; ++i) { // several blocks of records
      Record r = plant(*t, i, "B", "name");
      if (i == 19999) r.setMemo("notes", "last memo");
      t->append(r);
    }
    // Deleting does not renumber, so serial 19999 is still record 19999 when the scan looks for it
    // by recno().
    t->remove(7);
  }
  std::int64_t sum = 0, seen = 0;
  std::string memo;
  Table::scanFile(path, [&](const RecordView &v) {
    sum += v.integer("serial");
    ++seen;
    if (v.recno() == 19999) memo = v.memo("notes");
    return true;
  });
  EXPECT_EQ(seen, 19999);
  // 1 to 20000 add up to 200,010,000; without the deleted serial 7 that leaves 200,009,993. A
  // record lost or read twice where two blocks meet would upset the sum or the count.
  EXPECT_EQ(sum, 20000LL * 20001 / 2 - 7);
  EXPECT_EQ(memo, "last memo");
  int calls = 0;
  // Returning false stops the scan: calls 1 and 2 return true, call 3 returns false, and there
  // must be no fourth.
  Table::scanFile(path, [&](const RecordView &) { return ++calls < 3; });
  EXPECT_EQ(calls, 3);
}

TEST(Table, PackNeedsAnExclusiveOpen) {
  TempDir dir;
  // No mode is given, and the default does not hold the table exclusively.
  auto t = Table::create(dir.file("a.dbf"), plantFields());
  EXPECT_THROW(t->pack(), TableError);
}

// Six plants whose names mix upper and lower case, with types B and C in turn and serial 2 used
// twice, once under each type. The tags are added after the records, so here they are built from
// existing data, and both index the same six records in different orders.
class TagTest : public ::testing::Test {
protected:
  void SetUp() override {
    t = Table::create(dir.file("names.dbf"), plantFields());
    const char *names[] = {"ilex opaca", "Acer rubrum", "Acer saccharum", "Buxus", "acer palmatum", "Ilex crenata"};
    int serials[] = {30, 2, 10, 7, 2, 12};
    for (int i = 0; i < 6; ++i) t->append(plant(*t, serials[i], i % 2 ? "C" : "B", names[i]));
    // The key is the name in upper case, so "acer palmatum" sorts before "Acer rubrum"; by plain
    // bytes, lower case would come after all the capitals.
    t->addTag({"name", {KeyPart::upper("name")}});
    // A key of two parts: the type, then the serial as key8() writes it. Record 2 therefore has
    // "C" followed by the key of 2, and record 5 "B" followed by the same.
    t->addTag({"TYPE", {KeyPart::text("type"), KeyPart::number("serial", 8)}});
  }
  // Collects the trimmed names from one end to the other. The loop tests the result of first() or
  // last() before it reads a view, so a cursor with nothing to show gives an empty list.
  std::vector<std::string> walk(Cursor &c, bool forward = true) {
    std::vector<std::string> out;
    for (bool ok = forward ? c.first() : c.last(); ok; ok = forward ? c.next() : c.prev())
      out.emplace_back(c.view().trimmed("name"));
    return out;
  }
  // Declared before the table on purpose: members are destroyed in reverse order, so the table
  // closes before its folder goes.
  TempDir dir;
  std::unique_ptr<Table> t;
};

TEST_F(TagTest, OrdersBothWaysSeeksByPrefixAndFilters) {
  Cursor c(*t, "name");
  std::vector<std::string> up = {"acer palmatum", "Acer rubrum", "Acer saccharum", "Buxus", "Ilex crenata", "ilex opaca"};
  EXPECT_EQ(walk(c), up);
  std::vector<std::string> down(up.rbegin(), up.rend());
  EXPECT_EQ(walk(c, false), down);
  c.setDescending(true);
  EXPECT_EQ(walk(c), down);
  EXPECT_TRUE(c.seek("ACER"));
  EXPECT_EQ(c.view().trimmed("name"), "Acer saccharum"); // descending: the last that begins so
  c.setDescending(false);

  EXPECT_TRUE(c.seek("ACER R"));
  EXPECT_EQ(c.view().trimmed("name"), "Acer rubrum");
  // A seek without a match leaves the cursor at the end, while seekAtLeast() with the same text
  // stops at the next greater key, BUXUS. Past the last key it fails as well.
  EXPECT_FALSE(c.seek("ACERX"));
  EXPECT_TRUE(c.eof());
  EXPECT_TRUE(c.seekAtLeast("ACERX"));
  EXPECT_EQ(c.view().trimmed("name"), "Buxus");
  EXPECT_FALSE(c.seekAtLeast("ZZ"));

  Cursor typed(*t, "TYPE");
  // Serial 2 alone would fit two plants; the leading C singles out Acer rubrum from acer palmatum,
  // which is type B.
  EXPECT_TRUE(typed.seek("C" + text::key8(2)));
  EXPECT_EQ(typed.view().trimmed("name"), "Acer rubrum");
  EXPECT_EQ(typed.key(), "C" + text::key8(2));

  c.setFilter([](const RecordView &r) { return r.trimmed("type") == "B"; });
  EXPECT_EQ(walk(c), (std::vector<std::string>{"acer palmatum", "Acer saccharum", "ilex opaca"}));
  // Ilex crenata is the first key that begins with I, but it is type C, so the seek has to pass
  // over it to a record the filter accepts.
  EXPECT_TRUE(c.seek("I"));
  EXPECT_EQ(c.view().trimmed("name"), "ilex opaca");
}

TEST_F(TagTest, TagsFollowAppendsChangesAndDeletes) {
  Cursor c(*t, "name");
  ASSERT_TRUE(c.seek("BUXUS"));
  // Works on a copy of the record under the cursor; the tags change when update() writes it back,
  // moving this entry from BUXUS to ZELKOVA SERRATA.
  Record r = c.record();
  r.set("name", "Zelkova serrata");
  t->update(r);
  t->append(plant(*t, 40, "B", "Cornus florida"));
  t->remove(1); // ilex opaca
  EXPECT_EQ(walk(c), (std::vector<std::string>{"acer palmatum", "Acer rubrum", "Acer saccharum", "Cornus florida",
                                                "Ilex crenata", "Zelkova serrata"}));
  // A cursor standing on a record that moves carries on from the record's new place.
  ASSERT_TRUE(c.seek("ACER S"));
  Record moved = c.record();
  moved.set("name", "Yucca");
  t->update(moved);
  // From YUCCA the next key is ZELKOVA SERRATA. Had the cursor kept its old place at ACER
  // SACCHARUM, it would have gone to Cornus florida.
  ASSERT_TRUE(c.next());
  EXPECT_EQ(c.view().trimmed("name"), "Zelkova serrata");
  t->reindex();
  EXPECT_TRUE(c.seek("YUCCA"));
  // The record that is now Yucca was Acer saccharum, type B with serial 10. Renaming it must not
  // touch its key in the other tag.
  EXPECT_EQ(t->keyOf("TYPE", c.view()), "B" + text::key8(10));
}

// Damaged files: each must be a TableError that names the file, never a crash or garbage.
TEST(Table, DamagedFilesGiveClearErrors) {
  TempDir dir;
  std::string good = dir.file("good.dbf");
  {
    auto t = Table::create(good, plantFields());
    Record r = plant(*t, 1, "B", "Abies");
    r.setMemo("notes", "a memo");
    r.setDate("added", Date{2008, 1, 31});
    t->append(r);
    t->append(plant(*t, 2, "B", "Picea"));
  }
  // A sound open supplies the offsets, so the patches below follow the layout instead of fixed
  // numbers. Field offsets do not count the deletion flag, hence the 1 added to each; all of them
  // point into record 1, which starts right after the header.
  auto probe = Table::open(good);
  const int hl = probe->headerLength(), rl = probe->recordLength();
  const auto priceAt = std::uint64_t(hl + 1 + probe->fields()[3].offset);
  const auto dateAt = std::uint64_t(hl + 1 + probe->fields()[5].offset);
  const auto memoAt = std::uint64_t(hl + 1 + probe->fields()[6].offset);
  const auto serialAt = std::uint64_t(hl + 1 + probe->fields()[0].offset);
  const auto crbridAt = std::uint64_t(hl + 1 + probe->fields()[4].offset);
  probe.reset();

  struct Case {
    const char *name;
    std::function<void(const std::string &)> damage;
    std::function<void(Table &)> read;
    const char *message;
  };
  // For damage that the open itself must detect. The other cases have to open without complaint
  // and fail when the damaged field is read.
  auto openOnly = [](Table &) {};
  // The patched values keep the exact width of their field, 8 characters for the price and 10 for
  // the memo pointer, so nothing beside them is disturbed. Offset 32 + 11 is the type byte of the
  // first field, as the field list starts after a 32-byte header and keeps the type after an
  // 11-byte name. Cutting at half a record leaves no whole one, which is why the message says the
  // file holds 0.
  std::vector<Case> cases = {
      {"truncated", [&](const std::string &p) { ::truncate(p.c_str(), off_t(hl + rl / 2)); }, openOnly, "the header counts 2 records but the file holds 0"},
      {"count too large", [&](const std::string &p) { patch(p, 4, std::string("\x09\0\0\0", 4)); }, openOnly, "the header counts 9 records"},
      {"no terminator", [&](const std::string &p) { patch(p, std::uint64_t(hl - 1), "X"); }, openOnly, "the field list has no terminator"},
      {"tiny file", [&](const std::string &p) { ::truncate(p.c_str(), 10); }, openOnly, "the header is incomplete"},
      {"unknown type", [&](const std::string &p) { patch(p, 32 + 11, "V"); }, openOnly, "field SERIAL has type V"},
      {"asterisks", [&](const std::string &p) { patch(p, priceAt, "********"); }, [](Table &t) { t.view(1).num("price"); }, "record 1, field PRICE: \"********\" is not a number"},
      {"garbage number", [&](const std::string &p) { patch(p, priceAt, "  12x.50"); }, [](Table &t) { t.view(1).num("price"); }, "is not a number"},
      {"impossible date", [&](const std::string &p) { patch(p, dateAt, "20080230"); }, [](Table &t) { t.view(1).date("added"); }, "record 1, field ADDED: \"20080230\" is not a date"},
      {"memo past end", [&](const std::string &p) { patch(p, memoAt, "     99999"); }, [](Table &t) { t.view(1).memo("notes"); }, "memo pointer 99999 is past the end"},
      {"memo pointer garbage", [&](const std::string &p) { patch(p, memoAt, "     9x999"); }, [](Table &t) { t.view(1).memo("notes"); }, "is not a number"},
      {"garbage logical", [&](const std::string &p) { patch(p, crbridAt, "X"); }, [](Table &t) { t.view(1).logical("crbrid"); }, "record 1, field CRBRID: \"X\" is not a logical value"},
      {"garbage key", [&](const std::string &p) { patch(p, serialAt, "    1x  "); }, [](Table &t) { t.addTag({"bynumber", {KeyPart::number("serial", 8)}}); }, "record 1, field SERIAL"},
      {"memo file missing", [&](const std::string &p) { std::filesystem::remove(p.substr(0, p.size() - 3) + "fpt"); }, openOnly, "memo file"},
  };
  for (const Case &c : cases) {
    // The copy is named after the case, and that lets the last check below ask whether the message
    // names the file.
    std::string p = dir.file(std::string(c.name) + ".dbf");
    std::filesystem::copy_file(good, p);
    // The memo file has to come along under the same stem, or the open would fail for want of it
    // and hide the damage being tested.
    std::filesystem::copy_file(dir.file("good.fpt"), p.substr(0, p.size() - 3) + "fpt");
    c.damage(p);
    try {
      auto t = Table::open(p, OpenMode::ReadOnly);
      c.read(*t);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const TableError &e) {
      std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << c.name << ": " << what;
      EXPECT_NE(what.find(std::string(c.name)), std::string::npos) << c.name << " is not named: " << what;
    }
  }
}

TEST(Table, BlankDatesAndMissingEndMarkAreReadTolerantly) {
  TempDir dir;
  std::string path = dir.file("t.dbf");
  {
    auto t = Table::create(path, plantFields());
    t->append(plant(*t, 1, "B", "Abies"));
  }
  ::truncate(path.c_str(), off_t(fileSize(path) - 1)); // no end mark, as some writers leave it
  auto t = Table::open(path);
  EXPECT_EQ(t->count(), 1u);
  EXPECT_TRUE(t->view(1).date("added").blank());
  // A missing end mark counts as normal, so the user is told nothing.
  EXPECT_TRUE(t->warnings().empty());
  t->append(plant(*t, 2, "B", "Picea")); // the end mark comes back with the next write
  EXPECT_EQ(bytesAt(path, fileSize(path) - 1, 1), "\x1A");
}

TEST(Table, NextOpenAdoptsTheRecordOfAnInterruptedAppend) {
  TempDir dir;
  std::string path = dir.file("t.dbf");
  std::string record;
  {
    auto t = Table::create(path, plantFields());
    t->append(plant(*t, 1, "B", "Abies"));
    t->append(plant(*t, 2, "B", "Picea"));
    record = t->read(2).bytes();
  }
  // What a process killed between writing the record and the count leaves behind.
  patch(path, 4, std::string("\x01\0\0\0", 4));
  {
    auto ro = Table::open(path, OpenMode::ReadOnly); // a reader that may not write reads what the header says
    EXPECT_EQ(ro->count(), 1u);
  }
  auto t = Table::open(path);
  // The file is long enough for two records although its header says 1. An open that may write
  // takes the second one in and corrects the count on disk, while the read-only open above stayed
  // at 1.
  EXPECT_EQ(t->count(), 2u);
  ASSERT_EQ(t->warnings().size(), 1u);
  EXPECT_EQ(t->warnings()[0], "t.dbf: the record count was repaired from 1 to 2 after an interrupted append");
  EXPECT_EQ(headerCount(path), 2u);
  EXPECT_EQ(t->view(2).integer("serial"), 2);
}

TEST(Table, AnInterruptedPackIsFinishedAtTheNextOpen) {
  TempDir dir;
  std::string path = dir.file("t.dbf");
  {
    auto t = Table::create(path, plantFields(), OpenMode::Exclusive);
    // The image copied next holds these three records. Removing two of them afterwards makes table
    // and image differ, so a count of 3 below proves that the image won; the table as it stood
    // would count 1.
    for (int i = 1; i <= 3; ++i) t->append(plant(*t, i, "B", "x"));
  }
  // A committed pack: the new image beside the table and the marker, the copy not yet made.
  std::filesystem::copy_file(path, dir.file("image"));
  std::filesystem::copy_file(dir.file("t.fpt"), dir.file("memo-image"));
  {
    auto t = Table::open(path, OpenMode::Exclusive);
    t->remove(1);
    t->remove(2);
  }
  std::filesystem::rename(dir.file("image"), path + ".new");
  std::filesystem::rename(dir.file("memo-image"), path + ".memo.new");
  const std::string image = bytesAt(path + ".new", 0, fileSize(path + ".new"));
  const std::string memoImage = bytesAt(path + ".memo.new", 0, fileSize(path + ".memo.new"));
  // The marker is computed from the contents of both images, so it has to be written after they
  // are final. The unnamed stream closes at the end of the statement, which puts the marker on
  // disk before the open.
  std::ofstream(path + ".pak") << detail::packMarker(image, &memoImage);
  auto t = Table::open(path);
  EXPECT_EQ(t->count(), 3u); // the committed image, not the half-changed table
  EXPECT_FALSE(std::filesystem::exists(path + ".pak"));
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
  ASSERT_EQ(t->warnings().size(), 1u);

  // Leftovers of a pack that never committed are dropped and the table is untouched.
  t.reset();
  // There is no .pak beside it this time, and without the marker a .new file is not to be used.
  std::ofstream(path + ".new") << "partial";
  auto again = Table::open(path);
  EXPECT_EQ(again->count(), 3u);
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

// A table with memos changes two files when it is packed; a kill may fall between any two steps of
// putting them in place, once the marker that names both is written. Each state is finished at the
// next open, and a read-only open reads one where nothing is left to copy.
TEST(Table, APackCutAnywhereInItsCommitIsFinishedAtTheNextOpen) {
  // The states follow the order of the commit: marker, then memo file, then table. In between, the
  // new memo file stands beside the old table, whose memo pointers do not belong to it.
  enum class Cut { noneRenamed, memoRenamed, bothRenamed, memoRenamedOfAnotherUsersTable };
  for (Cut cut : {Cut::noneRenamed, Cut::memoRenamed, Cut::bothRenamed, Cut::memoRenamedOfAnotherUsersTable}) {
    SCOPED_TRACE(int(cut));
    TempDir dir;
    const std::string path = dir.file("t.dbf"), memo = dir.file("t.fpt");
    {
      auto t = Table::create(path, plantFields(), OpenMode::Exclusive);
      for (int i = 1; i <= 6; ++i) {
        Record r = plant(*t, i, "B", "x");
        r.setMemo("notes", "memo of " + std::to_string(i));
        t->append(r);
      }
      t->remove(2);
      t->remove(5);
      // Writes both images but puts neither in place. They outlast the table object, so the steps
      // of the commit can be played by hand below.
      t->stagePack();
    }
    const std::string image = bytesAt(path + ".new", 0, fileSize(path + ".new"));
    const std::string memoImage = bytesAt(path + ".memo.new", 0, fileSize(path + ".memo.new"));
    std::ofstream(path + ".pak") << detail::packMarker(image, &memoImage);
    if (cut != Cut::noneRenamed) std::filesystem::rename(path + ".memo.new", memo);
    if (cut == Cut::bothRenamed) std::filesystem::rename(path + ".new", path);
    // This user packed a table of another user of the folder (the tests run as root to give it away).
    if (cut == Cut::memoRenamedOfAnotherUsersTable) ASSERT_EQ(::chown(path.c_str(), ::getuid() + 1, ::getgid()), 0);
    // With both files renamed just the marker is left over, so a reader that cannot write has
    // nothing to copy. It closes before the next open, which does the clearing up.
    if (cut == Cut::bothRenamed) {
      auto ro = Table::open(path, OpenMode::ReadOnly);
      EXPECT_EQ(ro->physicalCount(), 4u);
    }
    auto t = Table::open(path);
    EXPECT_EQ(t->physicalCount(), 4u);
    std::vector<std::string> memos;
    // Reading every memo shows that the pointers and the memo file belong together; matching
    // record counts alone would not.
    for (std::uint32_t r = 1; r <= 4; ++r) memos.push_back(t->view(r).memo("notes"));
    EXPECT_EQ(memos, (std::vector<std::string>{"memo of 1", "memo of 3", "memo of 4", "memo of 6"}));
    EXPECT_EQ(bytesAt(path, 0, fileSize(path)), image);
    EXPECT_EQ(bytesAt(memo, 0, fileSize(memo)), memoImage);
    for (const char *left : {".pak", ".new", ".memo.new"}) EXPECT_FALSE(std::filesystem::exists(path + left)) << left;
    EXPECT_EQ(t->warnings(), std::vector<std::string>{"t.dbf: an interrupted pack was completed"});
  }
}

// Until it is put in place a pack changes nothing: a cancel from its progress, or the pack dropped
// once written, leaves the table and its memo file byte for byte, and nothing beside them. Once in
// place the table is still held alone, although it is a new file.
TEST(Table, APackNotPutInPlaceChangesNothingAndOnePutInPlaceIsStillHeld) {
  TempDir dir;
  const std::string path = dir.file("t.dbf"), memo = dir.file("t.fpt");
  auto t = Table::create(path, plantFields(), OpenMode::Exclusive);
  for (int i = 1; i <= 3000; ++i) {
    Record r = plant(*t, i, "B", "x");
    if (i % 3 == 0) r.setMemo("notes", "memo of " + std::to_string(i));
    t->append(r);
    // Every fourth record is deleted as it is added, 750 in all, which leaves 2250. Every third
    // has a memo, so records with and without one are mixed.
    if (i % 4 == 0) t->remove(std::uint32_t(i));
  }
  const std::string before = bytesAt(path, 0, fileSize(path)), memoBefore = bytesAt(memo, 0, fileSize(memo));
  // A type local to this test, so no error raised by the engine can pass for the cancel.
  struct Canceled {};
  EXPECT_THROW(t->stagePack([](std::uint32_t done, std::uint32_t) {
    if (done >= 2048) throw Canceled{};
  }),
               Canceled);
  t->stagePack();
  t->dropPack();
  EXPECT_EQ(bytesAt(path, 0, fileSize(path)), before);
  EXPECT_EQ(bytesAt(memo, 0, fileSize(memo)), memoBefore);
  for (const char *left : {".pak", ".new", ".memo.new"}) EXPECT_FALSE(std::filesystem::exists(path + left)) << left;
  EXPECT_EQ(t->count(), 2250u);

  t->pack();
  EXPECT_EQ(t->physicalCount(), 2250u);
  // Serial 3000 is a multiple of 4 and was deleted, so 2999 comes last. Counting back, records
  // 2249 and 2248 are serials 2998 and 2997, and 2997 is a multiple of 3, so it has a memo.
  EXPECT_EQ(t->view(2250).integer("serial"), 2999);
  EXPECT_EQ(t->view(2248).memo("notes"), "memo of 2997");
  // The pack replaced the file by a new one, so the lock must hold on the new file as well. Even
  // readers are refused until reset() closes the table.
  EXPECT_THROW(Table::open(path, OpenMode::Shared), LockRefused);
  EXPECT_THROW(Table::open(path, OpenMode::ReadOnly), LockRefused);
  t.reset();
  EXPECT_EQ(Table::open(path, OpenMode::ReadOnly)->count(), 2250u);
}

TEST(Table, BinaryFieldTypesUseTheVisualFoxProLayout) {
  TempDir dir;
  std::string path = dir.file("v.dbf");
  {
    // No format is asked for: these field types bring about the Visual FoxPro format, where
    // plantFields() gave FoxPro 2.
    auto t = Table::create(path, {{"id", 'I'}, {"cost", 'Y'}, {"stamp", 'T'}, {"ratio", 'B', 8, 3}, {"memo", 'M'}});
    EXPECT_EQ(t->format(), Format::VisualFoxPro);
    Record r = t->blank();
    r.setNum("id", -42);
    // Four decimals are what a currency field can hold: it stores ten-thousandths as an integer,
    // here 12345678. The ratio below is one eighth, which a binary double holds exactly, so both
    // come back digit for digit.
    r.setNum("cost", *Decimal::parse("1234.5678"));
    r.setDate("stamp", Date{1999, 12, 31});
    r.setNum("ratio", *Decimal::parse("0.125"));
    r.setMemo("memo", "text");
    t->append(r);
  }
  auto t = Table::open(path);
  RecordView v = t->view(1);
  EXPECT_EQ(v.integer("id"), -42);
  EXPECT_EQ(v.num("cost").toString(), "1234.5678");
  EXPECT_EQ(v.date("stamp"), (Date{1999, 12, 31}));
  EXPECT_EQ(v.num("ratio").toString(), "0.125");
  EXPECT_EQ(v.memo("memo"), "text");
}

TEST(Table, RefusesValuesThatDoNotFit) {
  TempDir dir;
  auto t = Table::create(dir.file("t.dbf"), plantFields());
  Record r = t->blank();
  // Nine digits for a field of eight: an error, not a cut number.
  EXPECT_THROW(r.setNum("serial", 123456789), TableError);
  r.setNum("price", *Decimal::parse("0.5"));
  EXPECT_EQ(r.raw("price"), "    0.50");
  // Two decimals are kept, so 12345.675 is rounded up to 12345.68, which just fills the 8
  // characters. The next value would need 123456.00, nine characters, and is refused rather than
  // stored with fewer decimals.
  r.setNum("price", *Decimal::parse("12345.675"));
  EXPECT_EQ(r.raw("price"), "12345.68");
  EXPECT_THROW(r.setNum("price", 123456), TableError);
  EXPECT_THROW(r.setDate("added", Date{2007, 2, 29}), TableError);
  EXPECT_THROW(Table::create(dir.file("bad.dbf"), {{"name", 'C', 0, 0}}), TableError);
}

// Header years: the FoxPro family stores the year less 1900, dBase III two digits; the engine writes
// what FoxPro writes.
TEST(Table, HeaderYearsOfBothFormsAreRead) {
  struct Case {
    int stored, year;
  } cases[] = {{126, 2026}, {26, 2026}, {99, 1999}, {85, 1985}, {105, 2005}, {5, 2005}, {0, 2000}};
  // From 100 up the byte counts from 1900, so 126 is 2026. Below that it is a two-digit year: 26,
  // 5 and 0 fall in this century, 85 and 99 in the last.
  for (const Case &c : cases) EXPECT_EQ(headerYear(std::uint8_t(c.stored)), c.year) << c.stored;
  TempDir dir;
  std::string path = dir.file("t.dbf");
  auto t = Table::create(path, plantFields());
  t->append(plant(*t, 1, "B", "Abies"));
  EXPECT_EQ(static_cast<unsigned char>(bytesAt(path, 1, 1)[0]), unsigned(t->lastUpdate().year - 1900));
  // 0x1A is 26, the two-digit form of 2026. The file is opened anew so that the year comes from
  // the patched header.
  patch(path, 1, "\x1A");
  EXPECT_EQ(Table::open(path, OpenMode::ReadOnly)->lastUpdate().year, 2026);
}

// Text memos the program writes get CR LF line ends, as xBase programs write them; what is read is
// what is stored.
TEST(Table, TextMemosAreWrittenWithCrLf) {
  TempDir dir;
  auto t = Table::create(dir.file("t.dbf"), plantFields());
  Record r = plant(*t, 1, "B", "Abies");
  // Both kinds of line end in one text: the lone LFs gain a CR, but the CR LF already there must
  // not become CR CR LF.
  r.setMemo("notes", "first\nsecond\r\nthird\n");
  std::uint32_t n = t->append(r);
  EXPECT_EQ(t->view(n).memo("notes"), "first\r\nsecond\r\nthird\r\n");
  Record again = t->read(n);
  // Storing again what was read must change nothing, or a memo would grow with each edit.
  again.setMemo("notes", t->view(n).memo("notes"));
  t->update(again);
  EXPECT_EQ(t->view(n).memo("notes"), "first\r\nsecond\r\nthird\r\n");
}

// A memo header whose next free block lies far past the end of the file made the next memo write a
// file of gigabytes of nothing.
TEST(Table, AMemoFileWithAFarNextFreeBlockIsDamage) {
  TempDir dir;
  std::string path = dir.file("t.dbf");
  auto t = Table::create(path, plantFields());
  // The memo header keeps its numbers high byte first, unlike the table header, where these same
  // four bytes mean a count of 1.
  patch(dir.file("t.fpt"), 0, std::string("\x01\0\0\0", 4)); // block 16,777,216 of 64 bytes: 1 GB out
  Record r = plant(*t, 1, "B", "Abies");
  r.setMemo("notes", "note");
  try {
    t->append(r);
    ADD_FAILURE() << "no error";
  } catch (const TableError &e) {
    EXPECT_NE(std::string(e.what()).find("lies far past the end of the file"), std::string::npos) << e.what();
  }
  // The refused append leaves no trace: the memo file keeps its 512 bytes, and no record was added
  // that would point to a memo never written.
  EXPECT_EQ(fileSize(dir.file("t.fpt")), 512u);
  EXPECT_EQ(t->physicalCount(), 0u);
}

} // namespace
