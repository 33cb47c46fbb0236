/*
 * Drives the restore command and the automatic backup against a scripted user interface. FakeUi
 * takes its replies from `answers` and records questions, alerts, statuses and progress texts,
 * which the tests compare word for word. The callback given to restoreCommand plays the user at
 * the open screen, and it is not run when the command refuses beforehand. Most tests share a
 * Fixture, whose folder lock is entered as a running desktop's would be; the settings test works
 * without one.
 */
#include "core/maintenance/restore_screen.h"

#include "core/store/client_tables.h"
#include "core/maintenance/auto_backup.h"
#include "core/app/settings.h"
#include "support/fake_ui.h"
#include "support/other_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

namespace core::maintenance {
namespace {

using testing_support::FakeUi;
using testing_support::OtherProcess;
using testing_support::TempDir;

struct Fixture {
  TempDir dir;
  std::string data = dir.folder() + "clients/";
  std::string backups = dir.folder() + "backups/";
  // The inner parentheses make this a comma expression: the tables are created first, then `data`
  // is passed to the lock. Without them the two would be separate arguments.
  ClientFolderLock lock{(store::createClientTables(data), data)};
  FakeUi ui;

  Fixture() { EXPECT_TRUE(lock.enter()); }
  void addClient(const std::string &name) {
    auto t = store::openClientTable(data, "client");
    tables::Record r = t->blank();
    r.setNum("client_id", t->physicalCount() + 1);
    r.set("name", name);
    t->append(r);
  }
  // Opens the table anew on each call, so the count is right even after a restore has replaced the
  // file.
  std::uint32_t clients() { return store::openClientTable(data, "client", tables::OpenMode::ReadOnly)->count(); }
  // Hands out a pointer to the fixture's own lock, so the result must not outlive the fixture.
  RestoreEnv env() { return {data, backups, 10, &lock}; }
};

TEST(RestoreScreen, ListsTheBackupsAndPutsTheChosenOneBack) {
  Fixture f;
  // The two backups hold 1 and 3 clients and the live table ends with 4, so each state can be
  // recognised by its count alone.
  f.addClient("Ash");
  takeBackup(f.data, f.backups, 10);
  f.addClient("Birch");
  f.addClient("Cedar");
  const std::string newest = takeBackup(f.data, f.backups, 10);
  f.addClient("Dogwood");

  bool shown = false;
  // The replies are used up in order, one per question; the test calls restore() twice and so
  // needs two.
  f.ui.answers = {false, true}; // No to the first question, then Yes
  EXPECT_TRUE(restoreCommand(f.ui, f.env(), [&](RestoreScreen &s) {
    shown = true;
    // The help topic is set while the screen is open and is back at OVERVIEW once the command
    // returns.
    EXPECT_EQ(f.ui.topic, "BACKUPS");
    ASSERT_EQ(s.rows().size(), 2u);
    EXPECT_EQ(s.rows()[0].clients, "3");
    EXPECT_EQ(s.rows()[1].clients, "1");
    EXPECT_EQ(s.rows()[0].claims, "0");
    EXPECT_EQ(s.current(), 0);
    // Rows run from newest to oldest, so row 1 is the backup with one client.
    s.choose(1);
    EXPECT_FALSE(s.restore()); // No: the screen stays and nothing changed
    EXPECT_EQ(f.clients(), 4u);
    EXPECT_TRUE(s.restore());
  }));
  ASSERT_TRUE(shown);
  EXPECT_EQ(f.ui.topic, "OVERVIEW");
  ASSERT_EQ(f.ui.questions.size(), 2u);
  EXPECT_EQ(f.ui.questions[1].rfind("Replace the client data with the backup of 20", 0), 0u) << f.ui.questions[1];
  // The offered default is No, so data is not replaced by merely confirming the question.
  EXPECT_FALSE(f.ui.questionDefaults[1]);
  EXPECT_EQ(f.clients(), 1u);
  ASSERT_FALSE(f.ui.statuses.empty());
  EXPECT_EQ(f.ui.statuses.back().rfind("Restored from " + f.backups + "client data 20", 0), 0u) << f.ui.statuses.back();
  EXPECT_EQ(f.ui.alerts, std::vector<std::string>{});
  // The tables replaced were backed up first: the newest backup holds all four clients.
  auto list = listBackups(f.backups, f.data);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].clients, 4u);
  EXPECT_EQ(list[1].folder, newest);
}

