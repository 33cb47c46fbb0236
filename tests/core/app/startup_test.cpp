/*
 * Runs the whole program start against a temporary installation, with fake views that answer the
 * state choice and a fake user interface that records prompts, notices and alerts. The first group
 * covers ordinary starts, the instance lock, the change of state and the window size. The second
 * damages files or blocks folders beforehand and checks the start result, the wording of the
 * alert, and what is left on disk. Most tests prepare the files, then make the Shell, then call
 * start, because start is what reads them.
 */
#include "core/store/client_tables.h"
#include "core/app/settings.h"
#include "core/app/startup.h"
#include "core/shell/window_rules.h"
#include "core/shell/shell_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using core::shell::Shell;
using core::shell::StartResult;
using shell_testing::FakeViews;
using shell_testing::Installation;
using testing_support::FakeUi;

// Reads the settings independently of any Shell, so a test sees what was saved and not what the
// running program holds.
core::shell::Globals storedSettings(const std::string &home) {
  core::shell::Globals s;
  s.g_home = home;
  core::shell::readSettings(s);
  return s;
}

// Settings as a user's earlier start left them.
void writeSettings(const std::string &home, const std::string &catalog, const std::string &clients) {
  core::shell::Globals g;
  g.g_home = home;
  g.g_data1 = catalog;
  g.g_data2 = clients;
  core::shell::createSettings(g);
}

// Two starts share one installation. The inner block destroys the first Shell before the second
// one starts, since a lock still held would end the second start. The offered state goes from
// empty on the first start to Georgia on the next, which shows that the choice was saved.
TEST(Startup, FirstStartCreatesTheSettingsAndClientTablesAndTheNextStartOffersTheLastState) {
  Installation inst;
  {
    FakeUi ui;
    FakeViews views;
    views.chooseStates = {"Georgia"};
    Shell shell(ui, inst.paths());
    ASSERT_EQ(shell.start(views), StartResult::running);
    EXPECT_EQ(views.shown, (std::vector<std::string>{"panel", "VX_CAT", "VX_RSO", "menu"}));
    EXPECT_EQ(views.offered, std::vector<std::string>{""});
    EXPECT_EQ(ui.statuses.back(), "Click on File, Options or Help");
    EXPECT_TRUE(ui.alerts.empty());
    EXPECT_EQ(ui.topic, "OVERVIEW"); // the state selection gave its topic back
    for (const char *table : {"client", "ap_listc", "ap_listn", "ap_lists", "ap_listm"})
      EXPECT_TRUE(fs::exists(inst.clients + table + ".dbf")) << table;
    EXPECT_TRUE(shell.globals().region.open);
    shell.shutdown();
    // Shutdown closes the region and lets go of the catalog while the Shell object itself still
    // lives.
    EXPECT_FALSE(shell.globals().region.open);
    EXPECT_EQ(shell.globals().catalog, nullptr);
  }
  core::shell::Globals s = storedSettings(inst.home);
  EXPECT_EQ(s.g_data1, inst.catalog);
  EXPECT_EQ(s.g_data2, inst.clients);
  EXPECT_EQ(s.g_state, "Georgia");

  FakeUi ui;
  FakeViews views;
  views.chooseStates = {"Georgia"};
  Shell again(ui, inst.paths());
  ASSERT_EQ(again.start(views), StartResult::running); // the first instance's lock is gone
  EXPECT_EQ(views.offered, std::vector<std::string>{"Georgia"});
}

// The settings name a folder that does not exist and the fake offers no file instead. The start
// ends at the catalog, so there is no second prompt for the client table, no view is shown, and
// the saved folder stays as it was.
TEST(Startup, MissingCatalogAndNoFileChosenEndsWithTheNotice) {
  Installation inst;
  writeSettings(inst.home, inst.root.folder() + "nowhere/", inst.clients);
  fs::create_directories(inst.clients);
  FakeUi ui;
  FakeViews views;
  Shell shell(ui, inst.paths());
  EXPECT_EQ(shell.start(views), StartResult::fileNotLocated);
  EXPECT_EQ(ui.locatePrompts, std::vector<std::string>{"Find the Botnical.dbf"});
  EXPECT_EQ(ui.notices, std::vector<std::string>{"FILE COULD NOT BE LOCATED"});
  EXPECT_EQ(ui.noticeSeconds, std::vector<int>{0});
  EXPECT_TRUE(views.shown.empty());
  EXPECT_EQ(storedSettings(inst.home).g_data1, inst.root.folder() + "nowhere/");
}

