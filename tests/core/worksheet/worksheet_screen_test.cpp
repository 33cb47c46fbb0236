// The worksheet screen and its plant type filter, driven as the adjuster drives them.
#include "worksheet_fixture.h"

#include "core/shell/lookups.h"
#include "core/worksheet/ap_buili.h"
#include "core/worksheet/worksheet_screen.h"

#include <deque>

namespace worksheet_test {
namespace {

using core::worksheet::BuilfScreen;
using core::worksheet::BuilScreen;
using core::worksheet::FilterSettings;
using C = BuilScreen::Control;

// Runs a BuilScreen on a claim held in temporary tables, with scripted answers in place of the
// plant lookup and the filter dialog. A test first stores its claim and sets any lineScreen
// service, then calls open(), which loads the working copy and hands both to the screen. Picks and
// filter choices may still change after that, because the service lambdas read them through the
// captured fixture. For the same reason the fixture must stay where it was built.
struct ScreenFixture : WorksheetFixture {
  testing_support::FakeUi ui;
  std::unique_ptr<WorkingTables> working;
  // Works on *working by reference, so it is declared after it and is destroyed first.
  std::unique_ptr<BuilScreen> screen;
  std::deque<std::int64_t> picks;         // what the lookup returns, in turn
  std::vector<std::int64_t> lookupStarts; // where it was opened
  // As the filter cases below show, plant type 0 is all, 1 one crop type and 2 liners; practice 0
  // is all, 1 container and 2 field grown.
  std::pair<int, int> filterChoice{0, 0}; // plant type, practice choice of the filter dialog
  // A negative value leaves the dialog on the crop type it opens with.
  int cropType = -1;
  core::worksheet::WorksheetServices services;
  std::vector<core::shell::CropTypeRow> cropTypes = core::shell::ga_croptype();

  ScreenFixture() {
    services.lookup = [this](std::int64_t start) {
      lookupStarts.push_back(start);
      // An exhausted queue gives 0, which the screen takes as a lookup left without a plant. The
      // start is recorded either way.
      std::int64_t s = picks.empty() ? 0 : picks.front();
      if (!picks.empty()) picks.pop_front();
      return s;
    };
    services.filterDialog = [this](FilterSettings &settings) {
      BuilfScreen dialog(settings, cropTypes);
      // Checked at each opening: the dialog starts on its first choices.
      EXPECT_EQ(dialog.plantTypeChoice(), 0);
      EXPECT_EQ(dialog.cropTypeIndex(), 0); // Annuals
      dialog.choosePlantType(filterChoice.first);
      if (cropType >= 0) dialog.chooseCropType(cropType);
      dialog.choosePractice(filterChoice.second);
      dialog.ok();
    };
  }
  // Reads what is stored at this moment, so claims, plants and lines must be stored before the
  // call.
  void open(std::int64_t client = 1, std::int64_t list = 1) {
    working = std::make_unique<WorkingTables>(load(client, list));
    core::worksheet::ClaimHeader h;
    h.client_id = client, h.list_no = list;
    tables::Cursor c(*data->ap_listc, "key");
    // The comma joins both assignments into one statement, so both depend on the seek. Without a
    // matching record the header keeps its default types.
    if (c.seek(tables::text::key8(client) + tables::text::key4(list)))
      h.coninstype = int(c.view().integer("coninstype")), h.fginstype = int(c.view().integer("fginstype"));
    screen = std::make_unique<BuilScreen>(h, *working, *data_tables(), dir.folder(), catalog(), services, ui);
  }
  // The screen receives a reference to these tables, so the fixture holds them. A second call
  // destroys the object returned by the first.
  core::store::ClientTables *data_tables() {
    tablesHeld = std::make_unique<core::store::ClientTables>(tables());
    return tablesHeld.get();
  }
  std::unique_ptr<core::store::ClientTables> tablesHeld;