TEST(RestoreScreen, RefusedWhileAnotherDesktopRunsOrWithNoBackup) {
  Fixture f;
  bool shown = false;
  restoreCommand(f.ui, f.env(), [&](RestoreScreen &) { shown = true; });
  EXPECT_FALSE(shown);
  EXPECT_EQ(f.ui.alerts, std::vector<std::string>{"There is no backup of the client data in;" + f.backups});

  takeBackup(f.data, f.backups, 10);
  OtherProcess other([&](const OtherProcess::Holding &holding) {
    ClientFolderLock lock(f.data);
    holding(lock.enter());
  });
  ASSERT_TRUE(other.holds());
  f.ui.alerts.clear();
  restoreCommand(f.ui, f.env(), [&](RestoreScreen &) { shown = true; });
  EXPECT_FALSE(shown);
  EXPECT_EQ(f.ui.alerts, std::vector<std::string>{"Another desktop has the client data open.;Nothing was restored."});

  // It started after the screen was opened: the restore itself is refused.
  other.letGo();
  // Cleared so that the comparison below sees just the alert of this attempt. The reply is Yes, so
  // what stops the restore is the lock and not the user.
  f.ui.alerts.clear();
  f.ui.answers = {true};
  restoreCommand(f.ui, f.env(), [&](RestoreScreen &s) {
    OtherProcess late([&](const OtherProcess::Holding &holding) {
      ClientFolderLock lock(f.data);
      holding(lock.enter());
    });
    // True here means that the screen is finished, not that data was restored: the alert and the
    // empty status list show the refusal.
    EXPECT_TRUE(s.restore());
  });
  EXPECT_EQ(f.ui.alerts, std::vector<std::string>{"Another desktop has the client data open.;Nothing was restored."});
  EXPECT_TRUE(f.ui.statuses.empty());
}

TEST(AutoBackup, AFailureIsSaidOnceAndKeepsTheOlderBackups) {
  Fixture f;
  f.addClient("Ash");
  // Two backups are kept, which the two good runs below fill exactly; the failed third run must
  // not push one out.
  BackupPlace place{f.data, f.backups, 2};
  EXPECT_FALSE(autoBackup(place, f.ui).empty());
  EXPECT_FALSE(autoBackup(place, f.ui).empty());
  EXPECT_EQ(f.ui.workNotices.size(), 2u);
  EXPECT_FALSE(f.ui.workShowing);
  // Between its files the backup says what it does, in a window that is kept painted.
  for (const char *step : {"Writing ap_listm.dbf", "Checking the copy of ap_listm", "Checking the copy of ap_listn"})
    EXPECT_EQ(std::count(f.ui.progressTexts.begin(), f.ui.progressTexts.end(), std::string("Making a backup of the client data;;") + step), 2)
        << step;
  EXPECT_FALSE(f.ui.progressShowing);
  std::filesystem::remove(f.data + "ap_listn.dbf");
  // An empty string is how autoBackup reports failure; the reason reaches the user through the
  // alert.
  EXPECT_EQ(autoBackup(place, f.ui), "");
  ASSERT_EQ(f.ui.alerts.size(), 1u);
  EXPECT_EQ(f.ui.alerts[0], "The backup of the client data could not be made:;The client data folder " + f.data +
                                " holds no ap_listn table;The older backups are kept as they were.");
  EXPECT_EQ(listBackups(f.backups, f.data).size(), 2u);
}

