// The plant lookup screen over a small catalog written with the engine.
#include "core/catalog/lookup_screen.h"

#include "core/app/region.h"
#include "support/catalog_fixture.h"
#include "support/fake_ui.h"

#include "support/table_rows.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using core::catalog::FilterType;
using core::catalog::SearchKind;
using core::catalog::VxLook;
using C = VxLook::Control;
using tables::FieldDef;

using Writer = testing_support::TableRows;

// Office R1 (Florida) holds plants 1, 2, 3, 4 and 7; plant 5 is only in R2.
//   1  B "Acer rubrum", C "Acer rubrum 'Red Sunset'", I "Acer sanguineum"; DT; two common names
//      stored against their preference order
//   2  B "Acer palmatum 'Bloodgood'"; AN; blank storage code; its "Shade Tree" keyword has a class,
//      and "Dwarf" only has one
//   3  I "Abies invalida" only; common name "No Common Name"
//   4  B "abelia grandiflora" in small letters; no factor record; keyword "Shade tree"
//   7  B "Zelkova serrata"; DT
void writeCatalog(const std::string &folder) {
  const std::vector<FieldDef> names = {{"serial", 'N', 8},     {"type", 'C', 1},     {"name", 'C', 60},
                                       {"genus", 'C', 25},     {"species", 'C', 25}, {"subspecies", 'C', 25},
                                       {"variety", 'C', 25},   {"cultivar", 'C', 30}, {"patno", 'C', 20},
                                       {"crbrid", 'L'},        {"hybrid", 'L'}};
  // Plant 1 has a row of each type, which lets the tests tell "same plant, other name" apart from
  // "other plant". Serial 4 is in small letters so that a plain byte comparison would put it last
  // instead of first.
  Writer(folder + "Botnical.dbf", names)
      .row({"1", "B", "Acer rubrum", "Acer", "rubrum", "", "", "", "", "F", "F"})
      .row({"1", "C", "Acer rubrum 'Red Sunset'", "Acer", "rubrum", "", "", "Red Sunset", "", "F", "F"})
      .row({"1", "I", "Acer sanguineum", "Acer", "sanguineum", "", "", "", "", "F", "F"})
      .row({"2", "B", "Acer palmatum 'Bloodgood'", "Acer", "palmatum", "", "", "Bloodgood", "", "F", "F"})
      .row({"3", "I", "Abies invalida", "Abies", "invalida", "", "", "", "", "F", "F"})
      .row({"4", "B", "abelia grandiflora", "abelia", "grandiflora", "", "", "", "", "F", "F"})
      .row({"5", "B", "Thuja plicata", "Thuja", "plicata", "", "", "", "", "F", "F"})
      .row({"7", "B", "Zelkova serrata", "Zelkova", "serrata", "", "", "", "", "F", "F"});
  // Plants 3 and 4 spell the placeholder with different capitals, and neither may appear in the
  // common list. Plant 4 also has a real name, so it stays reachable there, while plant 3 has no
  // entry in that list at all.
  Writer(folder + "common.dbf", {{"serial", 'N', 8}, {"name", 'C', 40}, {"pref", 'N', 2}})
      .row({"1", "Swamp Maple", "2"})
      .row({"1", "Red Maple", "1"})
      .row({"2", "Japanese Maple", "1"})
      .row({"3", "No Common Name", "1"})
      .row({"4", "glossy abelia", "1"})
      .row({"4", "No common name", "2"})
      .row({"5", "Western Red Cedar", "1"})
      .row({"7", "Japanese Zelkova", "1"});
  // Plant 2's "Shade Tree" has class X, so the keyword filter must leave the plant out even though
  // the word matches. Plant 4's "Shade tree" has no class and differs only in capitals, so it must
  // be kept.
  Writer(folder + "keyword.dbf", {{"serial", 'N', 8}, {"name", 'C', 20}, {"type", 'C', 1}})
      .row({"1", "Shade Tree", ""})
      .row({"1", "Wet Soil", ""})
      .row({"2", "Accent", ""})
      .row({"2", "Shade Tree", "X"})
      .row({"2", "Dwarf", "H"})
      .row({"3", "Conifer", ""})
      .row({"4", "Shade tree", ""})
      .row({"7", "Shade Tree", ""});
  // The rso column decides which plants a region has. Plant 1's grnd_req is shorter than its
  // seven-character field, which is how the details test sees that the padding blanks are kept.
  Writer(folder + "rsozone.dbf", {{"rso", 'C', 2}, {"serial", 'N', 8}, {"ccode", 'C', 2}, {"store_code", 'C', 3},
                                  {"cont_req", 'C', 7}, {"cont_nreq", 'C', 7}, {"grnd_req", 'C', 7}, {"grnd_nreq", 'C', 7}})
      .row({"R1", "1", "DT", "PW1", "04A-05B", "06A-08B", "05A", "05A-08B"})
      .row({"R1", "2", "AN", "", "", "01A-11B", "", ""})
      .row({"R1", "3", "CE", "XX", "", "", "", ""})
      .row({"R1", "4", "AN", "OP", "", "", "", ""})
      .row({"R1", "7", "DT", "OP", "", "", "", ""})
      .row({"R2", "5", "CE", "OP", "", "", "", ""});
  Writer(folder + "counties.dbf", {{"abrev", 'C', 2}, {"county", 'C', 19}, {"county_cd", 'N', 3}, {"zone", 'C', 3}})
      .row({"FL", "Alachua", "1", "08B"});
  // The DT rows are stored as S, C, D, but the pricing test expects them as C, D, S, so the window
  // cannot simply follow the stored order.
  Writer(folder + "vx_cropp.dbf", {{"ccode", 'C', 2}, {"sizetype", 'C', 1}, {"position", 'C', 4}, {"size", 'C', 11},
                                   {"price", 'N', 8, 2}})
      .row({"DT", "S", "0036", "3-4 ft", "24.00"})
      .row({"DT", "C", "8010", "#1", "4.50"})
      .row({"DT", "D", "0100", "1 in", "38.00"})
      .row({"AN", "C", "7A00", "Quart", "2.10"});
  // Plant 4 is left out on purpose: the tests use it for a plant without factors. Plant 2 has a
  // record whose caliper and high/wide factors are 0. The three factors of plant 1 differ from one
  // another, so a price made with the wrong factor would show.
  Writer(folder + "vx_pricf.dbf", {{"serial", 'N', 8}, {"ccode", 'C', 2}, {"cont_fact", 'N', 7, 3},
                                   {"cali_fact", 'N', 7, 3}, {"high_fact", 'N', 7, 3}})
      .row({"1", "DT", "1.000", "0.900", "1.250"})
      .row({"2", "AN", "1.150", "0", "0"})
      .row({"3", "CE", "1", "1", "1"})
      .row({"7", "DT", "1", "1", "1"});
}

