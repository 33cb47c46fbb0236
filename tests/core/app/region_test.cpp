/*
 * Checks rso_scope, which makes a state current together with the plant tables and keywords of its
 * office. Choosing the same state again does nothing, another state of the same office only gives
 * a notice and is saved, and another office rebuilds the tables. The tests compare the globals in
 * memory, the messages given to the fake user interface, and the settings read back from disk.
 */
#include "core/app/region.h"
#include "core/app/settings.h"
#include "core/shell/shell_fixture.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using core::shell::Globals;
using core::shell::RegionTable;

struct Region : ::testing::Test {
  shell_testing::Installation inst;
  testing_support::FakeUi ui;
  Globals g;

  // The settings table has to exist before the first rso_scope, which saves the chosen state into
  // it; without the table that save throws.
  void SetUp() override {
    g.g_home = g.g_temp = inst.home;
    g.g_data1 = inst.catalog;
    g.catalog = std::make_unique<core::catalog::Catalog>(inst.catalog);
    core::shell::createSettings(g);
  }
  // Reads into fresh globals, so only what really reached the disk can show up.
  Globals stored() {
    Globals s;
    s.g_home = inst.home;
    core::shell::readSettings(s);
    return s;
  }
  // An order is a list of row numbers sorted by one key, and row() turns each number into its
  // record.
  static std::vector<std::string> names(const RegionTable &t, const char *order) {
    std::vector<std::string> out;
    for (auto row : t.order(order)) out.emplace_back(t.row(row).name);
    return out;
  }
  // Forgets the messages of a first choice, so that a test sees only those of the second. The
  // notice durations are not cleared, which works because a first choice gives no timed notice.
  void clearMessages() {
    ui.notices.clear();
    ui.workNotices.clear();
  }
};

TEST_F(Region, FirstStateBuildsTheTablesAndRecordsTheState) {
  core::shell::rso_scope(g, ui, "FL");
  EXPECT_EQ(ui.workNotices, (std::vector<std::string>{"Selecting botanical plant names for Florida",
                                                      "Selecting common plant names for Florida",
                                                      "Selecting keywords for Florida"}));
  EXPECT_FALSE(ui.workShowing);
  EXPECT_TRUE(ui.notices.empty());
  EXPECT_EQ(g.g_rso, "R1");
  EXPECT_EQ(g.g_state, "Florida");
  EXPECT_EQ(g.g_state_ab, "FL");
  EXPECT_EQ(g.g_state_no, "12");
  Globals s = stored();
  // Joining the four fields checks them all in one comparison.
  EXPECT_EQ(s.g_rso + s.g_state + s.g_state_ab + s.g_state_no, "R1FloridaFL12");

  // Every name of every kind of the office's plants, in the order of the name in capitals.
  const RegionTable &bot = g.region.rso_bot;
  // A plain byte order would put the lower-case abelia last, after the capitals; the key in
  // capitals puts it first.
  EXPECT_EQ(names(bot, "name"), (std::vector<std::string>{"abelia grandiflora", "Acer rubrum", "Acer rubrum 'Red Sunset'",
                                                          "Ilex crenata", "Ilex crenata nana", "Juniperus invalida"}));
  EXPECT_EQ(bot.row(0).name, "abelia grandiflora");
  EXPECT_EQ(bot.row(bot.order("type")[0]).type, 'B');
  EXPECT_EQ(bot.row(bot.order("serial").back()).serial, 4);
  // Keys are padded to the full 60 characters, so a comparison with the bare name would fail.
  EXPECT_EQ(bot.key("name", bot.order("name")[0]), tables::text::pad("ABELIA GRANDIFLORA", 60));
}

// The marker is written only to disk, while g still says Florida. Had the second call saved
// anything, it would have replaced the marker with Florida.
TEST_F(Region, SameStateAgainShowsAndWritesNothing) {
  core::shell::rso_scope(g, ui, "FL");
  clearMessages();
  Globals marked = stored();
  marked.g_state = "Marker";
  core::shell::saveRegion(marked);

  core::shell::rso_scope(g, ui, "FL");
  EXPECT_TRUE(ui.notices.empty());
  EXPECT_TRUE(ui.workNotices.empty());
  EXPECT_EQ(stored().g_state, "Marker");
}