// Both saved folders fail, so the user is asked twice, for the catalog first. The folder is the
// chosen path without its file name but with the trailing slash, and it is saved for the next
// start.
TEST(Startup, LocatedFilesGiveTheFoldersTheyAreIn) {
  Installation inst;
  // A folder without its trailing "/" finds nothing; the client table is missing too.
  writeSettings(inst.home, inst.root.folder() + "catalog", inst.root.folder() + "old clients/");
  const std::string catalog = inst.root.folder() + "botnical files/2008/";
  shell_testing::writeCatalog(catalog);
  core::store::createClientTables(inst.clients);

  FakeUi ui;
  ui.located = {catalog + "Botnical.dbf", inst.clients + "client.dbf"};
  FakeViews views;
  views.chooseStates = {"Florida"};
  Shell shell(ui, inst.paths());
  ASSERT_EQ(shell.start(views), StartResult::running);
  EXPECT_EQ(ui.locatePrompts, (std::vector<std::string>{"Find the Botnical.dbf", "Find the Client.dbf"}));
  EXPECT_EQ(shell.globals().g_data1, catalog);
  core::shell::Globals s = storedSettings(inst.home);
  EXPECT_EQ(s.g_data1, catalog);
  EXPECT_EQ(s.g_data2, inst.clients);
}

// The chosen file exists, but its folder holds client tables and no botanical one. That gives a
// result of its own, different from the one for choosing no file.
TEST(Startup, AChosenFileThatIsNotTheBotanicalTableEndsWithBotanicalFileMissing) {
  Installation inst;
  writeSettings(inst.home, inst.root.folder() + "nowhere/", inst.clients);
  core::store::createClientTables(inst.clients);
  FakeUi ui;
  ui.located = {inst.clients + "ap_listc.dbf"};
  FakeViews views;
  Shell shell(ui, inst.paths());
  EXPECT_EQ(shell.start(views), StartResult::botanicalMissing);
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"Botanical file missing"});
  EXPECT_EQ(shell.globals().catalog, nullptr);
}

TEST(Startup, ASecondInstanceEndsAndLeavesTheFirstAlone) {
  Installation inst;
  core::shell::InstanceLock first(inst.home);
  // IsAppRun both asks and takes: false means that nobody held the lock and this object holds it
  // now. The name with a space and the one without it lead to the same lock.
  ASSERT_FALSE(first.IsAppRun("AP 2008"));
  FakeUi ui;
  FakeViews views;
  views.chooseStates = {"Florida"};
  Shell second(ui, inst.paths());
  EXPECT_EQ(second.start(views), StartResult::alreadyRunning);
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"You already have this program open!;Closing this instance."});
  EXPECT_EQ(second.globals().catalog, nullptr);
  // The refused start must not release or take over a lock that belongs to somebody else.
  EXPECT_TRUE(first.held());
  EXPECT_TRUE(first.IsAppRun("AP2008")); // the owner itself counts as running
}

// The lock has to depend on the living process and not on the lock file. The file is still there
// after the kill, and the start must succeed all the same.
TEST(Startup, AnInstanceThatWasKilledLeavesNoLockBehind) {
  Installation inst;
  fs::create_directories(inst.home);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    core::shell::InstanceLock lock(inst.home);
    // Leaving through _exit skips the destructors and exit handlers copied from the parent, which
    // would otherwise clean up things the parent still uses. A normal exit here also makes the
    // WIFSIGNALED check below fail.
    if (lock.IsAppRun("AP2008")) ::_exit(1);
    ::raise(SIGKILL);
  }
  int status = 0;
  // Waiting makes sure that the child is really gone, and its lock with it, before the Shell
  // starts.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(fs::exists(inst.home + "AP2008.lock"));

  FakeUi ui;
  FakeViews views;
  views.chooseStates = {"Florida"};
  Shell shell(ui, inst.paths());
  EXPECT_EQ(shell.start(views), StartResult::running);
}