// The tables are written once and shared by all the tests, which only read them, while the
// globals, the catalog and the fake UI are new for each test. A test may therefore change options
// or collect alerts without affecting the next one, but one that wrote to the tables would change
// what later tests see.
class LookupTest : public ::testing::Test {
protected:
  // The folder has to exist before writeCatalog runs, since the tables are created in it.
  static void SetUpTestSuite() {
    folder = new testing_support::TempFolder;
    writeCatalog(folder->folder());
  }
  // Each test's catalog belongs to its own fixture object and is gone by the time this runs, so no
  // catalog made by SetUp outlives the folder.
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }

  // The order matters: the region lists are read through the catalog, and the keywords are built
  // from the botanical list, so each step needs the one before it. The region code passed to the
  // builders must agree with g_rso.
  void SetUp() override {
    g.catalog = std::make_unique<core::catalog::Catalog>(folder->folder());
    g.g_rso = "R1";
    g.g_state = "Florida";
    g.region.rso_bot = core::shell::build_rso_bot(*g.catalog, "R1");
    g.region.rso_com = core::shell::build_rso_com(*g.catalog, "R1");
    g.region.open = true;
    // The list built here must contain a blank entry as well as the keywords, since tests look up
    // "" to choose no keyword.
    g.gakeyword = core::shell::build_keywords(*g.catalog, g.region.rso_bot);
  }

  // A screen as the user finds it once it has shown: the search entry has had the focus.
  std::unique_ptr<VxLook> open(std::optional<std::int64_t> start = std::nullopt) {
    // Without a start value the screen is in lookup mode; with one, even 0, it is in add mode. The
    // screen works on the fixture's g, not on a snapshot, so a test can change an option
    // afterwards and have look_filter pick it up.
    auto s = std::make_unique<VxLook>(g, *g.catalog, ui, start);
    s->enter(C::txtTxtsearch37);
    return s;
  }

  // The names are copied into strings, so a list taken before a filter or option change can still
  // be compared after the screen has rebuilt its own.
  static std::vector<std::string> namesOf(const VxLook &s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.names().size(); ++i) out.emplace_back(s.names().entry(i).name);
    return out;
  }
  // hasEntry is asked first because a screen can be without an entry, as after a search past the
  // last name or with an empty list, and current() then gives no row to read.
  static std::string currentName(const VxLook &s) { return s.hasEntry() ? std::string(s.names().entry(s.current()).name) : "(none)"; }

  // The comparison is exact, capitals included, unlike the filter itself. A blank keyword finds
  // the blank entry of the list, whereas -1 means the word is not offered.
  static int keywordIndex(const core::shell::Globals &g, const std::string &k) {
    for (std::size_t i = 0; i < g.gakeyword.size(); ++i)
      if (g.gakeyword[i] == k) return int(i);
    return -1;
  }
  // SetUp does not fill ga_croptype, and the tests call this after opening a screen. An unknown
  // code gives -1, the same value as no choice, so a mistyped code in a test would look like a
  // blank filter.
  static int cropTypeIndex(const core::shell::Globals &g, const std::string &code) {
    for (std::size_t i = 0; i < g.ga_croptype.size(); ++i)
      if (g.ga_croptype[i].code == code) return int(i);
    return -1;
  }

  // Static because the suite functions run without a fixture object; they alone create and delete
  // what it points to.
  static testing_support::TempFolder *folder;
  core::shell::Globals g;
  testing_support::FakeUi ui;
};
testing_support::TempFolder *LookupTest::folder = nullptr;

