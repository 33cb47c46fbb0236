// What a damaged file, a full disk or a planted file can do to a table, and what the engine does
// about it.

#include "support/temp_dir.h"
#include "tables/table.h"
#include "tables/table_check.h"
#include "tables/table_internal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tables;
using testing_support::TempDir;

namespace {

std::uint64_t sizeOf(const std::string &path) { return std::filesystem::file_size(path); }

void patch(const std::string &path, std::uint64_t offset, const std::string &bytes) {
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
  ::close(fd);
}

void appendBytes(const std::string &path, const std::string &bytes) { patch(path, sizeOf(path), bytes); }

std::string clients(const TempDir &dir, int records) {
  std::string path = dir.file("clients.dbf");
  auto t = Table::create(path, {{"client_id", 'N', 8}, {"name", 'C', 20}});
  for (int i = 1; i <= records; ++i) {
    Record r = t->blank();
    r.setNum("client_id", i);
    r.set("name", "grower " + std::to_string(records - i));
    t->append(r);
  }
  return path;
}

// The disk is full from `limit` bytes on, for every file this process writes, while it lives.
class FullDisk {
public:
  explicit FullDisk(std::uint64_t limit) {
    old_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit r = saved_;
    r.rlim_cur = rlim_t(limit);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &r), 0);
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_);
  }

private:
  rlimit saved_ {};
  void (*old_)(int) = nullptr;
};

// Bytes after the last record (what an append cut short leaves) made every cursor step re-read the
// file and rebuild its tags: walking a table was quadratic in its size.
TEST(DataSafety, StrayBytesAfterTheRecordsAreJudgedOncePerChange) {
  for (const std::string &stray : {std::string("\x1A\x1A\x1A"), std::string(" half a record")}) {
    TempDir dir;
    const std::string path = clients(dir, 40);
    {
      // Another desktop holds the header lock, so the open cannot tidy the end away.
      auto other = Table::open(path);
      other->lockHeader();
      appendBytes(path, stray);
      auto t = Table::open(path);
      other.reset();
      t->addTag({"byname", {KeyPart::upper("name")}});
      const std::uint64_t loads = t->loadCount();
      std::uint32_t seen = 0;
      for (const char *order : {"", "byname"}) {
        Cursor c(*t, order);
        for (bool ok = c.first(); ok; ok = c.next()) ++seen;
      }
      EXPECT_EQ(seen, 80u);
      EXPECT_EQ(t->loadCount(), loads) << "a walk re-read the table";

      // A change of the file is still taken in, once.
      auto writer = Table::open(path);
      Record r = writer->blank();
      r.setNum("client_id", 41);
      writer->append(r);
      Cursor c(*t);
      std::uint32_t after = 0;
      for (bool ok = c.first(); ok; ok = c.next()) ++after;
      EXPECT_EQ(after, 41u);
      EXPECT_EQ(t->loadCount(), loads + 1);
    }
  }
}