// An empty answer means that the choice was left. The views stop at VX_RSO without reaching the
// menu, and neither an alert nor a notice is given.
TEST(Startup, LeavingTheFirstStateChoiceEndsSilentlyWithoutWritingTheSettings) {
  Installation inst;
  FakeUi ui;
  FakeViews views;
  views.chooseStates = {""};
  Shell shell(ui, inst.paths());
  EXPECT_EQ(shell.start(views), StartResult::noState);
  EXPECT_TRUE(ui.alerts.empty());
  EXPECT_TRUE(ui.notices.empty());
  EXPECT_EQ(views.shown, (std::vector<std::string>{"panel", "VX_CAT", "VX_RSO"}));
  EXPECT_EQ(storedSettings(inst.home).g_state, "");
  EXPECT_EQ(shell.globals().catalog, nullptr);
}

// The three answers serve the start and the two changes. Florida is offered both times, because
// leaving the first change without a state altered nothing; only Oregon then moves the office to
// R2.
TEST(Startup, ChangeStateLeftWithoutAStateKeepsTheRegion) {
  Installation inst;
  FakeUi ui;
  FakeViews views;
  views.chooseStates = {"Florida", "", "Oregon"};
  Shell shell(ui, inst.paths());
  ASSERT_EQ(shell.start(views), StartResult::running);
  shell.menu().choose(core::shell::Command::changeState);
  EXPECT_EQ(shell.globals().g_state, "Florida");
  shell.menu().choose(core::shell::Command::changeState);
  EXPECT_EQ(shell.globals().g_rso, "R2");
  EXPECT_EQ(views.offered, (std::vector<std::string>{"", "Florida", "Florida"}));
}

// The rows sit on both sides of the boundary. A height of 481 gives a window of 477 with a minimum
// of 421, while 480 gives 480 for both. At 400 both are raised to 421, which is more than the
// screen has. The width is always the full width.
TEST(MainWindowSize, ShortScreensStillGiveAtLeast421Pixels) {
  struct Case {
    int maxW, maxH, minH, h;
  };
  for (const Case c : {Case{1280, 1000, 421, 996}, Case{800, 481, 421, 477}, Case{800, 480, 480, 480},
                       Case{640, 400, 421, 421}}) {
    auto s = core::shell::mainWindowSize(c.maxW, c.maxH);
    EXPECT_EQ(s.minWidth, c.maxW);
    EXPECT_EQ(s.width, c.maxW);
    EXPECT_EQ(s.minHeight, c.minH) << c.maxH;
    EXPECT_EQ(s.height, c.h) << c.maxH;
  }
}

} // namespace