// A start plant is shown when the list has a name for it. Plants 5 (other region), 0 (none) and 3
// (only an invalid name) have none, so the screen falls back to the first entry, plant 4, and
// leaving returns 4 rather than the number passed in.
TEST_F(LookupTest, ModesCaptionsAndTheSerialReturned) {
  enum class Leave { exitButton, menuExit, cancel, escapeKey };
  const struct {
    const char *what;
    std::optional<std::int64_t> start;
    Leave leave;
    std::int64_t result;
    const char *caption;
    const char *shown;
  } cases[] = {
      {"lookup mode", std::nullopt, Leave::exitButton, 4, "Exit", "abelia grandiflora"},
      {"add mode on a plant of the region", 2, Leave::exitButton, 2, "Select", "Acer palmatum 'Bloodgood'"},
      {"add mode left through Escape", 1, Leave::menuExit, 1, "Select", "Acer rubrum"},
      {"add mode, the plant is not in the region", 5, Leave::exitButton, 4, "Select", "abelia grandiflora"},
      {"add mode without a current plant", 0, Leave::exitButton, 4, "Select", "abelia grandiflora"},
      {"add mode, a plant without botanical name", 3, Leave::exitButton, 4, "Select", "abelia grandiflora"},
      {"the plant finder's Cancel", 2, Leave::cancel, 0, "Select", "Acer palmatum 'Bloodgood'"},
      {"add mode, the Escape key cancels", 2, Leave::escapeKey, 0, "Select", "Acer palmatum 'Bloodgood'"},
      {"lookup mode, the Escape key exits", std::nullopt, Leave::escapeKey, 4, "Exit", "abelia grandiflora"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    auto s = open(c.start);
    EXPECT_EQ(s->title(), "Plant Names for Florida");
    EXPECT_EQ(s->exitCaption(), c.caption);
    EXPECT_EQ(s->exitHotKey(), c.start ? 'e' : 'x');
    EXPECT_EQ(s->txtsearch(), c.shown);
    // A result of 0 means cancelled, and both such cases start on plant 2, so that is the serial
    // they must show before leaving.
    EXPECT_EQ(s->serial(), c.result == 0 ? 2 : c.result);
    switch (c.leave) {
    case Leave::exitButton: s->press(C::cmgLb_exit40); break;
    case Leave::menuExit: s->menuExit(); break;
    case Leave::cancel: s->press(C::cmdCancel); break;
    // The Escape key depends on the mode: it cancels with 0 in add mode but returns the plant
    // shown in lookup mode. menuExit returns the plant in add mode too.
    case Leave::escapeKey: s->escape(); break;
    }
    EXPECT_EQ(s->visible(C::cmdCancel), c.start.has_value());
    EXPECT_TRUE(s->closed());
    EXPECT_EQ(s->result(), c.result);
  }
  // Cancel belongs to add mode only.
  auto lookup = open();
  // The button is hidden in lookup mode, so the method is called directly to show that it does
  // nothing there.
  lookup->cancel();
  EXPECT_FALSE(lookup->closed());
}

// Names are compared in capitals: ABELIA, ABIES, ACER, ZELKOVA. Comparing the stored bytes would
// move "abelia grandiflora" behind "Zelkova serrata".
TEST_F(LookupTest, TheNameListFollowsTheIncludeOptionsInCapitalOrder) {
  const struct {
    bool bot, com, inv;
    SearchKind kind;
    std::vector<std::string> names;
  } cases[] = {
      {true, true, false, SearchKind::botanical,
       {"abelia grandiflora", "Acer palmatum 'Bloodgood'", "Acer rubrum", "Acer rubrum 'Red Sunset'", "Zelkova serrata"}},
      {true, false, false, SearchKind::botanical,
       {"abelia grandiflora", "Acer palmatum 'Bloodgood'", "Acer rubrum", "Zelkova serrata"}},
      {true, true, true, SearchKind::botanical,
       {"abelia grandiflora", "Abies invalida", "Acer palmatum 'Bloodgood'", "Acer rubrum", "Acer rubrum 'Red Sunset'",
        "Acer sanguineum", "Zelkova serrata"}},
      {false, false, false, SearchKind::botanical, {}},
      // The common list ignores the kinds and never holds the "No Common Name" placeholders.
      {false, false, false, SearchKind::common,
       {"glossy abelia", "Japanese Maple", "Japanese Zelkova", "Red Maple", "Swamp Maple"}},
  };
  // The fake UI is shared by these cases, so the check after the loop covers them all: a list left
  // empty by the include options raises no alert, unlike one emptied by a filter.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.bot << c.com << c.inv << (c.kind == SearchKind::botanical ? " botanical" : " common"));
    // These are set before the screen is opened because the list is built from them then; a later
    // change needs look_filter.
    g.g_incbot = c.bot, g.g_inccom = c.com, g.g_incinv = c.inv;
    g.g_botanic = c.kind == SearchKind::botanical;
    auto s = open(0);
    EXPECT_EQ(namesOf(*s), c.names);
    if (c.names.empty()) {
      // No entry: blank details, no navigation, no prices, and an add returns nothing.
      EXPECT_EQ(s->serial(), 0);
      EXPECT_EQ(s->txtsearch(), "");
      EXPECT_TRUE(s->details().commonNames.empty());
      EXPECT_EQ(s->botanicalName(0).text(core::catalog::BotanicalNameModel::Genus), "");
      for (C nav : {C::cmdFirst, C::cmdPrev, C::cmdNext, C::cmdLast, C::cmgSeeprice39}) EXPECT_FALSE(s->enabled(nav));
      s->press(C::cmgLb_exit40);
      EXPECT_EQ(s->result(), 0);
    }
  }
  EXPECT_TRUE(ui.alerts.empty());
}

