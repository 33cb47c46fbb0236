/*
 * Takes, verifies, prunes and restores backups of real tables in a temporary folder. Each test
 * builds a Data, hands its two folders to takeBackup or to a ClientFolderLock, and then judges the
 * result by reading tables, listings and directory contents back. Folder names carry a trailing
 * slash throughout, so file names are appended to them directly. Where a lock must be held by
 * somebody else, a second process holds it while the test goes on.
 */
#include "core/maintenance/backup.h"

#include "core/store/client_tables.h"
#include "core/maintenance/ap_rndx.h"
#include "support/other_process.h"
#include "support/temp_dir.h"
#include "tables/file_lock.h"
#include "tables/journal.h"
#include "tables/table_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace core::maintenance {
namespace {

namespace fs = std::filesystem;
using testing_support::OtherProcess;
using testing_support::TempDir;
using tables::OpenMode;
using tables::Table;

// A client data folder whose claims carry memos: `clients` clients, a claim each, `lines` lines a
// claim, and one deleted client.
struct Data {
  // Must stay the first member: `data` and `backups` are initialised from it in order of
  // declaration, and it is destroyed after them.
  TempDir dir;
  std::string data = dir.folder() + "clients/";
  std::string backups = dir.folder() + "backups/";
  explicit Data(int clients = 3, int lines = 4) {
    store::createClientTables(data);
    auto client = store::openClientTable(data, "client");
    auto claims = store::openClientTable(data, "ap_listc");
    auto items = store::openClientTable(data, "ap_listm");
    // One client more than asked for is appended and then deleted. With the default of 3 the
    // client table gets four records, and records 1 to 3 are the live ones, each with a record
    // number equal to its client_id.
    for (int c = 1; c <= clients + 1; ++c) {
      tables::Record r = client->blank();
      r.setNum("client_id", c);
      r.set("name", "Grower " + std::to_string(c));
      std::uint32_t recno = client->append(r);
      if (c > clients) {
        client->remove(recno);
        continue;
      }
      tables::Record h = claims->blank();
      h.setNum("client_id", c);
      h.setNum("list_no", 1);
      h.setMemo("descript", "remarks of claim " + std::to_string(c));
      claims->append(h);
      for (int l = 1; l <= lines; ++l) {
        tables::Record m = items->blank();
        m.setNum("client_id", c);
        m.setNum("list_no", 1);
        m.setNum("line_no", l);
        m.setNum("qty", l * 10);
        items->append(m);
      }
    }
  }
};

// The iterator leaves out just "." and "..", so hidden leftovers such as `.writing` or
// `.partial-...` appear in the set and the tests can catch them.
std::set<std::string> names(const std::string &folder) {
  std::set<std::string> n;
  for (const auto &e : fs::directory_iterator(folder)) n.insert(e.path().filename().string());
  return n;
}

std::string clientName(const std::string &folder, std::uint32_t recno) {
  auto t = store::openClientTable(folder, "client", OpenMode::ReadOnly);
  return std::string(t->view(recno).trimmed("name"));
}

// Changes the name in place; the record number and client_id stay, so a later clientName with the
// same number reads the same client.
void rename(const std::string &folder, std::uint32_t recno, const std::string &name) {
  auto t = store::openClientTable(folder, "client");
  tables::Record r = t->read(recno);
  r.set("name", name);
  t->update(r);
}

TEST(Backup, IsAVerifiedPrivateCopyWithItsCountsAndPassesTheWholeCheck) {
  Data d;
  // With the mask cleared, the modes checked below are those the backup code sets: a usual mask of
  // 022 would turn 0770 into 0750 and hide what was asked for. The mask belongs to the whole
  // process, so it is put back straight after the copy.
  const mode_t old = ::umask(0);
  const std::string folder = takeBackup(d.data, d.backups, 10);
  ::umask(old);
  // The trailing slash makes parent_path() drop nothing but that slash, so filename() gives the
  // backup's own folder name. A result of 0 from rfind with position 0 means "starts with".
  EXPECT_EQ(fs::path(folder).parent_path().filename().string().rfind("client data 20", 0), 0u) << folder;
  const std::set<std::string> files = names(folder);
  for (const char *f : {"client.dbf", "ap_listc.dbf", "ap_listc.fpt", "ap_listm.dbf", "ap_lists.dbf", "ap_listn.dbf", "backup.txt"})
    EXPECT_TRUE(files.count(f)) << f;
  EXPECT_FALSE(files.count(".writing"));
  struct stat st {};
  for (const std::string &f : {d.backups, folder}) {
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    // The mask 0777 strips the file type bits that stat returns along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0770u) << f;
  }
  for (const std::string &f : files) {
    ASSERT_EQ(::stat((folder + f).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u) << f;
  }
  EXPECT_EQ(verifyBackup(folder), std::vector<std::string>{});
  auto list = listBackups(d.backups, d.data);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].folder, folder);
  EXPECT_EQ(list[0].from, d.data);
  EXPECT_EQ(list[0].clients, 3u); // the deleted client is not counted
  EXPECT_EQ(list[0].claims, 3u);
  // 3 clients with one claim of 4 lines each make 12.
  EXPECT_EQ(list[0].lines, 12u);
  EXPECT_EQ(list[0].taken.size(), 19u);
  // Memo text travels with its claim.
  auto claims = store::openClientTable(folder, "ap_listc", OpenMode::ReadOnly);
  EXPECT_EQ(claims->view(2).memo("descript"), "remarks of claim 2");
}