// A write reported as failed must leave nothing: an append whose record or end mark did not fit on
// the disk was adopted at the next open as a record nobody saved.
TEST(DataSafety, AFailedAppendLeavesNoRecordBehind) {
  struct Case {
    const char *name;
    int room; // bytes the disk has beyond the table's size
  } cases[] = {{"record cut short", 10}, {"end mark does not fit", 28}, {"no room at all", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = clients(dir, 3);
    const std::uint64_t before = sizeOf(path);
    {
      auto t = Table::open(path);
      ASSERT_EQ(t->recordLength(), 29);
      Record r = t->blank();
      r.setNum("client_id", 4);
      {
        FullDisk full(before + std::uint64_t(c.room));
        EXPECT_THROW(t->append(r), TableError);
      }
      EXPECT_EQ(t->physicalCount(), 3u);
      EXPECT_EQ(sizeOf(path), before);
      EXPECT_EQ(t->append(r), 4u); // with room again, the same open goes on
    }
    auto t = Table::open(path);
    EXPECT_TRUE(t->warnings().empty()) << t->warnings().front();
    EXPECT_EQ(t->physicalCount(), 4u);
    EXPECT_EQ(t->view(4).integer("client_id"), 4);
  }
  // A memo that does not fit leaves neither a record nor a piece of memo.
  TempDir dir;
  const std::string path = dir.file("notes.dbf"), memo = dir.file("notes.fpt");
  auto t = Table::create(path, {{"name", 'C', 8}, {"notes", 'M'}});
  Record r = t->blank();
  r.setMemo("notes", std::string(5000, 'n'));
  const std::uint64_t table = sizeOf(path), memoBefore = sizeOf(memo);
  {
    FullDisk full(memoBefore + 1000);
    EXPECT_THROW(t->append(r), TableError);
  }
  EXPECT_EQ(sizeOf(memo), memoBefore);
  EXPECT_EQ(sizeOf(path), table);
  EXPECT_EQ(t->physicalCount(), 0u);
}

// Opening used to need to write: on a full disk, a table with an uncounted record could not be
// opened at all. It opens, reads what its header counts, and says what it could not mend.
TEST(DataSafety, ATableOpensOnAFullDiskAndSaysWhatItCouldNotRepair) {
  TempDir dir;
  const std::string path = clients(dir, 3);
  ::truncate(path.c_str(), off_t(sizeOf(path) - 1));                  // no end mark
  patch(path, 4, std::string("\x02\0\0\0", 4));                        // record 3 uncounted
  FullDisk full(sizeOf(path));
  for (OpenMode mode : {OpenMode::Shared, OpenMode::ReadOnly}) {
    std::unique_ptr<Table> t;
    ASSERT_NO_THROW(t = Table::open(path, mode));
    EXPECT_EQ(t->physicalCount(), 2u);
    ASSERT_EQ(t->warnings().size(), 1u);
    EXPECT_NE(t->warnings()[0].find("clients.dbf: "), std::string::npos) << t->warnings()[0];
    EXPECT_NE(t->warnings()[0].find(mode == OpenMode::Shared ? "could not be repaired" : "1 record(s) after the 2"),
              std::string::npos)
        << t->warnings()[0];
  }
}

// Every repair an open makes is reported: records taken in, and stray bytes removed.
TEST(DataSafety, RepairsAtOpenAreReported) {
  TempDir dir;
  const std::string path = clients(dir, 4);
  const std::uint64_t clean = sizeOf(path);
  patch(path, clean - 1, "cut shor"); // the start of a record, over the end mark
  {
    auto t = Table::open(path);
    ASSERT_EQ(t->warnings().size(), 1u);
    EXPECT_EQ(t->warnings()[0], "clients.dbf: 8 stray bytes after the last record, left by an interrupted write, were removed");
    EXPECT_EQ(sizeOf(path), clean);
  }
  EXPECT_TRUE(Table::open(path)->warnings().empty());
}

// A memo pointer field too narrow for a block number (P, or dBase's B) was accepted, and a block
// number that did not fit was stored as "*" while the write reported success.
TEST(DataSafety, NarrowMemoPointersAreRefused) {
  struct Case {
    char type;
    int width;
  } cases[] = {{'P', 2}, {'P', 9}, {'B', 5}, {'G', 6}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + std::to_string(c.width));
    TempDir dir;
    const std::string path = dir.file("pics.dbf");
    {
      auto t = Table::create(path, {{"code", 'C', 4}, {"pic", 'M'}});
      Record r = t->blank();
      r.setMemo("pic", "picture");
      t->append(r);
    }
    const std::uint64_t field = 32 + 32; // the second field's descriptor
    patch(path, field + 11, std::string(1, c.type));
    patch(path, field + 16, std::string(1, char(c.width)));
    patch(path, 10, std::string(1, char(1 + 4 + c.width))); // the record length to match
    for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::Shared})
      EXPECT_THROW(Table::open(path, mode), TableError);
    EXPECT_FALSE(checkTable(path).ok());
  }
  // Nor is any block number ever cut to fit.
  Field narrow{"PIC", 'P', 3, 0, 0, 0};
  char out[3] = {'x', 'x', 'x'};
  EXPECT_THROW(detail::putMemoPointer(out, narrow, 1234, "pics"), TableError);
  EXPECT_EQ(std::string(out, 3), "xxx");
  detail::putMemoPointer(out, narrow, 123, "pics");
  EXPECT_EQ(std::string(out, 3), "123");
}