TEST_F(LookupTest, FiltersApplyWhenThePanelIsLeftAndBlankValuesFilterNothing) {
  // The list under the options a new Globals starts with: botanical and commercial names, no
  // invalid ones.
  const std::vector<std::string> all = {"abelia grandiflora", "Acer palmatum 'Bloodgood'", "Acer rubrum",
                                        "Acer rubrum 'Red Sunset'", "Zelkova serrata"};
  const struct {
    const char *what;
    SearchKind kind;
    FilterType type;
    std::string value; // keyword, crop type code or text
    std::vector<std::string> names;
    std::vector<std::string> alerts;
  } cases[] = {
      {"keyword, in capitals, blank class only", SearchKind::botanical, FilterType::keyword, "Shade Tree",
       {"abelia grandiflora", "Acer rubrum", "Acer rubrum 'Red Sunset'", "Zelkova serrata"}, {}},
      {"keyword, common names", SearchKind::common, FilterType::keyword, "Shade Tree",
       {"glossy abelia", "Japanese Zelkova", "Red Maple", "Swamp Maple"}, {}},
      {"keyword offered but only of a class, so nothing can match", SearchKind::botanical, FilterType::keyword, "Dwarf",
       {}, {"No records found.;\"Dwarf\" is a keyword of class H, and the keyword filter uses only keywords without a class."}},
      {"plant type from the factor table", SearchKind::botanical, FilterType::plantType, "DT",
       {"Acer rubrum", "Acer rubrum 'Red Sunset'", "Zelkova serrata"}, {}},
      {"containing, anywhere, in capitals", SearchKind::botanical, FilterType::containing, " RUB ",
       {"Acer rubrum", "Acer rubrum 'Red Sunset'"}, {}},
      {"containing, common names", SearchKind::common, FilterType::containing, "maple",
       {"Japanese Maple", "Red Maple", "Swamp Maple"}, {}},
      {"containing nothing found", SearchKind::botanical, FilterType::containing, "xyz", {}, {"No records found."}},
      {"blank keyword", SearchKind::botanical, FilterType::keyword, "", all, {}},
      {"no crop type chosen", SearchKind::botanical, FilterType::plantType, "", all, {}},
      {"blank containing text", SearchKind::botanical, FilterType::containing, " ", all, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Alerts pile up in the fixture's UI, so without this a case would also see those of the cases
    // before it.
    ui.alerts.clear();
    g.g_botanic = c.kind == SearchKind::botanical;
    auto s = open();
    const std::vector<std::string> before = namesOf(*s);
    s->setFilterType(c.type);
    switch (c.type) {
    case FilterType::keyword: s->chooseKeyword(keywordIndex(g, c.value)); break;
    // A blank code is turned into -1 here, because no choice is a missing index for crop types,
    // while for keywords it is a real, blank entry.
    case FilterType::plantType: s->chooseCropType(c.value.empty() ? -1 : cropTypeIndex(g, c.value)); break;
    // Blanks around the text must be dropped: " RUB " matches "Acer rubrum" as RUB, though the
    // name has no blank after those letters.
    case FilterType::containing: s->setContaining(c.value); break;
    case FilterType::none: break;
    }
    EXPECT_EQ(namesOf(*s), before) << "nothing changes until the focus leaves the panel";
    // This applies the filter. For "Shade Tree" it keeps plants 1, 4 and 7: plant 2's keyword has
    // a class, and plant 4's matches in capitals. With "DT" it keeps plants 1 and 7.
    s->leaveFilter();
    EXPECT_EQ(namesOf(*s), c.names);
    EXPECT_EQ(ui.alerts, c.alerts);
    // A filter that finds nothing, such as "xyz", still counts as set; only a blank value leaves
    // the current filter empty.
    EXPECT_EQ(s->current_filter().empty(), c.value.empty() || c.value == " ");
  }
}

TEST_F(LookupTest, OnlyTheChosenFilterKindShowsItsValueControl) {
  auto s = open();
  const struct {
    FilterType type;
    C shown;
  } cases[] = {{FilterType::keyword, C::Cmb_Keyword}, {FilterType::plantType, C::Cmb_CropType},
               {FilterType::containing, C::Txt_Containing}};
  for (const auto &c : cases) {
    s->setFilterType(c.type);
    for (C value : {C::Cmb_Keyword, C::Cmb_CropType, C::Txt_Containing}) {
      EXPECT_EQ(s->visible(value), value == c.shown);
      EXPECT_EQ(s->enabled(value), value == c.shown);
    }
  }
  // Changing the filter kind does not fill in a value. These starting values are the blank ones
  // that filter nothing: a single space, no crop type, and the blank keyword entry.
  EXPECT_EQ(s->containing(), " ");
  EXPECT_EQ(s->cropTypeIndex(), -1);
  EXPECT_EQ(g.gakeyword.at(std::size_t(s->keywordIndex())), "");
}

// The search lands on the first name not below the typed text, compared in capitals and without
// leading blanks. "Acer s" lies after "Acer rubrum 'Red Sunset'", so the next name, "Zelkova
// serrata", is taken. "zz" lies after every name and gives no entry.
TEST_F(LookupTest, SearchByTypingGoesToTheNearestNameAndOpensTheBrowseListUnlessAlreadyThere) {
  const struct {
    const char *typed;
    const char *lands;
    bool opens;
  } cases[] = {
      {"acer", "Acer palmatum 'Bloodgood'", true},
      {"  ACER RUB", "Acer rubrum", true},
      {"Acer s", "Zelkova serrata", true}, // the invalid name is not in the list: the next one is
      {"abelia grandiflora", "abelia grandiflora", false},
      {"ab", "abelia grandiflora", false}, // the nearest is the entry already shown
      {"zz", "(none)", true},              // past the last entry
      {"   ", "abelia grandiflora", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    ui.statuses.clear();
    // A new screen for each case puts the start back on "abelia grandiflora", which is what makes
    // "ab" a search that moves nowhere and opens no list.
    auto s = open();
    s->setSearchText(c.typed);
    EXPECT_EQ(s->leaveSearch(), c.opens);
    EXPECT_EQ(currentName(*s), c.lands);
    EXPECT_EQ(s->browseOpen(), c.opens);
    if (!c.opens) continue;
    EXPECT_EQ(ui.statuses.back(), "Pick plant from list.");
    EXPECT_EQ(s->browseOrigin(), C::txtTxtsearch37);
    EXPECT_TRUE(s->enabled(C::cmgSeelist38));
    // The list was opened here from the search entry and closing it gives 1; in the next test it
    // is opened with the button and a row is chosen, and closing gives 2.
    EXPECT_EQ(s->closeBrowse(), 1);
    EXPECT_EQ(ui.statuses.back(), "");
    // Past the last name the entry is blanked, not left with the text that was typed.
    EXPECT_EQ(s->txtsearch(), std::string(c.lands) == "(none)" ? "" : c.lands);
  }
  auto past = open();
  past->setSearchText("zz");
  past->leaveSearch();
  EXPECT_EQ(past->serial(), 0);
  EXPECT_FALSE(past->enabled(C::cmgSeeprice39));
  // Past the end there is no entry, but there are names before that position, so going back must
  // stay possible.
  EXPECT_TRUE(past->enabled(C::cmdPrev));
  EXPECT_FALSE(past->enabled(C::cmdNext));
}

TEST_F(LookupTest, TheBrowseListMovesTheDetailsAndSearchesInCapitals) {
  auto s = open();
  s->press(C::cmgSeelist38);
  ASSERT_TRUE(s->browseOpen());
  EXPECT_FALSE(s->enabled(C::cmgSeelist38));
  EXPECT_FALSE(s->enabled(C::cmgLb_exit40));
  s->press(C::cmgLb_exit40); // disabled while the list is open
  EXPECT_FALSE(s->closed());

  // This returns a row, and it is highlight that is used to move the screen to it. Text beyond the
  // last name gives the last row here, whereas the search entry ends up with no entry.
  const std::size_t at = s->browseSearch("acer r");
  EXPECT_EQ(s->names().entry(at).name, "Acer rubrum");
  EXPECT_EQ(s->names().entry(s->browseSearch("zzz")).name, "Zelkova serrata");
  s->highlight(at);
  EXPECT_EQ(s->serial(), 1);
  EXPECT_EQ(s->details().keyword, "Shade Tree");
  EXPECT_EQ(s->txtsearch(), "Acer rubrum");
  EXPECT_EQ(s->closeBrowse(), 2);
  EXPECT_TRUE(s->enabled(C::cmgLb_exit40));
}

// The plant's serial carries over between the two lists, not the name: going to common names and
// back from 'Red Sunset' ends on "Acer rubrum", the plant's first botanical entry.
TEST_F(LookupTest, ChangingTheSearchKindStaysOnThePlant) {
  auto s = open();
  s->highlight(3); // "Acer rubrum 'Red Sunset'", plant 1
  s->setSearchKind(SearchKind::common);
  EXPECT_EQ(currentName(*s), "Red Maple") << "the plant's first common name in list order";
  EXPECT_EQ(s->serial(), 1);
  s->setSearchKind(SearchKind::botanical);
  EXPECT_EQ(currentName(*s), "Acer rubrum");

  // Set before opening so that "Abies invalida" is in the list, at row 1 between "abelia
  // grandiflora" and "Acer palmatum 'Bloodgood'". With no common name to go to, the screen falls
  // back to the first common entry.
  g.g_incinv = true;
  auto invalid = open();
  invalid->highlight(1); // "Abies invalida", plant 3, which has only a placeholder common name
  ASSERT_EQ(invalid->serial(), 3);
  invalid->setSearchKind(SearchKind::common);
  EXPECT_EQ(currentName(*invalid), "glossy abelia");
}

TEST_F(LookupTest, DetailsOfAPlant) {
  using L = core::catalog::BotanicalNameModel;
  auto s = open(1);
  ASSERT_EQ(s->serial(), 1);
  // The genus comes without a trailing blank, but species and cultivar carry one, and the cultivar
  // is put in quotes.
  EXPECT_EQ(s->botanicalName(0).text(L::Genus), "Acer");
  EXPECT_EQ(s->botanicalName(0).text(L::Species), "rubrum ");
  EXPECT_EQ(s->botanicalName(1).text(L::Cultivar), "'Red Sunset' ");
  // The invalid name is part of the details although g_incinv is off: that option governs the name
  // list, not this display.
  EXPECT_EQ(s->botanicalName(2).text(L::Species), "sanguineum ");
  const auto &d = s->details();
  // Ordered by preference, since the table stores "Swamp Maple" (2) ahead of "Red Maple" (1).
  EXPECT_EQ(d.commonNames, (std::vector<std::string>{"Red Maple", "Swamp Maple"}));
  EXPECT_EQ(d.keyword, "Shade Tree");
  EXPECT_EQ(d.ccode, "DT");
  EXPECT_EQ(d.cont_req, "04A-05B");
  EXPECT_EQ(d.cont_nreq, "06A-08B");
  EXPECT_EQ(d.grnd_req, "05A    ");
  EXPECT_EQ(d.store_code, "PW1");
  EXPECT_TRUE(s->enabled(C::cmgSeeprice39));
  EXPECT_EQ(s->hint(C::cmgSeeprice39), "View pricing for Acer rubrum");
  s->press(C::SKtxt);
  EXPECT_EQ(ui.helpShown.back(), "Storage Key PW1");

  // A blank storage code leads to the general help topic instead of one ending in an empty code.
  // Plant 4 shows the container mark even without a factor record.
  const struct {
    std::int64_t serial;
    bool caliper, highWide;
    const char *topic;
  } marks[] = {
      {1, true, true, "Storage Key PW1"}, // DT
      {2, false, false, "Storage Keys"},  // AN, blank storage code
      {4, false, false, "Storage Key OP"}, // no factor record
  };
  for (const auto &m : marks) {
    SCOPED_TRACE(m.serial);
    auto p = open(m.serial);
    ASSERT_EQ(p->serial(), m.serial);
    EXPECT_TRUE(p->details().container);
    EXPECT_EQ(p->details().caliper, m.caliper);
    EXPECT_EQ(p->details().highWide, m.highWide);
    p->press(C::SKtxt);
    EXPECT_EQ(ui.helpShown.back(), m.topic);
  }
}

TEST_F(LookupTest, NavigationAndItsEnabling) {
  auto s = open();
  // Gives the current name and one digit each for First, Prev, Next and Last, 1 when enabled.
  // "0011" is the first entry, "1100" the last and "1111" one in between.
  auto state = [&] {
    std::string st;
    for (C b : {C::cmdFirst, C::cmdPrev, C::cmdNext, C::cmdLast}) st += s->enabled(b) ? '1' : '0';
    return currentName(*s) + " " + st;
  };
  EXPECT_EQ(state(), "abelia grandiflora 0011");
  // Prev is disabled on the first entry, so pressing it must neither move nor wrap round to the
  // last.
  s->press(C::cmdPrev);
  EXPECT_EQ(state(), "abelia grandiflora 0011");
  s->press(C::cmdNext);
  EXPECT_EQ(state(), "Acer palmatum 'Bloodgood' 1111");
  s->press(C::cmdLast);
  EXPECT_EQ(state(), "Zelkova serrata 1100");
  EXPECT_EQ(s->serial(), 7);
  s->press(C::cmdPrev);
  EXPECT_EQ(state(), "Acer rubrum 'Red Sunset' 1111");
  s->press(C::cmdFirst);
  EXPECT_EQ(state(), "abelia grandiflora 0011");
}

TEST_F(LookupTest, IncludeOptionsChangedWhileOpen) {
  auto s = open();
  s->setFilterType(FilterType::plantType);
  s->chooseCropType(cropTypeIndex(g, "DT"));
  s->leaveFilter();
  s->press(C::cmdLast); // "Zelkova serrata"
  // A copy, not a reference, since comparing the details with themselves afterwards would prove
  // nothing.
  const auto shownBefore = s->details().commonNames;

  // The filter stops applying; the entry shown is still there, so the details stay.
  g.g_incinv = true;
  // The DT filter had left three names. All seven come back, the invalid ones and those of other
  // plant types included, which shows that the filter was dropped and not applied again.
  s->look_filter();
  EXPECT_EQ(namesOf(*s).size(), 7u);
  EXPECT_EQ(currentName(*s), "Zelkova serrata");
  EXPECT_EQ(s->details().commonNames, shownBefore);

  // Twice toggled: the list is as built for the options as they were.
  s->highlight(4); // "Acer rubrum 'Red Sunset'"
  g.g_inccom = false;
  // This removes the highlighted 'Red Sunset', so the screen moves to "Acer rubrum" of the same
  // plant. Turning the option on again brings the name back into the list but does not move the
  // screen back to it.
  s->look_filter();
  g.g_inccom = true;
  s->look_filter();
  g.g_incinv = false;
  s->look_filter();
  EXPECT_EQ(namesOf(*s), (std::vector<std::string>{"abelia grandiflora", "Acer palmatum 'Bloodgood'", "Acer rubrum",
                                                   "Acer rubrum 'Red Sunset'", "Zelkova serrata"}));
  // The name shown left the list: the screen goes to the plant's other name, so that what it shows
  // is what Select returns.
  EXPECT_EQ(s->serial(), 1);
  EXPECT_EQ(currentName(*s), "Acer rubrum");

  g.g_incbot = g.g_inccom = false;
  // Invalid names are off as well by now, so nothing is left to show and the serial drops to 0.
  s->look_filter();
  EXPECT_FALSE(s->hasEntry());
  EXPECT_EQ(s->serial(), 0);
  EXPECT_FALSE(s->enabled(C::cmdFirst));
}

TEST_F(LookupTest, PricingWindow) {
  auto s = open(1);
  s->press(C::cmgSeeprice39);
  ASSERT_TRUE(s->pricesOpen());
  std::vector<std::string> rows;
  for (const auto &p : s->prices()) rows.push_back(p.size + "|" + p.practice + "|" + p.price);
  // Each price is the crop type's price times the plant's factor for that practice: 4.50 x 1.000 =
  // 4.50, 38.00 x 0.900 = 34.20 and 24.00 x 1.250 = 30.00.
  EXPECT_EQ(rows, (std::vector<std::string>{" #1|Container       |    4.50", " 1 in|Field-Caliper   |   34.20",
                                            " 3-4 ft|Field-High/Wide |   30.00"}));
  for (C c : {C::txtTxtsearch37, C::optBotanical, C::optCommon, C::cmgSeelist38, C::cmgSeeprice39})
    EXPECT_FALSE(s->enabled(c));
  // Unlike the browse list, the pricing window leaves the exit button usable.
  EXPECT_TRUE(s->enabled(C::cmgLb_exit40));
  // The search ignores the blank in front of each size, and capitals: "3-" finds " 3-4 ft" in row
  // 2 and "1 I" finds " 1 in" in row 1.
  EXPECT_EQ(s->priceSearch("3-"), 2u);
  EXPECT_EQ(s->priceSearch("1 I"), 1u);
  EXPECT_EQ(s->closePrices(), 1);
  EXPECT_TRUE(s->enabled(C::cmgSeeprice39));

  // A plant without factors has caps of 0.
  auto none = open(4);
  none->press(C::cmgSeeprice39);
  // The row for the AN size is still listed, with 2.10 x 0 giving 0.00, rather than being left
  // out.
  ASSERT_EQ(none->prices().size(), 1u);
  EXPECT_EQ(none->prices()[0].size + "|" + none->prices()[0].price, " Quart|    0.00");
}

TEST_F(LookupTest, StatusBarHints) {
  auto s = open();
  const std::pair<C, const char *> hints[] = {
      {C::txtTxtsearch37, "Enter the name or portion of the name you wish to find."},
      {C::optBotanical, "Search botanical names"},
      {C::optCommon, "Search by common names"},
      {C::cmgSeelist38, "Display list of plants."},
      {C::cmgSeeprice39, "View pricing for abelia grandiflora"},
      {C::cmgLb_exit40, "Exit this screen"},
      {C::cmdFirst, "Move to first plant name."},
      {C::cmdPrev, "Move to previous plant name."},
      {C::cmdNext, "Move to next plant name."},
      {C::cmdLast, "Move to last plant name."},
      {C::optNoFilter, "Use all names in searches."},
      {C::optKeyword, "Limit search list to names with matching keyword."},
      {C::optPlantType, "Limit search list to names with matching plant type."},
      {C::optContaining, "Limit search list to names containing selected text."},
      {C::Cmb_Keyword, "Limit search list to names with matching keyword."},
      {C::Cmb_CropType, "Limit search list to names with matching crop type."},
      {C::Txt_Containing, "Enter text to search for"},
  };
  // The pricing hint names the entry shown, so its text depends on the screen opening on "abelia
  // grandiflora"; the exit hint is the one for lookup mode.
  for (const auto &[c, text] : hints) EXPECT_EQ(s->hint(c), text);
}

TEST_F(LookupTest, RunsAsAScreenOnTheStack) {
  core::shell::ScreenStack screens;
  ui.topic = "WORKSHEET";
  int menus = 0;
  core::catalog::LookupHost host;
  host.callerStatus = "Add a plant";
  // The search entry gets the focus twice below, yet the count must end at 1.
  host.onFirstFocus = [&] { ++menus; };
  host.showModal = [&](VxLook &s) {
    EXPECT_EQ(ui.topic, "PLANT LOOKUP");
    EXPECT_EQ(ui.statuses.back(), " ");
    // A failed ASSERT leaves just this lambda, so vx_looki still returns and the checks after it
    // still run.
    ASSERT_TRUE(screens.onTop(core::shell::VX_LOOK));
    s.enter(C::txtTxtsearch37);
    s.enter(C::cmgSeelist38);
    s.enter(C::txtTxtsearch37);
    int redrawn = 0;
    // Set after the focus changes so that it counts the two menu actions alone, one redraw each.
    s.changed = [&] { ++redrawn; };
    // The menu's include option, then File, Exit.
    g.g_incbot = false;
    // Plant 2 has no commercial name, so with botanical names off the screen cannot stay on it and
    // goes to the one entry left, plant 1.
    screens.top()->searchOptionsChanged();
    EXPECT_EQ(currentName(s), "Acer rubrum 'Red Sunset'") << "only the commercial name is left";
    EXPECT_EQ(s.serial(), 1);
    // Going through the stack, this acts like File, Exit: the call returns plant 1, where the
    // screen's own escape would cancel with 0 in add mode.
    screens.top()->escape();
    EXPECT_EQ(redrawn, 2);
    EXPECT_TRUE(s.closed());
  };
  EXPECT_EQ(core::catalog::vx_looki(g, *g.catalog, ui, screens, 2, host), 1);
  EXPECT_EQ(menus, 1);
  EXPECT_TRUE(screens.empty());
  EXPECT_EQ(ui.topic, "WORKSHEET");
  // With no screen left on the stack the general message is shown and callerStatus is not used.
  EXPECT_EQ(ui.statuses.back(), "Click on File,Options or Help");

  // With another screen still open the caller's message stays.
  core::shell::ScreenStack::Scope worksheet(screens, {"AP_BUIL", {}, {}});
  // g_incbot is still off and the first-focus callback is still set; this modal closes at once,
  // because what matters now is the message left behind.
  host.showModal = [](VxLook &s) { s.press(C::cmgLb_exit40); };
  core::catalog::vx_looki(g, *g.catalog, ui, screens, 2, host);
  EXPECT_EQ(ui.statuses.back(), "Add a plant");
}

} // namespace