TEST(AutoBackup, OneLargeFileIsCopiedWithItsCountsInAWindowKeptPainted) {
  Fixture f;
  f.addClient("Ash");
  // Blank line items appended to the file itself, the header counting them: a table of about 70 MB
  // made in a moment.
  const std::string lines = f.data + "ap_listm.dbf";
  std::uint32_t count = 0;
  std::int64_t length = 0;
  {
    std::fstream t(lines, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char h[12];
    t.read(reinterpret_cast<char *>(h), sizeof h);
    // Two-byte numbers, low byte first: the header length at offset 8 and the record length at
    // offset 10.
    const std::int64_t header = h[8] | (h[9] << 8), record = h[10] | (h[11] << 8);
    count = std::uint32_t((std::int64_t(70) << 20) / record);
    // Blocks of 4096 records keep the number of writes small. A DBF record starts with its
    // deletion flag, and a blank there marks it as live, so these count as line items.
    const std::string blank(std::size_t(record) * 4096, ' ');
    t.seekp(header);
    for (std::uint32_t n = 0; n < count; n += 4096) t.write(blank.data(), std::streamsize(blank.size()));
    t.put('\x1A');
    length = header + std::int64_t(count) * record;
    // The record count sits at offsets 4 to 7, low byte first: 300000, or 0x000493E0, is stored as
    // E0 93 04 00.
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<unsigned char>(count >> (8 * i));
    t.seekp(0);
    t.write(reinterpret_cast<const char *>(h), sizeof h);
  }
  // The loop writes whole blocks and may overshoot by up to 4095 records; the cut makes the size
  // agree with the header again, with one byte after the last record. The stream is closed by
  // then, so nothing buffered can lengthen the file later.
  std::filesystem::resize_file(lines, std::uintmax_t(length + 1));
  const std::string folder = autoBackup({f.data, f.backups, 2}, f.ui);
  ASSERT_FALSE(folder.empty()) << (f.ui.alerts.empty() ? "" : f.ui.alerts.back());
  EXPECT_EQ(readBackup(folder).lines, count);
  // Counts while the file is copied, every 32 MB, between the steps around it; then the window goes.
  const std::string of = " of " + std::to_string((length + (1 << 19)) >> 20) + " MB";
  const std::vector<std::string> expected = {"Copying ap_listm.dbf: 32" + of, "Copying ap_listm.dbf: 64" + of};
  std::vector<std::string> copying;
  for (const std::string &t : f.ui.progressTexts)
    if (t.find("Copying") != std::string::npos) copying.push_back(t.substr(t.find(";;") + 2));
  EXPECT_EQ(copying, expected);
  EXPECT_EQ(f.ui.progressTexts.back(), "Making a backup of the client data;;Checking the copy of ap_listn");
  // Demands at least one progress entry, the first of them not cancellable; the empty() test keeps
  // front() from being called on an empty list.
  EXPECT_FALSE(f.ui.progressCancellable.empty() || f.ui.progressCancellable.front());
  EXPECT_FALSE(f.ui.progressShowing);
}

TEST(AutoBackup, ThePlaceAndTheNumberKeptComeFromTheSettings) {
  auto placeOf = [](const shell::Globals &g) { return backupPlace(g.g_data2, g.g_home, g.g_backups, g.g_keep); };
  TempDir dir;
  shell::Globals g;
  g.g_home = dir.folder() + "home/";
  g.g_data2 = dir.folder() + "clients/";
  shell::createSettings(g);
  // A fresh Globals with just the home folder set, so whatever else it holds after readSettings
  // came from the table or from defaults.
  shell::Globals read;
  read.g_home = g.g_home;
  shell::readSettings(read);
  BackupPlace place = placeOf(read);
  EXPECT_EQ(place.folder, g.g_home + "backups/");
  EXPECT_EQ(place.keep, 10);
  EXPECT_EQ(place.g_data2, g.g_data2);

  // A table of an older version without the two fields keeps the same defaults.
  std::filesystem::remove(g.g_home + "global.dbf");
  {
    // The table has the data folder as its one field, so the backup folder and the number kept
    // have nothing to be read from.
    auto t = tables::Table::create(g.g_home + "global.dbf", {{"g_data2", 'C', 254}});
    tables::Record r = t->blank();
    r.set("g_data2", "/srv/clients/");
    t->append(r);
  }
  shell::Globals older;
  older.g_home = g.g_home;
  shell::readSettings(older);
  EXPECT_EQ(placeOf(older).folder, g.g_home + "backups/");
  EXPECT_EQ(placeOf(older).keep, 10);

  // Given without a closing slash; the place read back must have one, since file names are
  // appended to it directly.
  g.g_backups = "/srv/backups";
  g.g_keep = 3;
  std::filesystem::remove(g.g_home + "global.dbf");
  shell::createSettings(g);
  shell::Globals set;
  set.g_home = g.g_home;
  shell::readSettings(set);
  EXPECT_EQ(placeOf(set).folder, "/srv/backups/");
  EXPECT_EQ(placeOf(set).keep, 3);
}

} // namespace
} // namespace core::maintenance
