// Faults found in the engine by the fuzz target and by review, kept as tests.

#include "support/temp_dir.h"
#include "tables/table.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tables;
using testing_support::TempDir;

namespace {

// A number too wide for a field with many decimals (or for a currency field) overflowed inside the
// decimal type, and a decimals byte past what a decimal holds was refused there, both as other
// exceptions than TableError.
TEST(EngineFindings, NumberThatCannotBeStoredIsATableError) {
  TempDir dir;
  const std::string path = dir.file("ratios.dbf");
  {
    auto t = Table::create(path, {{"ratio", 'N', 20, 18}, {"share", 'N', 10, 2}});
    Record r = t->blank();
    EXPECT_THROW(r.setNum("ratio", Decimal(100)), TableError);
    r.setNum("ratio", Decimal(1));
    EXPECT_EQ(r.num("ratio"), Decimal(1));
  }
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const char decimals = char(253); // of the second field
  ASSERT_EQ(::pwrite(fd, &decimals, 1, 32 + 32 + 17), 1);
  ::close(fd);
  auto t = Table::open(path);
  Record r = t->blank();
  EXPECT_THROW(r.setNum("share", Decimal(7)), TableError);

  auto money = Table::create(dir.file("money.dbf"), {{"cost", 'Y'}});
  Record m = money->blank();
  EXPECT_THROW(m.setNum("cost", Decimal(std::int64_t(1) << 60)), TableError); // past a currency's range
}

// A memo pointer of ten digits wrapped around in 32 bits: "4294967296" read as block 0, an empty
// memo, instead of a pointer past the end of the memo file.
TEST(EngineFindings, HugeMemoPointerIsAnErrorNotAnEmptyMemo) {
  TempDir dir;
  const std::string path = dir.file("notes.dbf");
  {
    auto t = Table::create(path, {{"name", 'C', 4}, {"notes", 'M'}});
    Record r = t->blank();
    r.setMemo("notes", "kept");
    t->append(r);
  }
  for (const char *pointer : {"4294967296", "8589934593", "9999999999"}) {
    SCOPED_TRACE(pointer);
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    auto t0 = Table::open(path, OpenMode::ReadOnly);
    ASSERT_EQ(::pwrite(fd, pointer, 10, off_t(t0->headerLength() + 1 + 4)), 10);
    ::close(fd);
    auto t = Table::open(path, OpenMode::ReadOnly);
    EXPECT_THROW(t->view(1).memo("notes"), TableError);
  }
}

// A dBase table's B field that is not an 8-byte double (here one byte wide) took an 8-byte double
// from setNum, writing past the record; setDate wrote eight bytes into a field of any type.
TEST(EngineFindings, SettersNeverWritePastTheirField) {
  TempDir dir;
  const std::string path = dir.file("flags.dbf");
  Table::create(path, {{"code", 'C', 4}, {"flag", 'L'}});
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "B", 1, 32 + 32 + 11), 1); // the second field's type
  // A binary field one byte wide, which a double would overrun, is refused when the table opens.
  EXPECT_THROW(Table::open(path), TableError);
  ASSERT_EQ(::pwrite(fd, "N", 1, 32 + 32 + 11), 1); // a one-digit number instead
  ::close(fd);
  auto t = Table::open(path);
  Record r = t->blank();
  const std::string before = r.bytes();
  EXPECT_THROW(r.setNum("flag", Decimal(17)), TableError);
  EXPECT_THROW(r.setDate("code", Date{2020, 2, 29}), TableError);
  EXPECT_EQ(r.bytes(), before);
}

} // namespace