TEST(Backup, VerifyFindsWhatWasDamagedOrRemovedAfterwards) {
  Data d;
  const std::string folder = takeBackup(d.data, d.backups, 10);
  {
    std::fstream f(folder + "ap_listm.dbf", std::ios::in | std::ios::out | std::ios::binary);
    // One byte is overwritten 20 bytes before the end. The length stays the same, so a check of
    // file sizes alone would miss it.
    f.seekp(-20, std::ios::end);
    f.write("x", 1);
  }
  fs::remove(folder + "ap_listc.fpt");
  std::vector<std::string> problems = verifyBackup(folder);
  // Both damages must be reported in one call: verification goes on after the first problem it
  // finds.
  ASSERT_GE(problems.size(), 2u);
  std::string all;
  for (const std::string &p : problems) all += p + "\n";
  EXPECT_NE(all.find("ap_listc.fpt is missing"), std::string::npos) << all;
  EXPECT_NE(all.find("ap_listm.dbf"), std::string::npos) << all;
  EXPECT_FALSE(verifyBackup(d.dir.folder()).empty()); // no backup at all
}

// A table whose header reaches past its file is named damaged, not "ended while it was copied",
// and no backup folder is left.
TEST(Backup, ADamagedTableIsNamedDamaged) {
  Data d;
  {
    std::fstream f(d.data + "ap_listc.dbf", std::ios::in | std::ios::out | std::ios::binary);
    // Bytes 8 and 9 of a DBF header hold the header length, low byte first, so FF 7F reads as
    // 0x7FFF, or 32767 bytes.
    f.seekp(8);
    f.write("\xff\x7f", 2); // a header length far beyond the file
  }
  try {
    takeBackup(d.data, d.backups, 10);
    ADD_FAILURE() << "a backup of a damaged table was taken";
  } catch (const tables::TableError &e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("ap_listc.dbf is damaged"), std::string::npos) << what;
    EXPECT_EQ(what.find("ended while"), std::string::npos) << what;
  }
  EXPECT_TRUE(listBackups(d.backups, d.data).empty());
}

// A list that names a file outside the folder, or one that is no client data file, is refused
// before a restore writes anything.
TEST(Restore, RefusesABackupWhoseListNamesOtherFiles) {
  // The first name climbs out of the folder, the second is a plain file that is no table, and the
  // third starts like a table name but goes on as a path.
  for (const char *name : {"../escaped.dbf", "notes.txt", "client.dbf/x"}) {
    SCOPED_TRACE(name);
    Data d;
    const std::string folder = takeBackup(d.data, d.backups, 10);
    // The stream is a temporary that closes at the end of the statement, so the added line is on
    // disk before verifyBackup reads the list.
    std::ofstream(folder + "backup.txt", std::ios::app) << "file\t" << name << "\t10\n";
    EXPECT_NE(verifyBackup(folder).front().find("which is no client data file"), std::string::npos);
    EXPECT_THROW(restoreBackup(d.data, folder, d.backups, 10), tables::TableError);
    // Joined to the client data folder, "../escaped.dbf" would land here, one level above
    // `clients/`.
    EXPECT_FALSE(fs::exists(d.dir.folder() + "escaped.dbf"));
    EXPECT_EQ(clientName(d.data, 1), "Grower 1");
    // Names starting with ".restore-" would be files of a restore that had begun to write.
    for (const std::string &n : names(d.data)) EXPECT_NE(n.rfind(".restore-", 0), 0u) << n;
  }
}

