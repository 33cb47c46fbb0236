// The change state and county dialog and the policy dialog, over the sample catalog's states and counties.
#include "core/catalog/catalog.h"
#include "core/clients/chgs_screen.h"
#include "core/clients/pol_screen.h"
#include "core/shell/lookups.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {
using namespace core::clients;
using C = ChgsControl;
using testing_support::FakeUi;

const std::string kCatalog = APPRAISAL_BINARY_DIR "/catalog/";

// The screen works on the ChgsValues it is given: the tests see choices arrive in them before Save
// is pressed.
struct ChgsFixture : ::testing::Test {
  core::catalog::Catalog catalog{kCatalog};
  std::unique_ptr<tables::Table> vx_nstat = catalog.openReference("vx_nstat");
  // Initialised from catalog and vx_nstat, so it must stay declared after both: members are built
  // in the order of their declaration.
  ChgsContext ctx{*vx_nstat, catalog.counties(), core::shell::stateNames(*vx_nstat)};
  FakeUi ui;

  // imploc_ndsmt starts false, so a true found afterwards was set by the dialog from the state,
  // not by the test.
  static ChgsValues values(std::string state, std::string county, std::string zone, int con, int fg,
                           std::string contE, std::string fieldE) {
    ChgsValues v;
    v.loc_state = state, v.loc_county = county, v.l_zone = zone;
    v.impconinstype = con, v.impfginstype = fg, v.impcontndsmt = contE, v.impfieldndsmt = fieldE;
    v.imploc_ndsmt = false;
    return v;
  }
  // Looks the choice up by its text, so the tests do not depend on where the catalog puts a state
  // or county. A missing choice is recorded as a failure, yet the function goes on and returns the
  // length of the list.
  int indexOf(const ChgsScreen &d, C c, const std::string &choice) {
    auto list = d.choices(c);
    auto it = std::find(list.begin(), list.end(), choice);
    EXPECT_NE(it, list.end()) << choice;
    return int(it - list.begin());
  }
  void chooseState(ChgsScreen &d, const std::string &name) {
    d.enter(C::cboInventory_statename);
    d.choose(C::cboInventory_statename, indexOf(d, C::cboInventory_statename, name));
    d.leave(C::cboInventory_statename);
  }
  // The county box must accept the focus first, which it refuses while no state is set.
  // ASSERT_TRUE leaves only this helper; the calling test goes on after a failure.
  void chooseCounty(ChgsScreen &d, const std::string &name) {
    ASSERT_TRUE(d.enter(C::cboLoc_county));
    d.choose(C::cboLoc_county, indexOf(d, C::cboLoc_county, name));
  }
};

TEST_F(ChgsFixture, SaveAtOnceKeepsTheTermsAndAppliesTheEndorsementBoxRules) {
  struct Case {
    ChgsValues in;
    std::string contE, fieldE; // after Save
    bool contEnabled, fieldEnabled, loc_ndsmt;
  };
  // The types are numbers: 2 is catastrophic, 3 and 4 are buy-up. In the first case container type
  // 3 keeps its "Y" and stays open, while field type 2 turns "Y" into "N" and closes.
  const Case cases[] = {
      // California allows the endorsement: buy-up keeps its value and is open, catastrophic turns "N".
      {values("CA", "Alameda", "09B", 3, 2, "Y", "Y"), "Y", "N", true, false, true},
      {values("CA", "Alameda", "09B", 4, 1, "Y", "N"), "Y", "N", true, false, true},
      // Montana does not: both "N" and closed.
      {values("MT", "Yellowstone", "04B", 3, 4, "Y", "Y"), "N", "N", false, false, false},
  };
  for (const Case &c : cases) {
    // A copy, because the dialog writes into it; c.in keeps the start values for the comparisons
    // after Save.
    ChgsValues v = c.in;
    ChgsScreen d(ctx, v, ui);
    // Checked before any button is pressed: the boxes are already open or closed when the dialog
    // appears.
    EXPECT_EQ(d.enabled(C::txtContNDSMT), c.contEnabled);
    EXPECT_EQ(d.enabled(C::txtFieldNDSMT), c.fieldEnabled);
    EXPECT_EQ(d.text(C::cboInventory_statename), core::shell::ab2state(*vx_nstat, c.in.loc_state));
    d.press(C::CmdClose);
    EXPECT_TRUE(d.closed());
    EXPECT_FALSE(d.locationChanged());
    EXPECT_EQ(v.loc_state, c.in.loc_state);
    // The county comes back padded to 19 characters: "Alameda" has 7 and gets 12 blanks.
    EXPECT_EQ(v.loc_county, tables::text::pad(c.in.loc_county, 19));
    EXPECT_EQ(v.l_zone, c.in.l_zone);
    EXPECT_EQ(v.impconinstype, c.in.impconinstype);
    EXPECT_EQ(v.impfginstype, c.in.impfginstype);
    EXPECT_EQ(v.impcontndsmt, c.contE);
    EXPECT_EQ(v.impfieldndsmt, c.fieldE);
    EXPECT_EQ(v.imploc_ndsmt, c.loc_ndsmt);
  }
  EXPECT_TRUE(ui.alerts.empty());
}