// Setters never store a value other than the one given: a number or date that does not fit its
// field is refused instead of cut.
TEST(DataSafety, AValueThatDoesNotFitIsNeverStored) {
  TempDir dir;
  auto t = Table::create(dir.file("t.dbf"), {{"name", 'C', 4}, {"qty", 'N', 3}, {"when", 'D'}});
  Record r = t->blank();
  r.set("name", "Abies alba"); // a text is cut, as xBase programs cut it
  EXPECT_EQ(r.str("name"), "Abie");
  const std::string before = r.bytes();
  EXPECT_THROW(r.set("qty", "1234"), TableError);
  EXPECT_THROW(r.setNum("qty", Decimal(1234)), TableError);
  EXPECT_THROW(r.set("when", "202602291"), TableError);
  EXPECT_EQ(r.bytes(), before);
}

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An open that finds a pack marker copied whatever X.dbf.new was (a link to any file) over the table.
// The marker now names the images' sizes and checksums, and the files must be plain files of the
// table's owner, read without following links.
TEST(DataSafety, APlantedPackMarkerIsRefused) {
  struct Case {
    const char *name;
    std::function<void(const std::string &table, const std::string &victim)> plant;
    const char *why;
  } cases[] = {
      {"a link as image, with a marker that names it",
       [](auto &t, auto &v) {
         std::filesystem::create_symlink(v, t + ".new");
         std::ofstream(t + ".pak") << detail::packMarker(contents(v), nullptr);
       },
       "clients.dbf.new is a link"},
      {"a link as marker",
       [](auto &t, auto &v) {
         std::filesystem::copy_file(v, t + ".new");
         std::ofstream(t + ".real") << detail::packMarker(contents(v), nullptr);
         std::filesystem::create_symlink(t + ".real", t + ".pak");
       },
       "clients.dbf.pak is a link"},
      {"an empty marker",
       [](auto &t, auto &v) {
         std::filesystem::copy_file(v, t + ".new");
         std::ofstream(t + ".pak").put('\0');
       },
       "its files are not the ones its marker names"},
      {"an image of another size than the marker names",
       [](auto &t, auto &v) {
         std::filesystem::copy_file(v, t + ".new");
         std::ofstream(t + ".pak") << detail::packMarker(contents(v) + "x", nullptr);
       },
       "its files are not the ones its marker names"},
      {"an image of another owner",
       [](auto &t, auto &v) {
         std::filesystem::copy_file(v, t + ".new");
         std::ofstream(t + ".pak") << detail::packMarker(contents(v), nullptr);
         ASSERT_EQ(::chown((t + ".new").c_str(), ::getuid() + 1, ::getgid()), 0);
       },
       "clients.dbf.new belongs to another user"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = clients(dir, 3);
    const std::string victim = dir.file("victim.dbf");
    std::filesystem::copy_file(path, victim);
    {
      auto v = Table::open(victim);
      v->remove(1);
    }
    const std::string before = contents(path), victimBefore = contents(victim);
    c.plant(path, victim);
    auto t = Table::open(path);
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(contents(victim), victimBefore);
    EXPECT_EQ(t->count(), 3u);
    ASSERT_EQ(t->warnings().size(), 1u);
    EXPECT_EQ(t->warnings()[0], std::string("clients.dbf: an interrupted pack was not finished and the table is read as it is, because ") + c.why);
  }
}

// A read-only open that found a committed pack failed with an error that was no TableError (the
// lock it tried needs a descriptor that may write). It refuses, clearly, and leaves the pack for an
// open that may write.
TEST(DataSafety, AReadOnlyOpenLeavesACommittedPackToAWriter) {
  TempDir dir;
  const std::string path = clients(dir, 3);
  const std::string image = contents(path);
  {
    auto t = Table::open(path);
    t->remove(1);
  }
  std::ofstream(path + ".new", std::ios::binary) << image;
  std::ofstream(path + ".pak") << detail::packMarker(image, nullptr);
  EXPECT_THROW(Table::open(path, OpenMode::ReadOnly), TableError);
  EXPECT_TRUE(std::filesystem::exists(path + ".pak"));
  EXPECT_EQ(Table::open(path)->count(), 3u);
  EXPECT_FALSE(std::filesystem::exists(path + ".pak"));
}

// A pack writes its images afresh: a link planted where they go is replaced, not written through.
TEST(DataSafety, PackNeverWritesThroughAPlantedLink) {
  TempDir dir;
  const std::string path = dir.file("notes.dbf");
  {
    auto t = Table::create(path, {{"name", 'C', 8}, {"notes", 'M'}}, OpenMode::Exclusive);
    for (int i = 0; i < 3; ++i) {
      Record r = t->blank();
      r.set("name", "n" + std::to_string(i));
      r.setMemo("notes", "memo " + std::to_string(i));
      t->append(r);
    }
    t->remove(2);
  }
  const std::string victim = dir.file("victim.txt");
  std::ofstream(victim) << "precious";
  for (const char *suffix : {".new", ".memo.new", ".pak"}) std::filesystem::create_symlink(victim, path + suffix);
  // The open refuses the planted marker; whatever links it cleared are planted again behind it.
  auto t = Table::open(path, OpenMode::Exclusive);
  for (const char *suffix : {".new", ".memo.new", ".pak"})
    if (!std::filesystem::is_symlink(path + suffix)) std::filesystem::create_symlink(victim, path + suffix);
  t->pack();
  EXPECT_EQ(contents(victim), "precious");
  ASSERT_EQ(t->count(), 2u);
  EXPECT_EQ(t->view(2).memo("notes"), "memo 2");

  // A pack stopped by a memo it cannot read leaves the table as it was and nothing beside it.
  patch(path, std::uint64_t(t->headerLength()) + 1 + 8, "     99999");
  t.reset();
  t = Table::open(path, OpenMode::Exclusive);
  const std::string before = contents(path);
  EXPECT_THROW(t->pack(), TableError);
  EXPECT_EQ(contents(path), before);
  for (const char *suffix : {".new", ".memo.new", ".pak"}) EXPECT_FALSE(std::filesystem::exists(path + suffix)) << suffix;
}

// Tables hold growers' names and addresses: what the engine creates gives others no access, and a
// file that replaces a table keeps the table's mode (less others' access).
TEST(DataSafety, CreatedFilesGiveOthersNoAccess) {
  TempDir dir;
  const mode_t saved = ::umask(0);
  auto modeOf = [](const std::string &p) { return std::filesystem::status(p).permissions() & std::filesystem::perms::all; };
  using std::filesystem::perms;
  const std::string path = dir.file("clients.dbf");
  Table::create(path, {{"name", 'C', 8}, {"notes", 'M'}});
  EXPECT_EQ(modeOf(path), perms(0660));
  EXPECT_EQ(modeOf(dir.file("clients.fpt")), perms(0660));
  ::chmod(path.c_str(), 0647);
  ::chmod(dir.file("clients.fpt").c_str(), 0640);
  {
    auto t = Table::create(path, {{"name", 'C', 8}, {"notes", 'M'}}, OpenMode::Exclusive);
    t->pack();
  }
  EXPECT_EQ(modeOf(path), perms(0640));
  EXPECT_EQ(modeOf(dir.file("clients.fpt")), perms(0640));
  ::umask(saved);
}

} // namespace
