#include "support/temp_dir.h"
#include "tables/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <csignal>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace tables;
using testing_support::TempDir;

namespace {

// A claim header and its lines, in two tables, as the client data keeps them.
struct Claim {
  // Declared first so that the folder exists before the tables are created in it and goes only
  // after they are closed.
  TempDir dir;
  std::unique_ptr<Table> headers, lines;
  Claim() {
    headers = Table::create(dir.file("ap_listc.dbf"), {{"list_no", 'N', 4, 0}, {"descript", 'M'}});
    lines = Table::create(dir.file("ap_listm.dbf"), {{"list_no", 'N', 4, 0}, {"qty", 'N', 6, 0}});
    Record h = headers->blank();
    h.setNum("list_no", 1);
    headers->append(h);
    for (int i = 0; i < 4; ++i) {
      Record l = lines->blank();
      l.setNum("list_no", 1);
      l.setNum("qty", 10 + i);
      lines->append(l);
    }
  }
  // Queues six changes: four lines, the header's memo and the header itself. Nothing is applied
  // until the caller commits. The header is updated before it is removed, so that its deletion is
  // the last word on it.
  void deleteClaim(UnitOfWork &u) {
    for (std::uint32_t n = 1; n <= 4; ++n) u.remove(*lines, n);
    Record h = headers->read(1);
    h.setMemo("descript", "deleted by the adjuster");
    u.update(*headers, h);
    u.remove(*headers, 1);
  }
  // Looks at the last extension only, so a name ending in .jnl.part or a journal set aside under
  // another suffix is not counted.
  std::size_t journals() const {
    std::size_t n = 0;
    for (auto &e : std::filesystem::directory_iterator(dir.path())) n += e.path().extension() == ".jnl";
    return n;
  }
};

TEST(UnitOfWork, AppliesEveryChangeAndLeavesNoJournal) {
  Claim c;
  UnitOfWork u(c.dir.path());
  c.deleteClaim(u);
  u.commit();
  EXPECT_EQ(c.lines->count(), 0u);
  EXPECT_EQ(c.headers->count(), 0u);
  // A removed record is only marked, so its memo can still be read.
  EXPECT_EQ(c.headers->view(1).memo("descript"), "deleted by the adjuster");
  EXPECT_EQ(c.journals(), 0u);
  EXPECT_TRUE(UnitOfWork::recover(c.dir.path()).empty());
}

TEST(UnitOfWork, AUnitStoppedHalfwayIsFinishedByRecover) {
  Claim c;
  pid_t child = ::fork();
  if (child == 0) {
    // The child opens the tables anew, because the descriptors in c are shared with the parent
    // after the fork.
    auto headers = Table::open(c.dir.file("ap_listc.dbf"));
    auto lines = Table::open(c.dir.file("ap_listm.dbf"));
    UnitOfWork u(c.dir.path());
    for (std::uint32_t n = 1; n <= 4; ++n) u.remove(*lines, n);
    u.remove(*headers, 1);
    u.onStep([](std::size_t done) {
      // _exit runs no destructors, so the unit cannot tidy up after itself and the child's copy of
      // c does not delete the folder the parent still needs.
      if (done == 2) ::_exit(0); // killed after two of the five changes
    });
    // Reached past commit only if the hook did not stop it; the exit code 1 then fails the
    // parent's check.
    u.commit();
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(c.journals(), 1u);
  // The parent's table was opened before the child changed the file, so it has to be refreshed
  // before counting.
  c.lines->refresh();
  EXPECT_EQ(c.lines->count(), 2u); // the half-done state that recovery must not leave

  auto finished = UnitOfWork::recover(c.dir.path());
  EXPECT_EQ(finished.size(), 1u);
  EXPECT_EQ(Table::open(c.dir.file("ap_listm.dbf"))->count(), 0u);
  c.lines->refresh();
  c.headers->refresh();
  EXPECT_EQ(c.lines->count(), 0u);
  EXPECT_EQ(c.headers->count(), 0u);
  EXPECT_EQ(c.journals(), 0u);
}

// A unit whose process dies after two of its five changes (the claim's lines 1 and 2 deleted).
void dieHalfway(Claim &c) {
  pid_t child = ::fork();
  if (child == 0) {
    auto headers = Table::open(c.dir.file("ap_listc.dbf"));
    auto lines = Table::open(c.dir.file("ap_listm.dbf"));
    UnitOfWork u(c.dir.path());
    for (std::uint32_t n = 1; n <= 4; ++n) u.remove(*lines, n);
    u.remove(*headers, 1);
    u.onStep([](std::size_t done) {
      if (done == 2) ::raise(SIGKILL);
    });
    u.commit();
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(c.journals(), 1u);
}

TEST(UnitOfWork, ADeadUnitIsFinishedBeforeAnyOtherWriteToItsTables) {
  Claim c; // its tables were open here before the other desktop died
  dieHalfway(c);
  Record r = c.lines->read(4);
  r.setNum("qty", 55);
  c.lines->update(r); // a plain write, with no recovery asked for
  EXPECT_EQ(c.journals(), 0u);
  c.headers->refresh();
  EXPECT_EQ(c.lines->count(), 0u);
  EXPECT_EQ(c.headers->count(), 0u);
  EXPECT_FALSE(c.lines->unitPendingMarked());
  EXPECT_FALSE(Table::open(c.dir.file("ap_listc.dbf"))->unitPendingMarked());
}

TEST(UnitOfWork, ADeadUnitIsNeverReplayedOntoARecordChangedSinceButUndone) {
  Claim c;
  dieHalfway(c);
  { // a writer that knows nothing of journals changes line 4, which the unit was still to delete
    Record r = c.lines->read(4);
    r.setNum("qty", 99);
    std::fstream f(c.dir.file("ap_listm.dbf"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(c.lines->headerLength() + 3 * c.lines->recordLength());
    f.write(r.bytes().data(), std::streamsize(r.bytes().size()));
  }
  auto lines = UnitOfWork::recover(c.dir.path());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("was undone"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("ap_listm.dbf record 4"), std::string::npos) << lines[0];
  EXPECT_EQ(c.journals(), 0u);
  auto after = Table::open(c.dir.file("ap_listm.dbf"));
  EXPECT_EQ(after->count(), 4u); // lines 1 and 2 given back, 3 never deleted
  EXPECT_EQ(after->view(4).integer("qty"), 99);
  EXPECT_EQ(after->view(1).integer("qty"), 10);
  EXPECT_EQ(Table::open(c.dir.file("ap_listc.dbf"))->count(), 1u);
}

TEST(UnitOfWork, RefusesToWriteOverARecordChangedSinceItWasRead) {
  Claim c;
  UnitOfWork u(c.dir.path());
  Record r = c.lines->read(2);
  r.setNum("qty", 1);
  u.update(*c.lines, r);
  u.remove(*c.headers, 1);
  {
    auto other = Table::open(c.dir.file("ap_listm.dbf"));
    Record o = other->read(2);
    o.setNum("qty", 2);
    other->update(o);
  }
  EXPECT_THROW(u.commit(), TableError);
  EXPECT_EQ(Table::open(c.dir.file("ap_listm.dbf"))->view(2).integer("qty"), 2);
  EXPECT_EQ(Table::open(c.dir.file("ap_listc.dbf"))->count(), 1u);
  EXPECT_EQ(c.journals(), 0u);
}

TEST(UnitOfWork, LeavesAloneAJournalWhoseOwnerIsAliveAndSetsAsideAnIncompleteOne) {
  Claim c;
  int atWork[2], release[2];
  ASSERT_EQ(::pipe(atWork), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  if (child == 0) {
    auto lines = Table::open(c.dir.file("ap_listm.dbf"));
    UnitOfWork u(c.dir.path());
    u.remove(*lines, 1);
    u.remove(*lines, 2);
    u.onStep([&](std::size_t done) {
      char x = 'x';
      if (done == 1 && ::write(atWork[1], &x, 1) == 1 && ::read(release[0], &x, 1) == 1) return;
    });
    u.commit();
    ::_exit(0);
  }
  char x;
  ASSERT_EQ(::read(atWork[0], &x, 1), 1);
  EXPECT_TRUE(UnitOfWork::recover(c.dir.path()).empty()); // its owner is still at work
  EXPECT_EQ(c.journals(), 1u);
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(c.journals(), 0u);

  // A journal its writer did not live to finish writing was never acted on: it goes without a word.
  { std::ofstream(c.dir.file(".unit-1-3.jnl.part")) << "XJOURNAL2\n\x05"; }
  EXPECT_TRUE(UnitOfWork::recover(c.dir.path()).empty());
  EXPECT_FALSE(std::filesystem::exists(c.dir.file(".unit-1-3.jnl.part")));

  // A journal cut short once it was whole is damage: it is set aside and said so.
  { std::ofstream(c.dir.file(".unit-1-2.jnl")) << "XJOURNAL3\n\x05"; }
  auto lines = UnitOfWork::recover(c.dir.path());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("cut short"), std::string::npos) << lines[0];
  EXPECT_EQ(c.journals(), 0u);
  c.lines->refresh();
  EXPECT_EQ(c.lines->count(), 2u);
}

TEST(UnitOfWork, AFolderMovedOrMountedElsewhereReplaysItsOwnJournal) {
  TempDir root;
  std::string from = root.file("mounted-here"), to = root.file("mounted-there");
  std::filesystem::create_directory(from);
  {
    // The table is closed at the end of this block, before the fork.
    auto lines = Table::create(from + "/ap_listm.dbf", {{"qty", 'N', 6, 0}});
    for (int i = 0; i < 3; ++i) lines->append(lines->blank());
  }
  pid_t child = ::fork();
  if (child == 0) {
    auto lines = Table::open(from + "/ap_listm.dbf");
    UnitOfWork u(from);
    for (std::uint32_t n = 1; n <= 3; ++n) u.remove(*lines, n);
    u.onStep([](std::size_t done) {
      if (done == 1) ::_exit(0);
    });
    u.commit();
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The journal moves along with the folder. One that recorded the full path would now lead to the
  // new table at the old place.
  std::filesystem::rename(from, to);
  // Something else now lies at the old path; the journal must not touch it.
  std::filesystem::create_directory(from);
  {
    auto other = Table::create(from + "/ap_listm.dbf", {{"qty", 'N', 6, 0}});
    for (int i = 0; i < 3; ++i) other->append(other->blank());
  }

  auto done = UnitOfWork::recover(to);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_NE(done[0].find("completed"), std::string::npos) << done[0];
  EXPECT_EQ(Table::open(to + "/ap_listm.dbf")->count(), 0u);
  EXPECT_EQ(Table::open(from + "/ap_listm.dbf")->count(), 3u);
}

TEST(UnitOfWork, RefusesATableOfAnotherFolder) {
  Claim c;
  TempDir other;
  UnitOfWork u(other.path());
  // Refused as soon as the change is queued, not at commit.
  EXPECT_THROW(u.remove(*c.lines, 1), TableError);
}

// A journal as a planted file would hold it: one removal per name of a record of blanks (one
// numeric field of 6), with the record's former bytes.
std::string journalFile(const std::vector<std::string> &names) {
  auto u32 = [](std::string &o, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) o += char(v >> (8 * i));
  };
  std::string body;
  u32(body, names.size(), 4);
  for (const std::string &name : names) {
    body += 'D';
    u32(body, name.size(), 4);
    body += name;
    u32(body, 1, 4);
    body += '\x02';
    u32(body, 7, 4);
    body += std::string(7, ' ');
  }
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char ch : body) h = (h ^ ch) * 1099511628211ULL;
  std::string file = "XJOURNAL3\n";
  u32(file, body.size(), 8);
  file += body;
  u32(file, h, 8);
  return file;
}

TEST(UnitOfWork, AJournalThatIsDamagedOrReachesOutsideItsFolderIsSetAsideAndChangesNothing) {
  struct Case {
    const char *what;
    std::function<std::string(const std::string &victim)> file; // given the other folder's table
    bool replayed;
    const char *said;
    std::uintmax_t sparseSize = 0; // grown to this size without writing it
  };
  const std::string whole = journalFile({"ap_listm.dbf"});
  const std::vector<Case> cases = {
      {"a whole journal of the folder", [&](const std::string &) { return whole; }, true, "completed"},
      {"an absolute path", [](const std::string &v) { return journalFile({v}); }, false, "outside its folder"},
      {"a path through ..", [](const std::string &v) { return journalFile({"../" + std::filesystem::path(v).parent_path().filename().string() + "/ap_listm.dbf"}); }, false, "outside its folder"},
      {"the name ..", [](const std::string &) { return journalFile({".."}); }, false, "outside its folder"},
      {"a link to another folder's table", [](const std::string &) { return journalFile({"link.dbf"}); }, false, "not a regular file"},
      {"a bad checksum", [&](const std::string &) { std::string f = whole; f[f.size() - 12] ^= 1; return f; }, false, "checksum"},
      {"a truncated journal", [&](const std::string &) { return whole.substr(0, whole.size() - 3); }, false, "cut short"},
      {"a journal far too large", [&](const std::string &) { return whole; }, false, "far too large", (std::uintmax_t(4) << 30) + 1},
      {"a journal of the older format", [&](const std::string &) { std::string f = whole; f[8] = '1'; return f; }, false, "older version"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    TempDir root;
    std::string folder = root.file("clients"), victimFolder = root.file("victim");
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(victimFolder);
    for (const std::string &f : {folder, victimFolder}) {
      auto t = Table::create(f + "/ap_listm.dbf", {{"qty", 'N', 6, 0}});
      t->append(t->blank());
    }
    std::string victim = victimFolder + "/ap_listm.dbf";
    std::filesystem::create_symlink(victim, folder + "/link.dbf");
    std::string journal = folder + "/.unit-7-7.jnl";
    { std::ofstream(journal, std::ios::binary) << k.file(victim); }
    if (k.sparseSize) std::filesystem::resize_file(journal, k.sparseSize);

    auto lines = UnitOfWork::recover(folder);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(k.said), std::string::npos) << lines[0];
    EXPECT_EQ(Table::open(victim)->count(), 1u);
    EXPECT_EQ(Table::open(folder + "/ap_listm.dbf")->count(), k.replayed ? 0u : 1u);
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(std::filesystem::exists(journal + UnitOfWork::damagedSuffix), !k.replayed);
    if (!k.replayed) {
      EXPECT_NE(lines[0].find(journal + UnitOfWork::damagedSuffix), std::string::npos);
      // A journal has its name once whole: its unit may have begun, and no line says otherwise.
      EXPECT_NE(lines[0].find("may be half made"), std::string::npos) << lines[0];
    }
    EXPECT_TRUE(UnitOfWork::recover(folder).empty()); // a journal set aside is not taken up again
  }
}

} // namespace

namespace {

// The records of a table as stored (deletion marks included) and its tag's order, read afresh.
struct Stored {
  std::vector<std::string> records;
  std::vector<std::uint32_t> byKey;
  friend bool operator==(const Stored &, const Stored &) = default;
};
Stored storedOf(const std::string &path, const TagDef &tag) {
  auto t = Table::open(path, OpenMode::ReadOnly);
  Stored s;
  for (std::uint32_t r = 1; r <= t->physicalCount(); ++r) s.records.push_back(t->read(r).bytes());
  t->addTag(tag);
  Cursor c(*t, tag.name);
  for (bool ok = c.first(); ok; ok = c.next()) s.byKey.push_back(c.recno());
  return s;
}
std::vector<std::uint32_t> orderOf(Table &t, const std::string &tag) {
  std::vector<std::uint32_t> out;
  Cursor c(t, tag);
  for (bool ok = c.first(); ok; ok = c.next()) out.push_back(c.recno());
  return out;
}

} // namespace

// The unit written table by table in runs must leave the same records, marks and tag order as the
// same changes made one at a time (a unit with a step hook), over random mixes of updates, removals,
// recalls, places appended in one write and filled, and changes to one record repeated.
TEST(UnitOfWork, ChangesWrittenTogetherLeaveWhatChangesOneAtATimeLeave) {
  const TagDef byName{"by_name", {KeyPart::upper("name"), KeyPart::number("qty", 6)}};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 gen(seed);
    auto pick = [&](std::uint32_t n) { return std::uint32_t(gen() % n) + 1; };
    TempDir one, together;
    const std::uint32_t initial = 1 + gen() % 60;
    std::vector<std::string> names = {"ash", "Birch", "birch", "cedar", "", "oak", "Oak", "yew"};
    auto fill = [&](const std::string &dir) {
      auto t = Table::create(dir + "/lines.dbf", {{"name", 'C', 8, 0}, {"qty", 'N', 6, 0}});
      for (std::uint32_t i = 0; i < initial; ++i) {
        Record r = t->blank();
        r.set("name", names[i % names.size()]);
        r.setNum("qty", std::int64_t(i % 7));
        t->append(r);
        if (i % 5 == 3) t->remove(i + 1);
      }
    };
    fill(one.path());
    fill(together.path());
    const std::uint32_t places = gen() % 30;
    struct Op {
      char op;
      std::uint32_t recno;
      std::string name;
      std::int64_t qty;
    };
    std::vector<Op> ops;
    const std::uint32_t total = initial + places;
    for (int i = 0, n = int(gen() % 80); i < n; ++i) {
      const char op = "UUDR"[gen() % 4];
      ops.push_back({op, pick(total), names[gen() % names.size()], std::int64_t(gen() % 9)});
    }
    for (std::uint32_t p = initial + 1; p <= total; ++p)
      if (gen() % 2) ops.push_back({'U', p, names[gen() % names.size()], 5}), ops.push_back({'R', p, {}, 0});
    std::vector<std::uint32_t> orderAfter[2];
    for (int way = 0; way < 2; ++way) {
      const std::string dir = way ? together.path() : one.path();
      auto t = Table::open(dir + "/lines.dbf");
      t->addTag(byName);
      const std::uint32_t first = way ? t->appendDeletedBlanks(places) : initial + 1;
      if (!way)
        for (std::uint32_t p = 0; p < places; ++p) t->appendDeleted(t->blank());
      ASSERT_EQ(first, initial + 1);
      UnitOfWork u(dir);
      for (const Op &o : ops) {
        if (o.op == 'D') u.remove(*t, o.recno);
        else if (o.op == 'R') u.recall(*t, o.recno);
        else {
          Record r = t->read(o.recno);
          r.set("name", o.name);
          r.setNum("qty", o.qty);
          u.update(*t, r);
        }
      }
      if (!way) u.onStep([](std::size_t) {});
      u.commit();
      orderAfter[way] = orderOf(*t, byName.name);
      EXPECT_EQ(orderAfter[way], storedOf(dir + "/lines.dbf", byName).byKey) << "the open's tag follows the file";
    }
    EXPECT_EQ(orderAfter[0], orderAfter[1]);
    EXPECT_EQ(storedOf(one.file("lines.dbf"), byName), storedOf(together.file("lines.dbf"), byName));
  }
}

// Another open of the table sees the unit's changes at its next look, as it saw each change before.
TEST(UnitOfWork, ChangesWrittenTogetherReachAnotherOpen) {
  Claim c;
  auto other = Table::open(c.dir.file("ap_listm.dbf"));
  other->addTag({"qty", {KeyPart::number("qty", 6)}});
  UnitOfWork u(c.dir.path());
  Record r = c.lines->read(3);
  r.setNum("qty", 1);
  u.update(*c.lines, r);
  u.remove(*c.lines, 1);
  u.commit();
  EXPECT_EQ(orderOf(*other, "qty"), (std::vector<std::uint32_t>{3, 2, 4}));
}

namespace {

// A table of records 4,000 bytes wide, `n` of them visible, each field holding its record number.
std::unique_ptr<Table> wideTable(const std::string &path, std::uint32_t n) {
  std::vector<FieldDef> fields;
  for (int i = 0; i < 16; ++i) fields.push_back({"t" + std::to_string(i), 'C', 250, 0});
  auto t = Table::create(path, fields);
  const std::uint32_t first = t->appendDeletedBlanks(n);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  UnitOfWork u(folder);
  for (std::uint32_t r = first; r < first + n; ++r) {
    Record rec = t->read(r);
    for (int f = 0; f < 16; ++f) rec.set(f, std::string(200, char('a' + f)) + std::to_string(r));
    u.update(*t, rec);
    u.recall(*t, r);
  }
  // A journal of some 20 MB: on its way to its file before the commit.
  std::size_t parts = 0;
  for (auto &e : std::filesystem::directory_iterator(folder)) parts += e.path().string().ends_with(".jnl.part");
  EXPECT_EQ(parts, 1u);
  u.commit();
  return t;
}

} // namespace

// A unit whose journal is too large to be kept in memory is written to its file as it grows and
// read back in pieces, by its own commit and by the recovery of a killed one, which finishes it or,
// when another writer changed one of its records since, undoes it from the former bytes it kept.
TEST(UnitOfWork, AJournalTooLargeForMemoryIsWrittenAsItGrowsAndReadBackInPieces) {
  constexpr std::uint32_t n = 6000;
  for (const bool changedSince : {false, true}) {
    SCOPED_TRACE(changedSince ? "undone" : "finished");
    TempDir dir;
    const std::string path = dir.file("wide.dbf");
    auto t = wideTable(path, n);
    ASSERT_EQ(t->count(), n);
    EXPECT_EQ(Table::open(path)->view(n).trimmed(15), std::string(200, 'p') + std::to_string(n));

    pid_t child = ::fork();
    if (child == 0) {
      auto mine = Table::open(path);
      UnitOfWork u(dir.path());
      for (std::uint32_t r = 1; r <= n; ++r) {
        Record rec = mine->read(r);
        rec.set(3, "changed " + std::to_string(r));
        u.update(*mine, rec);
        if (r % 3 == 0) u.remove(*mine, r);
      }
      u.onStep([](std::size_t done) {
        if (done == 5500) ::raise(SIGKILL);
      });
      u.commit();
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    if (changedSince) { // a writer that knows nothing of journals changes a record the unit had changed
      Record r = t->read(2); // as it was before the unit
      r.set(0, "by hand");
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(t->headerLength() + 1 * t->recordLength());
      f.write(r.bytes().data(), std::streamsize(r.bytes().size()));
    }
    const auto said = UnitOfWork::recover(dir.path());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(changedSince ? "was undone" : "completed"), std::string::npos) << said[0];
    auto after = Table::open(path);
    EXPECT_EQ(after->count(), changedSince ? n : n - n / 3);
    for (std::uint32_t r : {1u, 2u, 3u, 4100u, 5999u, n}) {
      SCOPED_TRACE(r);
      const std::string field3 = std::string(after->view(r).trimmed(3));
      EXPECT_EQ(field3, changedSince ? std::string(200, 'd') + std::to_string(r) : "changed " + std::to_string(r));
      EXPECT_EQ(after->view(r).deleted(), !changedSince && r % 3 == 0);
    }
    EXPECT_EQ(after->view(2).trimmed(0), changedSince ? "by hand" : std::string(200, 'a') + "2");
  }
}

// A long commit says how far it has come, in both of its passes, and that it is done at the end.
TEST(UnitOfWork, ACommitTellsHowFarItHasComeUntilItIsDone) {
  Claim c;
  const std::uint32_t first = c.lines->appendDeletedBlanks(3000);
  UnitOfWork u(c.dir.path());
  for (std::uint32_t r = first; r < first + 3000; ++r) {
    Record rec = c.lines->read(r);
    rec.setNum("qty", r);
    u.update(*c.lines, rec);
    u.recall(*c.lines, r);
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
  u.onProgress([&](std::uint64_t done, std::uint64_t total) { told.emplace_back(done, total); }, std::chrono::milliseconds(0));
  u.commit();
  ASSERT_GE(told.size(), 4u);
  const std::uint64_t total = told.front().second;
  EXPECT_EQ(told.back(), std::make_pair(total, total));
  for (std::size_t i = 1; i < told.size(); ++i) {
    EXPECT_GE(told[i].first, told[i - 1].first);
    EXPECT_EQ(told[i].second, total);
  }
  EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const auto &p) { return p.first < total / 2; }));
  EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const auto &p) { return p.first > total / 2 && p.first < total; }));
  EXPECT_EQ(c.lines->count(), 4u + 3000u);
}