// Save stops at the first failing rule. With types 0 and 0 both are invalid, but only the
// container message appears; with 2 and 0 the container passes and the field-grown message
// follows. Type 1 on both sides is a valid choice each, yet not together.
TEST_F(ChgsFixture, SaveRefusesInOrderUntilEveryTermIsChosen) {
  struct Case {
    ChgsValues in;
    std::string alert;
  };
  const Case cases[] = {
      {values("CA", "", "", 3, 3, "N", "N"), "You must select a county."},
      {values("CA", "Alameda", "09B", 1, 1, "N", "N"), "Container and/or Field Grown Insurance must be selected."},
      {values("CA", "Alameda", "09B", 0, 0, "N", "N"), "Container Insurance Type is not valid"},
      {values("CA", "Alameda", "09B", 2, 0, "N", "N"), "Field Grown Insurance Type is not valid"},
  };
  for (const Case &c : cases) {
    ChgsValues v = c.in;
    ChgsScreen d(ctx, v, ui);
    // The fake UI is shared by all cases, so the alerts of the case before must go for the exact
    // comparison below.
    ui.alerts.clear();
    d.press(C::CmdClose);
    EXPECT_FALSE(d.closed());
    EXPECT_EQ(ui.alerts, std::vector<std::string>{c.alert});
  }
}

// Type 0 means nothing chosen yet. Its "Y" is neither cleared nor open to change until a type
// decides: catastrophic drops it, buy-up opens it with the old value.
TEST_F(ChgsFixture, ATypeNotChosenYetKeepsItsEndorsementButLocksIt) {
  ChgsValues v = values("CA", "Alameda", "09B", 0, 0, "Y", "Y");
  ChgsScreen d(ctx, v, ui);
  EXPECT_EQ(d.text(C::txtContNDSMT), "Y");
  EXPECT_FALSE(d.enabled(C::txtContNDSMT));
  d.choose(C::txtContNDSMT, 0); // refused while locked
  EXPECT_EQ(v.impcontndsmt, "Y");
  // Positions in the list count from 0 and stored types from 1, so choice 1 is stored as 2, and
  // choice 3 below as 4.
  d.choose(C::cmbConINSType, 1); // Catastrophic
  EXPECT_EQ(v.impcontndsmt, "N");
  d.choose(C::CmbFGInsType, 3); // Buy-Up by Plant Type
  EXPECT_TRUE(d.enabled(C::txtFieldNDSMT));
  // Still the "Y" from the start: type 0 had only locked it.
  EXPECT_EQ(v.impfieldndsmt, "Y");
  d.press(C::CmdClose);
  EXPECT_TRUE(d.closed());
  EXPECT_EQ(v.impconinstype, 2);
  EXPECT_EQ(v.impfginstype, 4);
}

TEST_F(ChgsFixture, AnotherStateBlanksTheCountyAndTheZoneAndSetsItsEndorsementPermission) {
  ChgsValues v = values("CA", "Alameda", "09B", 3, 3, "Y", "Y");
  ChgsScreen d(ctx, v, ui);
  chooseState(d, "Delaware"); // no endorsement there
  EXPECT_EQ(d.text(C::cboLoc_county), "");
  EXPECT_EQ(d.text(C::txtZone), "");
  EXPECT_EQ(v.impcontndsmt, "N");
  EXPECT_EQ(v.impfieldndsmt, "N");
  EXPECT_FALSE(d.enabled(C::txtContNDSMT));
  // The list is rebuilt for the new state; no Californian county may remain in it.
  EXPECT_EQ(d.choices(C::cboLoc_county), (std::vector<std::string>{"Kent", "New Castle", "Sussex"}));
  d.press(C::CmdClose);
  EXPECT_EQ(ui.alerts.back(), "You must select a county.");
  chooseCounty(d, "Sussex");
  // Choosing the county fills in its zone at once, without leaving the box.
  EXPECT_EQ(d.text(C::txtZone), "07B");
  d.press(C::CmdClose);
  ASSERT_TRUE(d.closed());
  EXPECT_TRUE(d.locationChanged());
  EXPECT_EQ(v.loc_state, "DE");
  EXPECT_EQ(v.l_zone, "07B");
  EXPECT_FALSE(v.imploc_ndsmt);
}