TEST(Backup, KeepsTheNewestAndRemovesOlderOnlyAfterAGoodCopy) {
  Data d;
  std::vector<std::string> taken;
  // Each round gives client 1 a new name, so a backup can be told by its content. Four rounds with
  // 3 kept leave rounds 1 to 3, listed newest first: list[0] is taken[3], list[2] is taken[1], and
  // taken[0] is gone.
  for (int i = 0; i < 4; ++i) {
    rename(d.data, 1, "Round " + std::to_string(i));
    taken.push_back(takeBackup(d.data, d.backups, 3));
  }
  auto list = listBackups(d.backups, d.data);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].folder, taken[3]);
  EXPECT_EQ(list[2].folder, taken[1]);
  EXPECT_FALSE(fs::exists(taken[0]));
  EXPECT_EQ(clientName(list[0].folder, 1), "Round 3");

  // A copy that does not read back whole counts for nothing and removes nothing.
  {
    std::fstream f(d.data + "ap_listm.dbf", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-20, std::ios::end);
    f.write("x", 1);
  }
  // The number to keep is 1 here, so had the failed copy led to pruning, the three backups would
  // have shrunk to one.
  EXPECT_THROW(takeBackup(d.data, d.backups, 1), tables::TableError);
  EXPECT_EQ(listBackups(d.backups, d.data).size(), 3u);
  for (const std::string &n : names(d.backups)) EXPECT_EQ(n.rfind("client data ", 0), 0u) << n;
  // Backups of another client data folder are not this folder's to prune.
  Data other;
  // Pruning counts per source folder: keeping 1 for `other` leaves the 3 of `d` alone, and the
  // listing without a source shows 3 + 1 = 4.
  takeBackup(other.data, d.backups, 1);
  EXPECT_EQ(listBackups(d.backups, d.data).size(), 3u);
  EXPECT_EQ(listBackups(d.backups).size(), 4u);
}

TEST(Backup, AFolderLeftByAKilledBackupIsClearedAndNeverCounts) {
  Data d;
  fs::create_directories(d.backups + ".partial-20260101000000-1-2");
  std::ofstream(d.backups + ".partial-20260101000000-1-2/.writing");
  takeBackup(d.data, d.backups, 10);
  // A partial folder left in place would be a second name here, because names() includes hidden
  // entries.
  EXPECT_EQ(names(d.backups).size(), 1u);
}

TEST(Backup, NeverHoldsHalfAUnitOfWork) {
  Data d;
  // A unit cut after its first change by a desktop that died: the copy has all of it.
  {
    auto t = store::openClientTable(d.data, "client");
    tables::UnitOfWork unit(d.data);
    for (std::uint32_t r = 1; r <= 3; ++r) {
      tables::Record rec = t->read(r);
      rec.set("name", "Changed");
      unit.update(*t, rec);
    }
    // The hook gets the number of changes made so far. Throwing at 1 stops the commit with one of
    // three records written, and the closing brace then drops the unit and the table, as when a
    // program ends.
    unit.onStep([](std::size_t made) {
      if (made == 1) throw tables::TableError("cut");
    });
    EXPECT_THROW(unit.commit(), tables::TableError);
  }
  std::string folder = takeBackup(d.data, d.backups, 10);
  // All three names must be the new ones, so the cut unit is completed for the copy and not rolled
  // back.
  for (std::uint32_t r = 1; r <= 3; ++r) EXPECT_EQ(clientName(folder, r), "Changed");

  // A write under way on another desktop (its header lock held) is waited for.
  OtherProcess writer([&](const OtherProcess::Holding &holding) {
    auto t = store::openClientTable(d.data, "ap_listm");
    holding(t->tryLockHeader());
  });
  ASSERT_TRUE(writer.holds());
  // takeBackup blocks this thread while the header lock is held, so the release has to come from
  // another one. The clock starts after that thread does, which is why 250 ms is demanded of a 300
  // ms hold.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    writer.letGo();
  });
  const auto start = std::chrono::steady_clock::now();
  folder = takeBackup(d.data, d.backups, 10);
  release.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(verifyBackup(folder), std::vector<std::string>{});
}