// Florida and Georgia share an office, so the row count stays and no work notice appears, yet the
// new state must still be saved.
TEST_F(Region, AnotherStateOfTheSameOfficeKeepsTheTables) {
  core::shell::rso_scope(g, ui, "FL");
  clearMessages();
  const RegionTable *before = &g.region.rso_bot;
  const std::size_t rows = g.region.rso_bot.size();

  core::shell::rso_scope(g, ui, "GA");
  EXPECT_EQ(ui.notices, std::vector<std::string>{"Changing to Georgia"});
  EXPECT_EQ(ui.noticeSeconds, std::vector<int>{2});
  EXPECT_TRUE(ui.workNotices.empty());
  EXPECT_EQ(&g.region.rso_bot, before);
  EXPECT_EQ(g.region.rso_bot.size(), rows);
  EXPECT_EQ(stored().g_state, "Georgia");
  EXPECT_EQ(stored().g_state_no, "13");
}

// The three work notices show a full rebuild, as on a first choice. The keyword list starts with
// an empty entry for either office.
TEST_F(Region, AnotherOfficeRebuildsTablesAndKeywords) {
  core::shell::rso_scope(g, ui, "FL");
  EXPECT_EQ(g.gakeyword, (std::vector<std::string>{"", "Flowering", "Hedge", "Shade"}));
  clearMessages();

  core::shell::rso_scope(g, ui, "OR");
  EXPECT_EQ(ui.workNotices.size(), 3u);
  EXPECT_TRUE(ui.notices.empty());
  EXPECT_EQ(names(g.region.rso_bot, "name"),
            (std::vector<std::string>{"Acer rubrum", "Acer rubrum 'Red Sunset'", "Thuja plicata"}));
  EXPECT_EQ(g.gakeyword, (std::vector<std::string>{"", "Conifer", "Shade"}));
  EXPECT_EQ(stored().g_rso, "R2");
}

TEST_F(Region, PlaceholderCommonNamesStayOutOfNameonly) {
  core::shell::rso_scope(g, ui, "FL");
  const RegionTable &com = g.region.rso_com;
  EXPECT_EQ(names(com, "name"), (std::vector<std::string>{"Box-leaved Holly", "Glossy Abelia", "Japanese Holly",
                                                          "No Common Name", "Red Maple"}));
  EXPECT_EQ(names(com, "nameonly"),
            (std::vector<std::string>{"Box-leaved Holly", "Glossy Abelia", "Japanese Holly", "Red Maple"}));
  // seek matches the start of a key and returns a position within the order, not a row number, so
  // the row is found through the order again. A miss returns the size of the order, as ZEBRA
  // shows.
  std::size_t at = com.seek("name", "JAPANESE");
  ASSERT_LT(at, com.order("name").size());
  EXPECT_EQ(com.row(com.order("name")[at]).serial, 2);
  EXPECT_EQ(com.seek("name", "ZEBRA"), com.order("name").size());
}

// NV has an office, R3, but no plants, and its keyword list shrinks to the empty entry. ZZ has no
// office at all: office and state name become empty, while the abbreviation is saved as given.
TEST_F(Region, EmptyOfficeAndUnknownStateGiveEmptyTables) {
  core::shell::rso_scope(g, ui, "NV");
  EXPECT_TRUE(g.region.rso_bot.empty());
  EXPECT_TRUE(g.region.rso_com.empty());
  EXPECT_EQ(g.gakeyword, std::vector<std::string>{""});
  EXPECT_EQ(g.g_rso, "R3");

  core::shell::rso_scope(g, ui, "ZZ");
  EXPECT_TRUE(g.region.rso_bot.empty());
  EXPECT_EQ(g.g_rso, "");
  EXPECT_EQ(g.g_state, "");
  EXPECT_EQ(stored().g_rso, "");
  EXPECT_EQ(stored().g_state_ab, "ZZ");
}

} // namespace

namespace {

// The failing save must leave memory as it was: globals, region and tables all still belong to
// Florida when the exception arrives, and the work notice has been taken down.
TEST_F(Region, AStateThatCannotBeSavedChangesNothing) {
  core::shell::rso_scope(g, ui, "FL");
  const auto *before = &g.region.rso_bot;
  // This local hides the fixture's names() for the rest of the test.
  const std::size_t names = g.region.rso_bot.size();
  std::filesystem::remove(inst.home + "global.dbf"); // the save of the next choice fails
  EXPECT_THROW(core::shell::rso_scope(g, ui, "OR"), tables::TableError);
  EXPECT_EQ(g.g_state, "Florida");
  EXPECT_EQ(g.g_rso, "R1");
  EXPECT_EQ(g.g_state_ab, "FL");
  EXPECT_EQ(g.region.rso, "R1");
  EXPECT_EQ(&g.region.rso_bot, before);
  EXPECT_EQ(g.region.rso_bot.size(), names);
  EXPECT_FALSE(ui.workShowing);
}

} // namespace