namespace start_failures {

// The bytes of a table file, patched in place.
void patch(const std::string &path, std::size_t at, const std::string &bytes) {
  // Opening for reading as well as writing keeps the rest of the file; writing alone would empty
  // it first.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(std::streamoff(at));
  f.write(bytes.data(), std::streamsize(bytes.size()));
}
// Reads four bytes, lowest first: 10 01 00 00 in hexadecimal gives 16 + 256 = 272. The buffer
// starts as zeros, so bytes past the end of the file count as zero. The top byte is widened to
// unsigned before the shift, so that it cannot run into the sign of an int.
std::uint32_t u32At(const std::string &path, std::size_t at) {
  std::ifstream f(path, std::ios::binary);
  unsigned char b[4] = {};
  f.seekg(std::streamoff(at));
  f.read(reinterpret_cast<char *>(b), 4);
  return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
}
// A dBASE header keeps its own length in the two bytes at offset 8. The mask drops the next two,
// which hold the record length.
std::size_t headerLength(const std::string &path) {
  return u32At(path, 8) & 0xFFFF;
}

// Whatever the damage, the start must end with one alert that names the file, its folder and the
// remedy, and must keep neither the catalog nor the lock.
TEST(StartupFailures, ADamagedCatalogIsRefusedNamingTheFileItsFolderAndTheDamage) {
  struct Case {
    const char *what;
    const char *file;
    std::function<void(const std::string &path)> damage;
  };
  // Each case changes one file of a fresh installation. The price factor is hit one byte past the
  // header because a record begins with its deletion flag. The table cut short keeps just five
  // bytes after its header.
  const std::vector<Case> cases = {
      {"a halved record count", "vx_nstat.dbf",
       [](const std::string &p) {
         // The record count is the four bytes at offset 4 of the header.
         std::uint32_t n = u32At(p, 4);
         std::string half(4, '\0');
         // Written back lowest byte first, as u32At reads it. A count of 9 would become 4, so the
         // header no longer agrees with the records in the file.
         for (int i = 0; i < 4; ++i) half[std::size_t(i)] = char((n / 2) >> (8 * i));
         patch(p, 4, half);
       }},
      {"garbage in a price factor", "vx_pricf.dbf", [](const std::string &p) { patch(p, headerLength(p) + 1, "AB#"); }},
      {"a table cut short", "common.dbf", [](const std::string &p) { fs::resize_file(p, headerLength(p) + 5); }},
      {"a missing state table", "vx_nstat.dbf", [](const std::string &p) { fs::remove(p); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    c.damage(inst.catalog + c.file);
    FakeUi ui;
    FakeViews views;
    views.chooseStates = {"Florida"};
    Shell shell(ui, inst.paths());
    EXPECT_EQ(shell.start(views), StartResult::catalogDamaged);
    ASSERT_EQ(ui.alerts.size(), 1u);
    const std::string &said = ui.alerts[0];
    // The space after the name makes the match end with the extension, so a longer file name would
    // not pass.
    EXPECT_NE(said.find(std::string(c.file) + " "), std::string::npos) << said;
    EXPECT_NE(said.find("folder " + inst.catalog), std::string::npos) << said;
    EXPECT_NE(said.find("Install the plant catalog again"), std::string::npos) << said;
    EXPECT_EQ(shell.globals().catalog, nullptr);
    // Taking the lock from outside is the test for its release: false means that it was free.
    core::shell::InstanceLock lock(inst.home);
    EXPECT_FALSE(lock.IsAppRun(Shell::kAppId)); // the refused start gave up its lock
  }
}

// The user is asked once in both cases. On yes the damaged table is renamed aside and a new one
// made; on no the start ends with the file untouched and nothing shown.
TEST(StartupFailures, ADamagedSettingsTableIsSetAsideAndMadeAgainOnlyOnTheUsersWord) {
  struct Case {
    const char *what;
    bool agree;
    std::function<void(const std::string &)> damage;
  };
  // The first damage removes the last seven bytes of the file. The second overwrites six bytes
  // from offset 8, which include the header and record lengths.
  const std::vector<Case> cases = {
      {"cut short, set aside", true, [](const std::string &p) { fs::resize_file(p, fs::file_size(p) - 7); }},
      {"garbage header, kept", false, [](const std::string &p) { patch(p, 8, std::string(6, '\xFF')); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const bool agree = c.agree;
    Installation inst;
    writeSettings(inst.home, inst.catalog, inst.clients);
    core::store::createClientTables(inst.clients);
    const std::string settings = inst.home + "global.dbf";
    c.damage(settings);
    // Measured after the damage, so that the size can show below that the very same file was set
    // aside or left in place.
    const auto damaged = fs::file_size(settings);

    FakeUi ui;
    ui.answers = {agree};
    FakeViews views;
    views.chooseStates = {"Florida"};
    Shell shell(ui, inst.paths());
    StartResult r = shell.start(views);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("The settings table " + settings + " is damaged"), std::string::npos) << ui.questions[0];
    if (agree) {
      EXPECT_EQ(r, StartResult::running);
      EXPECT_EQ(fs::file_size(settings + ".damaged"), damaged); // kept for the user
      EXPECT_EQ(storedSettings(inst.home).g_state, "Florida");
      EXPECT_TRUE(ui.alerts.empty());
    } else {
      EXPECT_EQ(r, StartResult::settingsDamaged);
      EXPECT_EQ(fs::file_size(settings), damaged);
      EXPECT_FALSE(fs::exists(settings + ".damaged"));
      ASSERT_EQ(ui.alerts.size(), 1u);
      EXPECT_NE(ui.alerts[0].find(settings), std::string::npos);
      EXPECT_TRUE(views.shown.empty());
    }
  }
}

// Only two of the fields exist here, and no state is among them. The start must accept the table
// without a question and without setting it aside.
TEST(StartupFailures, ASettingsTableOfAnOlderVersionWithFewerFieldsIsNoDamage) {
  Installation inst;
  core::store::createClientTables(inst.clients);
  fs::create_directories(inst.home);
  {
    // The inner block lets go of the table before the Shell opens the same file.
    auto t = tables::Table::create(inst.home + "global.dbf", {{"g_data1", 'C', 254}, {"g_data2", 'C', 254}});
    tables::Record r = t->blank();
    r.set("g_data1", inst.catalog);
    r.set("g_data2", inst.clients);
    t->append(r);
  }
  FakeUi ui;
  FakeViews views;
  views.chooseStates = {"Florida"};
  Shell shell(ui, inst.paths());
  EXPECT_EQ(shell.start(views), StartResult::running);
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_FALSE(fs::exists(inst.home + "global.dbf.damaged"));
}

// A plain file stands where a parent folder would have to be, so creating the folder fails
// whatever rights the user running the test has.
TEST(StartupFailures, AFolderThatCannotBeMadeIsNamedWithWhatToDo) {
  struct Case {
    const char *what;
    bool homeBlocked; // else the client data folder of a first start
  };
  for (const Case &c : {Case{"program folder", true}, Case{"client data folder", false}}) {
    SCOPED_TRACE(c.what);
    Installation inst;
    // The output stream below creates a file but not its folder, so the folder has to be there
    // first.
    fs::create_directories(inst.root.folder());
    { std::ofstream(inst.root.folder() + "plain file") << "x"; }
    core::shell::StartPaths paths = inst.paths();
    (c.homeBlocked ? paths.home : paths.clientData) = inst.root.folder() + "plain file/below/";
    FakeUi ui;
    FakeViews views;
    Shell shell(ui, paths);
    EXPECT_EQ(shell.start(views), StartResult::cannotStart);
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_NE(ui.alerts[0].find(inst.root.folder() + "plain file/below/"), std::string::npos) << ui.alerts[0];
    EXPECT_NE(ui.alerts[0].find("start the program again"), std::string::npos) << ui.alerts[0];
    EXPECT_TRUE(views.shown.empty());
  }
}

TEST(StartupFailures, TheProgramFolderAndItsFilesAreTheUsersAloneAndTheClientFolderTheGroups) {
  // With a fixed mask of 022 the usual result would be 755 for folders and 644 for files. The
  // modes expected below can therefore come only from the program setting them itself. The mask
  // belongs to the whole process, so it is put back at the end.
  const mode_t saved = ::umask(022);
  Installation inst;
  FakeUi ui;
  FakeViews views;
  views.chooseStates = {"Florida"};
  {
    Shell shell(ui, inst.paths());
    ASSERT_EQ(shell.start(views), StartResult::running);
    // The mask leaves only the nine read, write and execute bits, so a set-group-id bit on a
    // folder does not disturb the comparison.
    auto mode = [](const std::string &p) { return fs::status(p).permissions() & fs::perms::all; };
    using fs::perms;
    EXPECT_EQ(mode(inst.home), perms::owner_all);
    EXPECT_EQ(mode(inst.home + "global.dbf"), perms::owner_read | perms::owner_write);
    EXPECT_EQ(mode(inst.home + "AP2008.lock"), perms::owner_read | perms::owner_write);
    EXPECT_EQ(mode(inst.clients), perms::owner_all | perms::group_all);
  }
  // A program folder an older version left open to all is closed at the next start.
  fs::permissions(inst.home, fs::perms::all);
  // The file is opened to others as well, since closing the folder alone would not correct the
  // file's own mode.
  fs::permissions(inst.home + "global.dbf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  views.chooseStates = {"Florida"};
  Shell again(ui, inst.paths());
  ASSERT_EQ(again.start(views), StartResult::running);
  EXPECT_EQ(fs::status(inst.home).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(inst.home + "global.dbf").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ::umask(saved);
}

} // namespace start_failures