// Another desktop renames three clients together, unit after unit, while backups are taken: each
// backup holds all three with one unit's names.
TEST(Backup, EachBackupTakenWhileAnotherDesktopWritesHoldsWholeUnits) {
  Data d;
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  // The child leaves through _exit on both paths. A normal return would run the destructor of its
  // copy of `d` on the folder the parent is still using, and would carry on with the test run in a
  // second process.
  if (writer == 0) {
    try {
      auto t = store::openClientTable(d.data, "client");
      // The parent pauses 8 times for 100 ms, 800 ms in all, which leaves about 700 ms of writing
      // time for the backups themselves.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      for (int round = 1; std::chrono::steady_clock::now() < until; ++round) {
        tables::UnitOfWork unit(d.data);
        for (std::uint32_t r = 1; r <= 3; ++r) {
          tables::Record rec = t->read(r);
          rec.set("name", "Round " + std::to_string(round));
          unit.update(*t, rec);
        }
        unit.commit();
      }
    } catch (const std::exception &e) {
      std::fprintf(stderr, "the writer failed: %s\n", e.what());
      ::_exit(3);
    }
    ::_exit(0);
  }
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    // The first pause also lets the writer commit a round. Before that the names are "Grower 1",
    // "Grower 2" and "Grower 3", which differ, and the comparison below would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string folder = takeBackup(d.data, d.backups, 0);
    const std::string first = clientName(folder, 1);
    EXPECT_EQ(clientName(folder, 2), first) << folder;
    EXPECT_EQ(clientName(folder, 3), first) << folder;
    seen.insert(first);
  }
  int status = 0;
  ::waitpid(writer, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(seen.size(), 1u); // the backups were taken while the names changed
}

TEST(Backup, OneDesktopAtATimeAndRestoreOnlyAlone) {
  Data d;
  OtherProcess other([&](const OtherProcess::Holding &holding) {
    ClientFolderLock lock(d.data);
    holding(lock.enter() && lock.backupTurn(0));
  });
  ASSERT_TRUE(other.holds());
  ClientFolderLock mine(d.data);
  // Entering is shared, so it succeeds beside the other process; being alone and having the backup
  // turn are exclusive and fail until that process lets go.
  EXPECT_TRUE(mine.enter());
  EXPECT_FALSE(mine.alone());
  EXPECT_FALSE(mine.backupTurn(0));
  other.letGo();
  // A successful alone() does more than answer: its hold is what makes enter() fail in the process
  // started below.
  EXPECT_TRUE(mine.alone());
  EXPECT_TRUE(mine.backupTurn(0));
  OtherProcess late([&](const OtherProcess::Holding &holding) {
    ClientFolderLock lock(d.data);
    holding(lock.enter());
  });
  EXPECT_FALSE(late.holds()); // a program starting meanwhile is kept out
  mine.share();
}

TEST(Restore, PutsBackTheBackupWholeAfterBackingUpTheCurrentTables) {
  Data d;
  const std::string first = takeBackup(d.data, d.backups, 10);
  rename(d.data, 2, "Since the backup");
  // An index left beside restored tables would describe the replaced records, so the restore has
  // to remove files the backup does not hold.
  std::ofstream(d.data + "client.cdx") << "an index file the backup lacks";
  const Restored r = restoreBackup(d.data, first, d.backups, 10);
  EXPECT_EQ(r.from, first);
  EXPECT_EQ(clientName(d.data, 2), "Grower 2");
  // `before` is the backup made of the tables about to be replaced, so it has the later name. With
  // the first one that makes the two backups counted below.
  EXPECT_EQ(clientName(r.before, 2), "Since the backup");
  EXPECT_FALSE(fs::exists(d.data + "client.cdx"));
  for (const std::string &n : names(d.data)) EXPECT_NE(n.rfind(".restore-", 0), 0u) << n;
  EXPECT_EQ(listBackups(d.backups, d.data).size(), 2u);
  for (const char *t : kRndxTables) EXPECT_TRUE(tables::checkTable(d.data + t + ".dbf").ok()) << t;

  // While another program has a table open nothing is replaced.
  OtherProcess reader([&](const OtherProcess::Holding &holding) {
    auto t = store::openClientTable(d.data, "ap_listm");
    holding(true);
  });
  // Other writers may still open and change the tables while the reader has one open; it is the
  // replacing of files that is refused.
  rename(d.data, 2, "Kept");
  EXPECT_THROW(restoreBackup(d.data, first, d.backups, 10), tables::LockRefused);
  EXPECT_EQ(clientName(d.data, 2), "Kept");
  // A damaged backup is refused before anything is touched.
  reader.letGo();
  // The reader has let go by now, so the refusal comes from the missing table and not from a lock.
  fs::remove(first + "ap_listn.dbf");
  EXPECT_THROW(restoreBackup(d.data, first, d.backups, 10), tables::TableError);
  EXPECT_EQ(clientName(d.data, 2), "Kept");
}

} // namespace
} // namespace core::maintenance