  // Follows shown(), so the result reflects the filter and the order on screen, not the whole
  // claim.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto id : screen->shown()) out.emplace_back(tables::text::trim(working->plant(id).name));
    return out;
  }
  std::string current() const { return screen->text(C::txtCurplant); }
  bool editAndDelete() const { return screen->enabled(C::cmgEditline) && screen->enabled(C::cmgDelete); }
  // A claim of three catalog plants: Acer with a liner and a field line, Buxus with containers,
  // Camellia with a field line.
  void threePlants() {
    // Client 1, list 1 are also the defaults of open(). The third value of each line below is its
    // line number, which runs on through the claim instead of restarting for each plant.
    addClaim(1, 1);
    for (std::int64_t s : {101, 102, 103}) storePlant(1, 1, s);
    storeLine(1, 1, {101, "N", 1, "C", "1A00"});
    storeLine(1, 1, {101, "N", 2, "D", "1A00"});
    storeLine(1, 1, {102, "N", 3, "C", "8A00"});
    storeLine(1, 1, {103, "N", 4, "S", "1A00"});
  }
};

TEST(WorksheetScreen, AnEmptyClaimOpensEmptyAndTheFirstPlantAddedEnablesEditAndDelete) {
  ScreenFixture f;
  f.addClaim(1, 1);
  f.open();
  EXPECT_TRUE(f.screen->rows().empty());
  EXPECT_FALSE(f.editAndDelete());
  EXPECT_EQ(f.current(), "");
  f.picks = {103};
  f.screen->press(C::cmgNewline);
  // With no current plant the lookup is opened on 0.
  EXPECT_EQ(f.lookupStarts, std::vector<std::int64_t>{0});
  EXPECT_EQ(f.names(), std::vector<std::string>{"Camellia japonica"});
  EXPECT_EQ(f.current(), "Camellia japonica");
  EXPECT_TRUE(f.editAndDelete());
  // The lookup opens on the current plant; a plant already there is refused and made current.
  f.picks = {101, 103};
  f.screen->press(C::cmgNewline);
  EXPECT_EQ(f.current(), "Acer rubrum");
  f.screen->press(C::cmgNewline);
  // The three starts trace the current plant: none, then Camellia (103), then Acer (101) just
  // before the duplicate was picked.
  EXPECT_EQ(f.lookupStarts, (std::vector<std::int64_t>{0, 103, 101}));
  EXPECT_EQ(f.ui.alerts, std::vector<std::string>{"Camellia japonica; is already on the list"});
  EXPECT_EQ(f.current(), "Camellia japonica");
  // A lookup left without a plant (cancelled) adds nothing.
  f.screen->press(C::cmgNewline);
  EXPECT_EQ(f.names().size(), 2u);
}

TEST(WorksheetScreen, RowsShowCodesFlagsNamesAndTheWrittenAgreementMark) {
  ScreenFixture f;
  f.threePlants();
  f.storeWrittenAgreement(1, 1, 1, "Agreed fern");
  f.open();
  const auto rows = f.screen->rows();
  ASSERT_EQ(rows.size(), 4u);
  // Nine characters come before the name: the two-letter type and a blank, then C, F and L, each
  // in its own column with a blank after it. The name part is padded to 100.
  EXPECT_EQ(rows[0], "DT C F L " + tables::text::pad("Acer rubrum  \\  Red Maple", 100));
  // The agreement plant has no lines, so its flag columns stay blank. It stands between Acer and
  // Buxus, which moves Buxus to row 2.
  EXPECT_EQ(rows[1], "AN       " + tables::text::pad("Agreed fern(***Written Agreement Name***)  \\  Agreed", 100));
  EXPECT_EQ(rows[2].substr(0, 9), "BE C     ");
}

TEST(WorksheetScreen, DeletingMovesToThePlantBeforeOrTheFirstAndTakesTheLinesAlong) {
  ScreenFixture f;
  f.threePlants();
  f.open();
  struct Step {
    int row;      // the row deleted
    bool answer;  // to the question
    std::vector<std::string> left;
    const char *current;
  } steps[] = {
      {1, false, {"Acer rubrum", "Buxus sempervirens 'Suffruticosa'", "Camellia japonica"}, "Buxus sempervirens 'Suffruticosa'"},
      {2, true, {"Acer rubrum", "Buxus sempervirens 'Suffruticosa'"}, "Buxus sempervirens 'Suffruticosa'"},
      {0, true, {"Buxus sempervirens 'Suffruticosa'"}, "Buxus sempervirens 'Suffruticosa'"},
      {0, true, {}, ""},
  };
  // The steps build on each other. Refusing the first leaves all three plants; deleting row 2
  // falls back to Buxus before it; deleting row 0 has nothing before it and takes the new first
  // plant; the last leaves no current plant.
  for (const auto &s : steps) {
    f.screen->click(s.row);
    f.ui.answers = {s.answer};
    f.screen->press(C::cmgDelete);
    EXPECT_EQ(f.names(), s.left);
    EXPECT_EQ(f.current(), s.current);
  }
  // Questions accumulate over the steps, so index 0 is the one that was refused.
  EXPECT_EQ(f.ui.questions[0], "Do you really want to delete ; Buxus sempervirens 'Suffruticosa'?");
  EXPECT_FALSE(f.editAndDelete());
  EXPECT_EQ(f.screen->totals().claim.before, 0);
  f.screen->press(C::cmgSavenow);
  const auto s = f.stored(1, 1);
  EXPECT_TRUE(s.catalogPlants.empty());
  EXPECT_TRUE(s.lines.empty());
}

TEST(WorksheetScreen, WrittenAgreementPlantNeedsABuyUpType) {
  struct Case {
    int con, fg;
    bool enabled;
  } cases[] = {{1, 1, false}, {2, 1, false}, {1, 2, false}, {2, 2, false}, {3, 1, true}, {1, 4, true}, {0, 0, false}};
  // Either type is enough: container 3 with field 1 enables the button, and so does container 1
  // with field 4. Each pair needs a new fixture because open() reads the types.
  for (const auto &c : cases) {
    ScreenFixture f;
    f.addClaim(1, 1, c.con, c.fg);
    f.open();
    EXPECT_EQ(f.screen->enabled(C::cmgWaplant), c.enabled) << c.con << "/" << c.fg;
  }
}

TEST(WorksheetScreen, ALineScreenThatClosesBringsFlagsAndTotalsUpToDate) {
  ScreenFixture f;
  f.threePlants();
  // Stands in for the line screen and edits the working tables directly. The plant comes from the
  // id given to addLine, so the line itself carries 0.
  f.services.lineScreen = [&f](core::worksheet::PlantId id) {
    core::worksheet::LineNumbers numbers(*f.working);
    for (auto line : f.working->linesOf(id)) f.working->deleteLine(line);
    f.working->addLine(id, toLine({0, "N", numbers.next(), "S", "1A00", 2, 80, 20, 10}));
  };
  f.open();
  f.screen->open(1); // Buxus: containers only, now one field line
  EXPECT_EQ(f.screen->rows()[1].substr(0, 9), "BE   F   ");
  // The new line's 80, 20 and 10 are the whole total; the stored field lines of Acer and Camellia
  // add nothing. The container row is empty again because Buxus lost its container line.
  EXPECT_EQ(f.screen->totals().fieldGrown, (core::worksheet::Totals::Row{80, 20, 10}));
  EXPECT_EQ(f.screen->totals().container, core::worksheet::Totals::Row{});
}

TEST(PlantFilter, DescriptionsAndThePlantsThatPass) {
  struct Case {
    // Crop index 1 is BE and 5 is DS, as the descriptions show. Practice and liners combine per
    // plant: Acer, whose row carries both F and L, passes type 2 with practice 2.
    int type, practice, crop; // dialog choices; crop index into the crop types (-1: left on Annuals)
    const char *description;
    std::vector<std::string> shown;
  } cases[] = {
      {1, 1, 5, "DS - Container Only", {}},
      {2, 0, -1, "All Crops , Liners Only", {"Acer rubrum"}},
      {1, 0, 1, "BE - All Crops ", {"Buxus sempervirens 'Suffruticosa'", "Camellia japonica"}},
      {2, 2, -1, "Field Grown , Liners Only", {"Acer rubrum"}},
      {0, 1, -1, "Container Only", {"Acer rubrum", "Buxus sempervirens 'Suffruticosa'"}},
      {0, 2, -1, "Field Grown Only", {"Acer rubrum", "Camellia japonica"}},
      {1, 2, 1, "BE - Field Grown Only", {"Camellia japonica"}},
  };
  for (const auto &c : cases) {
    ScreenFixture f;
    f.threePlants();
    f.open();
    f.filterChoice = {c.type, c.practice};
    f.cropType = c.crop;
    f.screen->press(C::cmdSetFilter);
    // A filter that no plant passes, as with DS, still counts as active; the list is then empty
    // and edit and delete are disabled.
    ASSERT_TRUE(f.screen->filterActive()) << c.description;
    EXPECT_EQ(f.screen->text(C::lblFilter), c.description);
    EXPECT_FALSE(f.screen->visible(C::lblAllPlants));
    EXPECT_EQ(f.screen->caption(C::cmdSetFilter), "Clear Filter");
    EXPECT_EQ(f.names(), c.shown) << c.description;
    EXPECT_EQ(f.current(), c.shown.empty() ? "" : c.shown[0]) << c.description;
    EXPECT_EQ(f.editAndDelete(), !c.shown.empty()) << c.description;
    // While a filter is active the same button clears it. The scripted choices are still set, so
    // opening the dialog again would bring the filter back.
    f.screen->press(C::cmdSetFilter);
    EXPECT_EQ(f.screen->caption(C::cmdSetFilter), "Set Filter");
    EXPECT_TRUE(f.screen->visible(C::lblAllPlants));
    EXPECT_EQ(f.names().size(), 3u);
    EXPECT_EQ(f.screen->filter().ptfilter, "  ");
  }
}

TEST(PlantFilter, AllAndAllSetsNoFilter) {
  ScreenFixture f;
  f.threePlants();
  f.open();
  // The fixture's default choice of 0 and 0 is confirmed with OK, yet no filter results.
  f.screen->press(C::cmdSetFilter);
  EXPECT_FALSE(f.screen->filterActive());
  EXPECT_EQ(f.screen->caption(C::cmdSetFilter), "Set Filter");
  EXPECT_EQ(f.names().size(), 3u);
}

TEST(PlantFilter, ActionsOnTheWholeListClearTheFilterFirst) {
  struct Case {
    const char *what;
    // A plain function pointer, so the lambdas can capture nothing and take the fixture as an
    // argument.
    void (*act)(ScreenFixture &);
  } cases[] = {
      {"add plant",
       [](ScreenFixture &f) {
         // Acer is already in the claim, so the count of three afterwards comes from clearing the
         // filter, not from an added plant.
         f.picks = {101};
         f.screen->press(C::cmgNewline);
       }},
      {"save", [](ScreenFixture &f) { f.screen->press(C::cmgSavenow); }},
      {"exit with save",
       [](ScreenFixture &f) {
         f.ui.answers = {true, true};
         f.screen->press(C::cmgChoice);
         EXPECT_TRUE(f.screen->closed());
       }},
  };
  for (const auto &c : cases) {
    ScreenFixture f;
    f.threePlants();
    f.open();
    f.filterChoice = {2, 0}; // liners: Acer only
    f.screen->press(C::cmdSetFilter);
    ASSERT_EQ(f.names().size(), 1u) << c.what;
    c.act(f);
    EXPECT_FALSE(f.screen->filterActive()) << c.what;
    EXPECT_EQ(f.screen->caption(C::cmdSetFilter), "Set Filter") << c.what;
    EXPECT_EQ(f.names().size(), 3u) << c.what;
  }
}

TEST(WorksheetScreen, ExitAsksTwiceAndSavesOnlyWhenAskedTo) {
  struct Case {
    std::deque<bool> answers;
    bool closed, saved;
  } cases[] = {{{false}, false, false}, {{true, false}, true, false}, {{true, true}, true, true}};
  for (const auto &c : cases) {
    ScreenFixture f;
    f.threePlants();
    f.open();
    // Answers the delete question, which becomes questions[0]; the exit questions therefore start
    // at index 1.
    f.ui.answers = {true};
    f.screen->press(C::cmgDelete); // Acer and its two lines
    f.ui.answers = c.answers;
    f.screen->escape();
    EXPECT_EQ(f.screen->closed(), c.closed);
    EXPECT_EQ(f.ui.questions[1], "Do you want to exit the Appraisal Worksheet?");
    // Refusing to exit ends the dialogue, so the question about saving exists only in the cases
    // with two answers.
    if (c.answers.size() > 1) {
      EXPECT_EQ(f.ui.questions[2], "Do you wish to save changes?");
    }
    // Saving leaves 3 - 1 = 2 plants and 4 - 2 = 2 lines. Otherwise the deletion stays in the
    // working copy and the stored claim keeps 3 and 4.
    EXPECT_EQ(f.stored(1, 1).catalogPlants.size(), c.saved ? 2u : 3u);
    EXPECT_EQ(f.stored(1, 1).lines.size(), c.saved ? 2u : 4u);
  }
}

TEST(WorksheetScreen, ASaveThatFailsIsReportedAndKeepsTheScreenAndTheStoredClaim) {
  ScreenFixture f;
  f.threePlants();
  f.services.lineScreen = [&f](core::worksheet::PlantId id) {
    core::worksheet::LineNumbers numbers(*f.working);
    f.working->addLine(id, toLine({0, "N", numbers.next(), "C", "8A00", 123456789})); // wider than the field
  };
  f.open();
  const auto before = f.stored(1, 1);
  f.screen->open(0);
  // Yes to exit and yes to save: the failed save must cancel the exit as well.
  f.ui.answers = {true, true};
  f.screen->press(C::cmgChoice);
  ASSERT_EQ(f.ui.alerts.size(), 1u);
  // rfind from position 0 tests only for the prefix; the reason after the semicolon may vary.
  EXPECT_EQ(f.ui.alerts[0].rfind("The plant list was not saved.;", 0), 0u) << f.ui.alerts[0];
  EXPECT_FALSE(f.screen->closed());
  EXPECT_EQ(f.stored(1, 1), before);
  // The four stored lines plus the rejected one: the adjuster's work survives the failure.
  EXPECT_EQ(f.working->lineCount(), 5u);
}

TEST(WorksheetScreen, SaveKeepsTheCurrentPlantAndHintsGoToTheStatusBar) {
  ScreenFixture f;
  f.threePlants();
  f.open();
  // Row 2 is chosen so that a save falling back to the first plant would be noticed.
  f.screen->click(2);
  f.screen->press(C::cmgSavenow);
  EXPECT_EQ(f.current(), "Camellia japonica");
  f.screen->enter(C::cmgEditline);
  f.screen->enter(C::lstBuil_list);
  EXPECT_EQ(f.ui.statuses, (std::vector<std::string>{"The plant list is saved.", // the save says it is done
                                                     "Edit plants to select sizes for  appraisal lines for this plant",
                                                     "Double click on the plant to edit"}));
  EXPECT_EQ(f.screen->text(C::txtConinstype), "Container:  Buy-Up by Share");
}

} // namespace
} // namespace worksheet_test

namespace worksheet_test {
namespace {

TEST(WorksheetOpening, TheAdjusterIsToldHowManyPlantsTheRegionLeavesOut) {
  const std::pair<std::size_t, const char *> cases[] = {
      {1, "1 plant of this claim is not listed in the catalog of Ohio.;It is not shown, and kept with its line items as saved."},
      {3, "3 plants of this claim are not listed in the catalog of Ohio.;They are not shown, and kept with their line items as saved."},
  };
  // One plant takes the singular in both sentences, three the plural.
  for (const auto &[plants, text] : cases) EXPECT_EQ(core::worksheet::unlistedMessage(plants, "Ohio"), text);
}

} // namespace
} // namespace worksheet_test
