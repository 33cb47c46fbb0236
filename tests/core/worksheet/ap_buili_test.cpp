// Opening the worksheet over the sample catalog: the claim chosen, locked, loaded and shown as the
// screen on top; refused while another desktop has it open; an older folder without plant tables.
#include "core/app/globals.h"
#include "core/worksheet/ap_buili.h"

#include "core/store/client_tables.h"
#include "core/worksheet/claim_lock.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using core::worksheet::BuilScreen;

// A claim ready to be opened: client 1, list 1, with its header and one plant, stored in client
// tables in a temporary folder. The showModal handler put into host captures this, so an Opening
// must stay where it was built; a copy would go on reporting to the old object.
struct Opening {
  testing_support::TempDir dir;
  testing_support::FakeUi ui;
  core::shell::Globals g;
  core::shell::ScreenStack screens;
  core::worksheet::WorksheetHost host;
  bool shown = false;
  std::string topicShown;
  bool onTop = false;

  Opening() {
    g.catalog = std::make_unique<core::catalog::Catalog>(APPRAISAL_BINARY_DIR "/catalog/");
    g.g_rso = "VL";
    g.g_state = "Florida";
    g.g_data2 = dir.folder();
    // The tables have to exist before ClientData opens them for the two rows below.
    core::store::createClientTables(g.g_data2);
    core::store::ClientData data(g.g_data2);
    tables::Record h = data.ap_listc->blank();
    h.setNum("client_id", 1), h.setNum("list_no", 1), h.setNum("coninstype", 3);
    data.ap_listc->append(h);
    tables::Record p = data.ap_listn->blank();
    p.setNum("client_id", 1), p.setNum("list_no", 1), p.setNum("serial", 10010);
    data.ap_listn->append(p);
    host.pickClaim = [](core::store::ClientTables &) {
      core::clients::ClisResult r;
      // The same client and list numbers as the two rows appended above, and the pair the tests
      // lock.
      r.claim = {1, 1};
      r.selected = true;
      return r;
    };
    host.showModal = [this](BuilScreen &screen) {
      shown = true;
      // Topic and stack are noted while the screen is up, because both have changed again by the
      // time run() returns.
      topicShown = ui.topic;
      onTop = screens.onTop(core::shell::AP_BUIL);
      EXPECT_EQ(screen.rows().size(), 1u);
      ui.answers = {true, false};
      screens.top()->escape(); // File, Exit: the screen's Exit
      EXPECT_TRUE(screen.closed());
    };
  }
  void run() { core::worksheet::ap_buili(g, *g.catalog, ui, screens, host); }
};

TEST(WorksheetOpening, TheChosenClaimIsShownOnTopUnderItsHelpTopic) {
  Opening o;
  o.run();
  EXPECT_TRUE(o.shown);
  EXPECT_TRUE(o.onTop);
  EXPECT_EQ(o.topicShown, "Plant Name Screen");
  EXPECT_EQ(o.ui.topic, "OVERVIEW");
  EXPECT_TRUE(o.screens.empty());
  EXPECT_EQ(o.ui.statuses.back(), "Click on File, Options or Help");
  EXPECT_TRUE(o.ui.alerts.empty());
  // Free again once the worksheet is closed.
  EXPECT_TRUE(core::worksheet::ClaimLock(o.g.g_data2, 1, 1).held());
}

TEST(WorksheetOpening, NoClaimChosenOpensNothing) {
  Opening o;
  o.host.pickClaim = [](core::store::ClientTables &) { return core::clients::ClisResult{}; };
  o.run();
  EXPECT_FALSE(o.shown);
  EXPECT_TRUE(o.ui.alerts.empty());
}

TEST(WorksheetOpening, AClaimOpenOnAnotherDesktopIsRefused) {
  Opening o;
  int up[2], down[2];
  ASSERT_EQ(::pipe(up), 0);
  ASSERT_EQ(::pipe(down), 0);
  const pid_t pid = ::fork();
  // The other desktop is a child process. It reports 'L' once it holds the lock, then blocks on
  // down so that the lock stays taken until the parent has tried to open the claim. Leaving
  // through _exit skips destructors, so the child's copy of the fixture is not torn down while the
  // parent still uses the folder.
  if (pid == 0) {
    core::worksheet::ClaimLock lock(o.g.g_data2, 1, 1);
    char c = lock.held() ? 'L' : 'X';
    (void)!::write(up[1], &c, 1);
    (void)!::read(down[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(up[0], &c, 1), 1);
  ASSERT_EQ(c, 'L');
  o.run();
  (void)!::write(down[1], "g", 1);
  ::waitpid(pid, nullptr, 0);
  EXPECT_FALSE(o.shown);
  EXPECT_EQ(o.ui.alerts, std::vector<std::string>{core::worksheet::ClaimLock::kInUse});
  EXPECT_TRUE(o.screens.empty());
}

TEST(WorksheetOpening, AnOlderFolderWithoutPlantTablesGetsThemEmpty) {
  Opening o;
  // The fixture's only plant was in ap_listn, so it goes with the file and the worksheet opens
  // with no rows.
  for (const char *name : {"ap_listn", "ap_lists", "ap_listm"}) std::filesystem::remove(o.dir.file(std::string(name) + ".dbf"));
  o.host.showModal = [&o](BuilScreen &screen) {
    o.shown = true;
    EXPECT_TRUE(screen.rows().empty());
  };
  o.run();
  EXPECT_TRUE(o.shown);
  EXPECT_TRUE(o.ui.alerts.empty());
  EXPECT_TRUE(std::filesystem::exists(o.dir.file("ap_listm.dbf")));
}

} // namespace
