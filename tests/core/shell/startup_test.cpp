/*
 * Runs whole starts of the shell against temporary folders, with scripted views and a fake user
 * interface, and checks the result, what was shown and what was left on disk. A start test builds
 * an Installation, may store settings as an earlier start would have, queues its answers in
 * chooseStates and located, and then calls Shell::start. Stored settings are read back through a
 * fresh Globals and not taken from the running shell, so a value held only in memory does not pass
 * for a saved one. The window size test at the end stands apart and checks arithmetic alone.
 */
#include "core/clients/client_tables.h"
#include "core/shell/settings.h"
#include "core/shell/startup.h"
#include "core/shell/window_rules.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using core::shell::Shell;
using core::shell::StartResult;
using shell_testing::FakeViews;
using shell_testing::Installation;
using testing_support::FakeUi;

// Only g_home is filled in before the read, so any other value that is set comes from the settings
// stored in that folder.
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

TEST(Startup, FirstStartCreatesTheSettingsAndClientTablesAndTheNextStartOffersTheLastState) {
  Installation inst;
  {
    // The block destroys the first Shell before the second one starts on the same home folder.
    FakeUi ui;
    FakeViews views;
    views.chooseStates = {"Georgia"};
    Shell shell(ui, inst.paths());
    ASSERT_EQ(shell.start(views), StartResult::running);
    EXPECT_EQ(views.shown, (std::vector<std::string>{"panel", "VX_CAT", "VX_RSO", "menu"}));
    // Nothing was stored before the first start, so the initial choice is empty; the second start
    // below is offered "Georgia" from the settings.
    EXPECT_EQ(views.offered, std::vector<std::string>{""});
    EXPECT_EQ(ui.statuses.back(), "Click on File, Options or Help");
    EXPECT_TRUE(ui.alerts.empty());
    EXPECT_EQ(ui.topic, "OVERVIEW"); // the state selection gave its topic back
    for (const char *table : {"client", "ap_listc", "ap_listn", "ap_lists", "ap_listm"})
      EXPECT_TRUE(fs::exists(inst.clients + table + ".dbf")) << table;
    EXPECT_TRUE(shell.globals().region.open);
    // Called by hand so that the closed region and the released catalog can be checked while the
    // Shell object still exists.
    shell.shutdown();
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

TEST(Startup, MissingCatalogAndNoFileChosenEndsWithTheNotice) {
  Installation inst;
  writeSettings(inst.home, inst.root.folder() + "nowhere/", inst.clients);
  // The client folder does exist and no file is queued in ui.located, so the unanswered prompt for
  // the catalog is what ends this start.
  fs::create_directories(inst.clients);
  FakeUi ui;
  FakeViews views;
  Shell shell(ui, inst.paths());
  EXPECT_EQ(shell.start(views), StartResult::fileNotLocated);
  EXPECT_EQ(ui.locatePrompts, std::vector<std::string>{"Find the Botnical.dbf"});
  EXPECT_EQ(ui.notices, std::vector<std::string>{"FILE COULD NOT BE LOCATED"});
  EXPECT_EQ(ui.noticeSeconds, std::vector<int>{0});
  // Files are located before the first panel is painted, so a start that fails here shows no view
  // at all.
  EXPECT_TRUE(views.shown.empty());
  EXPECT_EQ(storedSettings(inst.home).g_data1, inst.root.folder() + "nowhere/");
}

TEST(Startup, LocatedFilesGiveTheFoldersTheyAreIn) {
  Installation inst;
  // A folder without its trailing "/" finds nothing; the client table is missing too.
  writeSettings(inst.home, inst.root.folder() + "catalog", inst.root.folder() + "old clients/");
  // The blank and the extra level make sure the folder is taken as everything up to the last "/"
  // of the chosen file.
  const std::string catalog = inst.root.folder() + "botnical files/2008/";
  shell_testing::writeCatalog(catalog);
  core::clients::createClientTables(inst.clients);

  FakeUi ui;
  // Answers are used in the order of the prompts, the catalog first and the client table second.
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

TEST(Startup, AChosenFileThatIsNotTheBotanicalTableEndsWithBotanicalFileMissing) {
  Installation inst;
  writeSettings(inst.home, inst.root.folder() + "nowhere/", inst.clients);
  core::clients::createClientTables(inst.clients);
  FakeUi ui;
  // The chosen file exists but is a different table, so locating succeeds and the start fails
  // later, with another result than fileNotLocated.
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
  ASSERT_FALSE(first.IsAppRun("AP 2008"));
  FakeUi ui;
  FakeViews views;
  views.chooseStates = {"Florida"};
  Shell second(ui, inst.paths());
  EXPECT_EQ(second.start(views), StartResult::alreadyRunning);
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"You already have this program open!;Closing this instance."});
  EXPECT_EQ(second.globals().catalog, nullptr);
  // The refused start must not release or take over the lock that the first instance holds.
  EXPECT_TRUE(first.held());
  EXPECT_TRUE(first.IsAppRun("AP2008")); // the owner itself counts as running
}

TEST(Startup, AnInstanceThatWasKilledLeavesNoLockBehind) {
  Installation inst;
  fs::create_directories(inst.home);
  // The child has to be a real process: SIGKILL runs no destructors, so InstanceLock gets no
  // chance to clean up after itself.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    core::shell::InstanceLock lock(inst.home);
    // Leaving with _exit makes WIFSIGNALED false in the parent, so a lock that was not obtained
    // fails the test, and the child never runs on into the rest of the test program.
    if (lock.IsAppRun("AP2008")) ::_exit(1);
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The file itself stays behind, so a start must not take its mere existence for a running
  // instance.
  EXPECT_TRUE(fs::exists(inst.home + "AP2008.lock"));

  FakeUi ui;
  FakeViews views;
  views.chooseStates = {"Florida"};
  Shell shell(ui, inst.paths());
  EXPECT_EQ(shell.start(views), StartResult::running);
}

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

TEST(Startup, ChangeStateLeftWithoutAStateKeepsTheRegion) {
  Installation inst;
  FakeUi ui;
  FakeViews views;
  // The first answer serves the start and the other two serve the two changeState commands.
  views.chooseStates = {"Florida", "", "Oregon"};
  Shell shell(ui, inst.paths());
  ASSERT_EQ(shell.start(views), StartResult::running);
  shell.menu().choose(core::shell::Command::changeState);
  EXPECT_EQ(shell.globals().g_state, "Florida");
  shell.menu().choose(core::shell::Command::changeState);
  EXPECT_EQ(shell.globals().g_rso, "R2");
  // The third selection still offers "Florida", because the empty answer before it did not replace
  // the current state.
  EXPECT_EQ(views.offered, (std::vector<std::string>{"", "Florida", "Florida"}));
}

TEST(MainWindowSize, ShortScreensStillGiveAtLeast421Pixels) {
  struct Case {
    int maxW, maxH, minH, h;
  };
  // Above 480 pixels the height is the screen's less 4 and the minimum is 421: 1000 gives 996 and
  // 481 gives 477. At 480 both are 480, and at 400 both are raised to 421, more than the screen
  // has. The cases 481 and 480 sit on either side of the switch.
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