TEST_F(ChgsFixture, ResetBringsBackTheStartValuesAndTheStartStatesCounties) {
  ChgsValues v = values("CA", "Alameda", "09B", 3, 4, "Y", "N");
  ChgsScreen d(ctx, v, ui);
  // Taken before the state changes, to prove that Reset restores the list as well as the texts.
  const auto caCounties = d.choices(C::cboLoc_county);
  chooseState(d, "Delaware");
  // Choice 0 is type 1, a change that Reset has to undo along with the state.
  d.choose(C::cmbConINSType, 0);
  d.press(C::Command1);
  EXPECT_EQ(d.choices(C::cboLoc_county), caCounties);
  EXPECT_EQ(d.text(C::cboInventory_statename), "California");
  EXPECT_EQ(d.text(C::cboLoc_county), "Alameda");
  EXPECT_EQ(d.text(C::txtZone), "09B");
  EXPECT_EQ(v.impconinstype, 3);
  EXPECT_EQ(v.impcontndsmt, "Y");
  EXPECT_TRUE(d.enabled(C::txtContNDSMT));
  d.press(C::CmdClose);
  EXPECT_TRUE(d.closed());
  // The state was changed and put back, so the location counts as unchanged when the dialog
  // closes.
  EXPECT_FALSE(d.locationChanged());
}

TEST_F(ChgsFixture, TheCountyBoxNeedsAState) {
  ChgsValues v = values("", "", "", 3, 3, "N", "N");
  ChgsScreen d(ctx, v, ui);
  EXPECT_FALSE(d.enter(C::cboLoc_county));
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"You must select a state first"});
}

// A county the table holds more than once (one record per zone band) is offered once, in order.
TEST(ChgsCounties, EachCountyOfTheStateOnceInNameOrder) {
  // A small table of its own, with names out of order and doubled on purpose, and with Wake in
  // both states so that a lookup by county alone would show.
  testing_support::TempDir dir;
  auto t = tables::Table::create(dir.file("counties.dbf"),
                                 {{"abrev", 'C', 2, 0}, {"county", 'C', 19, 0}, {"zone", 'C', 3, 0}});
  for (auto [state, county, zone] : std::vector<std::array<const char *, 3>>{
           {"NC", "Wake", "07B"}, {"NC", "Ashe", "06A"}, {"VA", "Wake", "07A"}, {"NC", "Wake", "08A"}, {"NC", "Ashe", "06B"}}) {
    tables::Record r = t->blank();
    r.set("abrev", state), r.set("county", county), r.set("zone", zone);
    t->append(r);
  }
  EXPECT_EQ(countiesOf(*t, "NC"), (std::vector<std::string>{"Ashe", "Wake"}));
  EXPECT_EQ(countiesOf(*t, "VA"), (std::vector<std::string>{"Wake"}));
  // Wake in NC is stored first with 07B and later with 08A.
  EXPECT_EQ(chg_zone(*t, "NC", "Wake"), "07B") << "the first record's zone";
}

TEST(PolScreen, LeavesOnlyWithAPolicyTrimmedAndPadded) {
  FakeUi ui;
  // A lone blank counts as no policy number.
  std::string policy = " ";
  PolScreen d(policy, ui);
  EXPECT_EQ(d.caption(), "Save");
  d.press();
  EXPECT_FALSE(d.closed());
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"Please Fill in a Policy Number"});
  EXPECT_TRUE(d.takeFocusToPolicy());
  // 15 characters are one more than the policy holds: the saved text below is "PX-1" and 10
  // blanks, 14 in all.
  EXPECT_FALSE(d.setText("123456789012345"));
  ASSERT_TRUE(d.setText("   PX-1 "));
  d.leave();
  // The caption turns from "Save" to "OK" once a policy has been entered and the box left.
  EXPECT_EQ(d.caption(), "OK");
  d.press();
  EXPECT_TRUE(d.closed());
  EXPECT_EQ(policy, "PX-1          ");
}

} // namespace
