/*
 * Drives the client report's selection screen through its controls and checks what it enables,
 * selects and hands on. The fixture builds a claim database with one client and one claim, and its
 * runner records the row count and criteria text in place of printing. Switches open their boxes,
 * choices and typed text fill the selection, and Generate turns that selection into either a
 * recorded report or an alert.
 */
#include "support/clis_fixture.h"
#include "core/reports/repc_screen.h"

#include <gtest/gtest.h>

namespace {

using C = core::reports::RepcControl;

struct RepcFixture {
  clis_test::ClisFixture f;
  std::vector<std::pair<std::size_t, std::string>> reports; // rows and criteria handed to the runner
  // Declared last so that it is destroyed first, before the database and the list its runner
  // writes to.
  std::unique_ptr<core::reports::RepcScreen> screen;

  RepcFixture() {
    f.addClient(1, "Carter Nursery", "FL300");
    f.addClaim(1, 1, {.claim_no = 4});
    // The runner captures this, so the fixture must stay where it was constructed and not be
    // copied or moved.
    core::reports::RepcContext ctx{*f.data->client, *f.data->ap_listc, *f.nstat, *f.counties, *f.causes,
                                   [this](const auto &rows, const std::string &criteria) { reports.push_back({rows.size(), criteria}); }};
    screen = std::make_unique<core::reports::RepcScreen>(ctx, f.ui);
  }
  // Chooses by visible text: the control is entered first, then the entry's position in the
  // current list is passed to choose. A failed ASSERT leaves only this helper, and the calling
  // test goes on.
  void pick(C c, const std::string &entry) {
    ASSERT_TRUE(screen->enter(c));
    const auto list = screen->choices(c);
    const auto it = std::find(list.begin(), list.end(), entry);
    ASSERT_NE(it, list.end()) << entry;
    screen->choose(c, int(it - list.begin()));
  }
};

TEST(RepcScreen, EnablesTheBoxesOfTheSwitchesThatAreOn) {
  RepcFixture x;
  auto &s = *x.screen;
  const std::vector<C> boxes = {C::txtBegname, C::txtEndname, C::txtBegpolicy, C::txtEndpolicy, C::cboSelestate, C::chkLimcnty,
                                C::cboSelecnty, C::cboSelecause, C::txtBegdate, C::txtEnddate};
  struct Case {
    std::vector<C> on;
    std::vector<C> enabled;
  } cases[] = {
      {{}, {}},
      {{C::chkLimname}, {C::txtBegname, C::txtEndname}},
      {{C::chkLimpolicy, C::chkLimdate}, {C::txtBegpolicy, C::txtEndpolicy, C::txtBegdate, C::txtEnddate}},
      {{C::chkLimstate}, {C::cboSelestate, C::chkLimcnty}},
      {{C::chkLimstate, C::chkLimcnty}, {C::cboSelestate, C::chkLimcnty, C::cboSelecnty}},
      {{C::chkLimcnty}, {}}, // without the state switch the county stays off
      {{C::chkLimcause}, {C::cboSelecause}},
  };
  for (const auto &c : cases) {
    // The cases share one screen, so switches left on by the case before are cleared first.
    for (C sw : {C::chkLimname, C::chkLimpolicy, C::chkLimstate, C::chkLimcnty, C::chkLimcause, C::chkLimdate}) s.setChecked(sw, false);
    for (C sw : c.on) s.setChecked(sw, true);
    // Goes through the full list of boxes, so one that is enabled without its switch fails as well
    // as one that stays off.
    for (C b : boxes) {
      const bool expected = std::find(c.enabled.begin(), c.enabled.end(), b) != c.enabled.end();
      EXPECT_EQ(s.enabled(b), expected) << core::reports::repcControlName(b);
    }
  }
  for (C always : {C::chkLimname, C::chkLimstate, C::opgOrder4, C::cmdGenerate, C::cmdExit}) EXPECT_TRUE(s.enabled(always));
}

TEST(RepcScreen, TheCountyListWaitsForAStateAndFollowsIt) {
  RepcFixture x;
  auto &s = *x.screen;
  s.setChecked(C::chkLimstate, true);
  s.setChecked(C::chkLimcnty, true);
  // Entering is refused while no state is chosen, even though both switches are on.
  EXPECT_FALSE(s.enter(C::cboSelecnty));
  EXPECT_EQ(x.f.ui.alerts, std::vector<std::string>{"You must select a state first"});

  x.pick(C::cboSelestate, "Florida");
  EXPECT_EQ(s.selection().loc_state, "FL");
  // The list opens with a blank entry, so the first real county has index 1.
  EXPECT_EQ(s.choices(C::cboSelecnty), (std::vector<std::string>{"      ", "Alachua", "Dade"}));
  x.pick(C::cboSelecnty, "Dade");
  x.pick(C::cboSelestate, "Florida"); // the same state keeps the county
  // The box's text and the selection are separate: the text is empty here while the selection
  // still holds Dade.
  EXPECT_EQ(s.text(C::cboSelecnty), "");
  EXPECT_EQ(tables::text::trim(s.selection().selecnty), "Dade");
  // A different state drops the chosen county, which may not exist there, and the list is rebuilt
  // for the new state.
  x.pick(C::cboSelestate, "Georgia");
  EXPECT_EQ(tables::text::trim(s.selection().selecnty), "");
  EXPECT_EQ(s.choices(C::cboSelecnty), (std::vector<std::string>{"      ", "Fulton"}));
}

TEST(RepcScreen, GenerateRunsTheReportOrSaysNothingMatches) {
  RepcFixture x;
  auto &s = *x.screen;
  s.setChecked(C::chkLimcause, true);
  x.pick(C::cboSelecause, "Hurricane");
  // The list shows the cause's name, but the selection keeps its code.
  EXPECT_EQ(s.selection().loss_code, "02");
  // The one claim has another cause, so the runner is not called and the screen stays open for a
  // new choice.
  s.press(C::cmdGenerate);
  EXPECT_EQ(x.f.ui.alerts, std::vector<std::string>{"No data matches the selected criteria!"});
  EXPECT_TRUE(x.reports.empty());
  EXPECT_FALSE(s.closed());

  x.pick(C::cboSelecause, "Freeze");
  x.pick(C::opgOrder4, "Client");
  s.press(C::cmdGenerate);
  ASSERT_EQ(x.reports.size(), 1u);
  // The first member is the number of rows handed over, here the fixture's single claim.
  EXPECT_EQ(x.reports[0].first, 1u);
  EXPECT_EQ(x.reports[0].second, "CAUSE OF LOSS =Freeze ORDER BY NAME, CLAIM NO.");
  // The claims are read under the progress window, which is gone before the report runs.
  EXPECT_EQ(x.f.ui.progressTexts.back(), "Preparing Client Information Report;;Claims read: 1 of 1");
  EXPECT_FALSE(x.f.ui.progressShowing);
  s.press(C::cmdExit);
  EXPECT_TRUE(s.closed());
}

TEST(RepcScreen, TypedTextsAndDates) {
  RepcFixture x;
  auto &s = *x.screen;
  s.setChecked(C::chkLimname, true);
  s.setText(C::txtBegname, "  carter  ");
  // Outer blanks are removed before the name is padded to 55 characters; the letter case is kept
  // here and raised only in the criteria text.
  EXPECT_EQ(s.selection().begname, tables::text::pad("carter", 55));
  s.setChecked(C::chkLimdate, true);
  s.setText(C::txtBegdate, "04/01/08  ");
  // Leaving the box is what parses the text: 04/01/08 becomes 2008 and is shown again with four
  // year digits.
  EXPECT_TRUE(s.leave(C::txtBegdate));
  EXPECT_EQ(s.selection().begdate, (tables::Date{2008, 4, 1}));
  EXPECT_EQ(s.text(C::txtBegdate), "04/01/2008");
  s.setText(C::txtEnddate, "02/30/2008");
  // February 30 does not exist, so leaving is refused and the end date stays blank.
  EXPECT_FALSE(s.leave(C::txtEnddate));
  EXPECT_TRUE(s.selection().enddate.blank());
  s.press(C::cmdGenerate);
  // The blank end name and end date add no upper limits to the text. at(0) throws if no report
  // ran.
  EXPECT_EQ(x.reports.at(0).second, "NAME >= CARTER AND DATE OF LOSS >= 04/01/2008 ORDER BY POLICY,CLAIM NO. ");
}

} // namespace
