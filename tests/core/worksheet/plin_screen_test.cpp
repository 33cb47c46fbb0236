/*
 * Drives a plant line entry screen with calls that stand for keys, clicks and leaving boxes, then
 * checks its mode, enabled controls, messages and the lines that reach the working tables. The
 * Screen helper holds one claim with two plants and a fake user interface. A test adjusts its
 * header or practices, calls open() to build the screen, and works through the boxes in order.
 * Schedule prices are a fixed size price times a factor for the practice, so expected amounts can
 * be worked out by hand.
 */
#include "core/worksheet/plin_screen.h"

#include "support/fake_ui.h"
#include "support/table_rows.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace core::worksheet {
namespace {

using C = PlinScreen::Control;
using Mode = PlinScreen::Mode;

Decimal dec(const char *s) { return *Decimal::parse(s); }

// Crop type BE: two container sizes and one caliper size; factors 1.15 / 1.00 / 1.00.
const std::vector<catalog::CropSize> kSizes = {
    {"BE", "C", "5A10", "#1", dec("10.00")},
    {"BE", "C", "5A20", "#3", dec("20.00")},
    {"BE", "D", "2A10", "1 in", dec("30.00")},
};

// The plant under test, a second plant in the same claim, and the screen opened on the first. The
// screen is declared last and so is destroyed first, before the tables, header and fake interface
// it was built from.
struct Screen {
  testing_support::FakeUi ui;
  WorkingTables w{12, 3};
  ClaimHeader header;
  // Container and caliper are allowed, highwide is not. open() copies this into the catalog, so a
  // test has to change it before that call.
  CropPractices practices{true, true, false};
  PlantId plant = 0;
  std::unique_ptr<PlinScreen> s;

  explicit Screen(const std::string &cust_name = "N", const std::string &grnd_req = "05A") {
    header.client_id = 12, header.list_no = 3;
    header.coninstype = 3, header.fginstype = 3;
    header.contndsmt = "N", header.fieldndsmt = "N", header.fieldrehab = "Y";
    header.zone = "07A", header.loc_county = "Jefferson          ";
    Plant p;
    p.serial = 501, p.cust_name = cust_name, p.ccode = "BE", p.store_code = "A1 ";
    p.cont_req = "05A-09B", p.grnd_req = grnd_req, p.name = "Buxus sempervirens";
    plant = w.addPlant(p);
    Plant other = p;
    other.serial = 502;
    Line far;
    far.line_no = 7; // the claim's highest number sits on another plant
    w.addLine(w.addPlant(other), far);
  }
  // Header changes are also made before this call. The lambdas capture nothing and read only
  // kSizes, so they do not depend on the local catalog staying alive.
  PlinScreen &open() {
    LineCatalog c;
    c.practices = practices;
    // One factor for each practice: a #1 container is capped at 10.00 × 1.15 = 11.50 and a #3 at
    // 20.00 × 1.15 = 23.00, while the 1 in caliper size stays at 30.00.
    c.factors = {dec("1.15"), dec("1.00"), dec("1.00")};
    c.sizes = [](std::string_view ccode, std::string_view st) {
      std::vector<catalog::CropSize> out;
      for (const auto &z : kSizes)
        if (z.ccode == ccode && z.sizetype == st) out.push_back(z);
      return out;
    };
    c.find = [](std::string_view ccode, std::string_view st, std::string_view size) -> std::optional<catalog::CropSize> {
      for (const auto &z : kSizes)
        if (z.ccode == ccode && z.sizetype == st && z.size == size) return z;
      return std::nullopt;
    };
    // Stored last to first, so that the stored order and the positions' differ.
    c.firstStored = [](std::string_view ccode, std::string_view st) -> std::optional<catalog::CropSize> {
      for (auto z = kSizes.rbegin(); z != kSizes.rend(); ++z)
        if (z->ccode == ccode && z->sizetype == st) return *z;
      return std::nullopt;
    };
    s = std::make_unique<PlinScreen>(w, plant, header, c, ui);
    return *s;
  }
  // New Line, then the boxes in screen order as the keyboard reaches them.
  void addLine(int practice, const char *size, const char *qty, const char *months, const char *market,
               const char *price, const char *field) {
    // Needs open() first, since the pointer is null until then. The order of the boxes matters:
    // months to recover decides whether months to market can be entered.
    PlinScreen &m = *s;
    m.press(C::cmgLb_newline);
    m.enter(C::optContainer);
    m.choosePractice(practice);
    m.leave(C::opgPlin_stype, "");
    m.enter(C::cboSizechoice);
    m.chooseSize(size);
    m.leave(C::txtQty, qty);
    // A refused entry ends this helper without saving, but not the calling test, which goes on
    // with the screen still in adding mode.
    ASSERT_TRUE(m.leave(C::txtMos_recovr, months));
    // With a letter such as U or D in months to recover this box refuses the cursor, so the market
    // argument is ignored. A null price likewise keeps the schedule price.
    if (m.enterable(C::txtMos_market)) m.leave(C::txtMos_market, market);
    if (price) m.leave(C::txtPrice, price);
    m.leave(C::txtField_id, field);
    m.press(C::cmdSave);
  }
  // Returns copies in the order the working tables list them, so a test can hold them and compare
  // them with what a later edit stores.
  std::vector<Line> lines() const {
    std::vector<Line> out;
    for (LineId id : w.linesOf(plant)) out.push_back(w.line(id));
    return out;
  }
};

// The mode test looks only at the controls in this list, so a new control has to be added here
// before its state is checked.
const std::vector<C> kAll = {
    C::txtW_A,        C::opgPlin_stype, C::optContainer,  C::optCaliper,     C::optHighwide,   C::cboSizechoice,
    C::txtPrice_cap,  C::txtQty,        C::txtMos_recovr, C::txtMos_market,  C::txtPct_value,  C::txtPct_damage,
    C::txtPrice,      C::txtPrice_a,    C::txtField_id,   C::txtUninsured,   C::txtAmt_unins,  C::txtSubtotal_ui,
    C::txtNdsmt,      C::txtRehab,      C::txtSubtotal,   C::txtSubtotal_a,  C::cmgLb_newline, C::cmgLb_editline,
    C::cmgLb_deline,  C::cmdSave,       C::cmdCancel,     C::cmgChoice,
};

const std::set<C> kEntering = {C::txtQty,       C::txtMos_recovr, C::txtMos_market, C::txtPct_value, C::txtPct_damage,
                               C::txtPrice,     C::txtPrice_a,    C::txtField_id,   C::txtUninsured, C::txtAmt_unins,
                               C::cmdSave,      C::cmdCancel};

std::set<C> operator+(std::set<C> a, const std::set<C> &b) {
  a.insert(b.begin(), b.end());
  return a;
}

// One row of the mode test: the settings put in place before open(), the steps run after it, and
// the mode and exact set of enabled controls expected at the end.
struct ModeCase {
  const char *name;
  CropPractices practices;
  std::string contndsmt, fieldrehab;
  std::function<void(Screen &)> act;
  Mode mode;
  std::set<C> enabled;
};

TEST(PlinScreen, ModesAndValuesDecideTheEnabledControls) {
  // A new line can still choose its practice and size, an existing one cannot, so the editing
  // cases start from kEntering alone.
  const std::set<C> adding = kEntering + std::set<C>{C::opgPlin_stype, C::cboSizechoice};
  auto oneLine = [](Screen &f) { f.addLine(1, "#1", "10", "3", "12", nullptr, "A1"); };
  const std::vector<ModeCase> cases = {
      {"browsing, no line", {true, true, false}, "N", "Y", [](Screen &) {}, Mode::browsing,
       {C::cmgLb_newline, C::cmgChoice}},
      {"browsing, a line", {true, true, false}, "N", "Y", oneLine, Mode::browsing,
       {C::cmgLb_newline, C::cmgChoice, C::cmgLb_editline, C::cmgLb_deline}},
      {"adding a container line", {true, true, false}, "N", "Y", [](Screen &f) { f.s->press(C::cmgLb_newline); },
       Mode::adding, adding + std::set<C>{C::optContainer, C::optCaliper}},
      {"adding a caliper line with rehab allowed", {true, true, true}, "N", "Y",
       [](Screen &f) {
         f.s->press(C::cmgLb_newline);
         f.s->choosePractice(2);
       },
       Mode::adding, adding + std::set<C>{C::optContainer, C::optCaliper, C::optHighwide, C::txtRehab}},
      {"adding a caliper line, rehab not allowed", {true, true, false}, "N", "N",
       [](Screen &f) {
         f.s->press(C::cmgLb_newline);
         f.s->choosePractice(2);
       },
       Mode::adding, adding + std::set<C>{C::optContainer, C::optCaliper}},
      {"adding on a crop type without container sizes", {false, true, true}, "N", "N",
       [](Screen &f) { f.s->press(C::cmgLb_newline); }, Mode::adding,
       adding + std::set<C>{C::optCaliper, C::optHighwide}},
      {"editing", {true, true, false}, "N", "Y",
       [&](Screen &f) {
         oneLine(f);
         f.s->press(C::cmgLb_editline);
       },
       Mode::editing, kEntering},
      {"editing above the cap where the claim allows endorsement", {true, true, false}, "Y", "Y",
       [&](Screen &f) {
         // The line is a #1 container with a cap of 11.50, so the 12.00 typed below exceeds it.
         // The endorsement box opens because contndsmt is Y; the next case repeats the steps with
         // N and expects it shut.
         oneLine(f);
         f.s->press(C::cmgLb_editline);
         f.s->leave(C::txtPrice, "12.00");
       },
       Mode::editing, kEntering + std::set<C>{C::txtNdsmt}},
      {"editing above the cap, claim without endorsement", {true, true, false}, "N", "Y",
       [&](Screen &f) {
         oneLine(f);
         f.s->press(C::cmgLb_editline);
         f.s->leave(C::txtPrice, "12.00");
       },
       Mode::editing, kEntering},
  };
  for (const ModeCase &c : cases) {
    SCOPED_TRACE(c.name);
    Screen f;
    f.practices = c.practices;
    f.header.contndsmt = c.contndsmt;
    f.header.fieldrehab = c.fieldrehab;
    f.open();
    c.act(f);
    EXPECT_EQ(f.s->mode(), c.mode);
    std::set<C> got;
    for (C ctl : kAll)
      if (f.s->enabled(ctl)) got.insert(ctl);
    EXPECT_EQ(got, c.enabled);
  }
}

TEST(PlinScreen, EachBoxRefusesTheCursorByItsOwnRule) {
  Screen f;
  PlinScreen &m = f.open();
  m.press(C::cmgLb_newline);
  EXPECT_EQ(m.values().sizetype, "C"); // a first line has its practice before any box is reached
  EXPECT_EQ(m.values().sizechoice, "#1");
  EXPECT_FALSE(m.enterable(C::txtMos_market)); // nothing typed yet
  EXPECT_FALSE(m.enterable(C::txtPrice_a));
  EXPECT_FALSE(m.enterable(C::txtAmt_unins));
  EXPECT_FALSE(m.enterable(C::txtPct_value));
  // A number in months to recover opens months to market. The letter s shuts it again and lets the
  // price after damage be typed instead.
  m.leave(C::txtMos_recovr, "2");
  EXPECT_TRUE(m.enterable(C::txtMos_market));
  m.leave(C::txtMos_recovr, "s");
  EXPECT_FALSE(m.enterable(C::txtMos_market));
  EXPECT_TRUE(m.enterable(C::txtPrice_a));
  EXPECT_TRUE(m.enter(C::txtUninsured));
  m.leave(C::txtUninsured, "y");
  EXPECT_TRUE(m.enterable(C::txtAmt_unins));

  // An undamaged line turns the uninsured loss off and keeps the cursor out.
  m.leave(C::txtMos_recovr, "u");
  EXPECT_FALSE(m.enter(C::txtUninsured));
  EXPECT_EQ(m.values().uninsured, "N");
  EXPECT_EQ(m.values().amt_unins, Decimal());

  // A refused months entry keeps the cursor, says why and stays in the box as typed; a blank one too.
  for (const char *typed : {"x", "0", "1000", "-2", "  "}) {
    EXPECT_FALSE(m.leave(C::txtMos_recovr, typed)) << typed;
    EXPECT_EQ(f.ui.alerts.back(), kMosRecovrMessage) << typed;
    EXPECT_EQ(m.text(C::txtMos_recovr), typed);
  }
  EXPECT_TRUE(m.leave(C::txtMos_recovr, "4"));
  EXPECT_EQ(m.text(C::txtMos_recovr), "4.00");
  // Save finds a refused entry first; Cancel leaves whatever the box holds.
  EXPECT_FALSE(m.leave(C::txtMos_recovr, ""));
  m.leave(C::txtField_id, "a1");
  m.press(C::cmdSave);
  EXPECT_EQ(f.ui.alerts.back(), "You must make an entry in Months to Recover");
  EXPECT_EQ(m.takeFocus(), C::txtMos_recovr);
  EXPECT_EQ(m.mode(), Mode::adding);
  m.press(C::cmdCancel);
  EXPECT_EQ(m.mode(), Mode::browsing);
  // No line is stored yet, so after Cancel there is nothing to fall back on and the box is blank.
  EXPECT_EQ(m.text(C::txtMos_recovr), "");
}

TEST(PlinScreen, StoresNewLinesWithTheClaimsNextNumbersAndUpdatesOnlyTheEntries) {
  Screen f;
  PlinScreen &m = f.open();
  f.addLine(1, "#3", "100", "3", "12", nullptr, "a1"); // schedule price 20.00 × 1.15
  f.addLine(2, "1 in", "7", "1", "3", "9.99", "B2");
  ASSERT_TRUE(f.ui.alerts.empty()) << f.ui.alerts.front();
  std::vector<Line> got = f.lines();
  ASSERT_EQ(got.size(), 2u);
  const Line &cal = got[0], &cont = got[1]; // size-position order: 2A10 before 5A20
  // Numbers follow the order of entry and go on from the 7 on the other plant: 8 for the container
  // line, 9 for the caliper line, although the caliper line is listed first.
  EXPECT_EQ(cont.line_no, 8);
  EXPECT_EQ(cal.line_no, 9);
  EXPECT_EQ(cont.serial, 501);
  EXPECT_EQ(cont.client_id, 12);
  EXPECT_EQ(cont.list_no, 3);
  EXPECT_EQ(cont.sizetype, "C");
  EXPECT_EQ(cont.pkg, "Container");
  EXPECT_EQ(cont.size, "#3         ");
  EXPECT_EQ(cont.position, "5A20");
  EXPECT_EQ(cont.price, dec("23.00"));
  EXPECT_EQ(cont.price_cap, dec("23.00"));
  EXPECT_EQ(cont.price_a, dec("17.25"));
  // Months to recover is kept as right-aligned text because it can also hold a letter; months to
  // market is a decimal.
  EXPECT_EQ(cont.mos_recovr, "  3.00");
  EXPECT_EQ(cont.mos_market, dec("12.00"));
  // Recovery takes 3 of the 12 months to market, so 25% is damage and 75% of the value is left:
  // 23.00 × 0.75 = 17.25. For 100 plants that makes 2300 before and 1725 after.
  EXPECT_EQ(cont.pct_value, 75);
  EXPECT_EQ(cont.pct_damage, 25);
  EXPECT_EQ(cont.subtotal, 2300);
  EXPECT_EQ(cont.subtotal_a, 1725);
  EXPECT_EQ(cont.field_id, "A1");
  EXPECT_EQ(cont.w_a, "N");
  EXPECT_EQ(cal.pkg, "Field-Cal");
  EXPECT_EQ(cal.price, dec("9.99"));
  EXPECT_EQ(cal.price_cap, dec("30.00"));
  // 1 of 3 months leaves 67% after rounding, so the price after damage is 9.99 × 0.67 = 6.69.
  // Seven plants come to 69.93 and 46.83, stored as the whole amounts 70 and 47.
  EXPECT_EQ(cal.subtotal, 70);
  EXPECT_EQ(cal.subtotal_a, 47);
  EXPECT_EQ(m.currentRow(), 0); // the stored line stays current

  // Edit: the entries change, the line's number, size and cap stay.
  m.press(C::cmgLb_editline);
  EXPECT_EQ(m.takeFocus(), C::txtQty);
  m.leave(C::txtQty, "10");
  m.enter(C::txtUninsured);
  m.leave(C::txtUninsured, "Y"); // the whole loss per plant: 9.99 - 6.69
  m.leave(C::txtRehab, "4");
  m.press(C::cmdSave);
  Line edited = f.lines()[0];
  EXPECT_EQ(edited.line_no, 9);
  EXPECT_EQ(edited.qty, 10);
  EXPECT_EQ(edited.rehab, 4);
  EXPECT_TRUE(edited.uninsured);
  EXPECT_EQ(edited.amt_unins, dec("3.30"));
  // For ten plants 99.90 rounds to 100, 66.90 to 67, and the uninsured 33.00 is 33, so the last
  // two add up to the first.
  EXPECT_EQ(edited.subtotal, 100);
  EXPECT_EQ(edited.subtotal_a, 67);
  EXPECT_EQ(edited.subtotal_u, 33);
  EXPECT_EQ(edited.price_cap, dec("30.00"));
  EXPECT_EQ(edited.size, cal.size);
  EXPECT_EQ(f.w.lineCount(), 3u);
}

TEST(PlinScreen, ListRowsLineUpInFixedColumns) {
  Screen f;
  PlinScreen &m = f.open();
  f.addLine(1, "#1", "100", "3", "12", "10.00", "A1");
  f.addLine(1, "#3", "5", "D", "", nullptr, "B");
  // Rows are ordered by size position, 5A10 before 5A20. The second line has D for months, so its
  // market column is blank and its value after damage is 0, while the subtotal before damage is 5
  // × 23.00 = 115.
  ASSERT_EQ(m.rows().size(), 2u);
  // field, qty, rehab, size, months to recover and to market, VF%, price, flag, price after, subtotals
  EXPECT_EQ(m.rows()[0], std::string("A1 ") + "     100 " + "       0 " + "#1          " + "  3.00 " + " 12.00" + "  75 " +
                             "  10.00 " + "  " + "   7.50 " + "      1000" + "       750" + "         0");
  EXPECT_EQ(m.rows()[1], std::string("B  ") + "       5 " + "       0 " + "#3          " + "   D   " + "      " + "   0 " +
                             "  23.00 " + "  " + "   0.00 " + "       115" + "         0" + "         0");
}

TEST(PlinScreen, NewLineCopiesTheCurrentLineAndAsksAboutAReducedPrice) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    Screen f;
    PlinScreen &m = f.open();
    f.addLine(1, "#1", "10", "U", "", "8.00", "C3");
    // The answer is set after addLine(), whose own New Line has no earlier line to copy. Yes keeps
    // the copied 8.00, no returns to the schedule price of 11.50.
    f.ui.answers = {keep};
    m.press(C::cmgLb_newline);
    EXPECT_EQ(f.ui.questions.back(), "Continue using reduced price of $8.00 instead of $11.50?");
    EXPECT_EQ(m.values().price, dec(keep ? "8.00" : "11.50"));
    EXPECT_EQ(m.values().sizechoice, "#1");
    EXPECT_EQ(m.values().field_id, "C3");
    EXPECT_EQ(m.values().qty, 0);
    EXPECT_EQ(m.takeFocus(), C::opgPlin_stype);
  }
}

TEST(PlinScreen, AnotherLineCannotBeChosenWhileOneIsEnteredAndCancelDropsTheEntries) {
  Screen f;
  PlinScreen &m = f.open();
  f.addLine(1, "#1", "10", "U", "", nullptr, "A1");
  f.addLine(1, "#3", "20", "U", "", nullptr, "A1");
  EXPECT_TRUE(m.select(0));
  m.open(0);
  EXPECT_EQ(m.mode(), Mode::editing);
  m.leave(C::txtQty, "99");
  EXPECT_FALSE(m.select(1));
  EXPECT_EQ(f.ui.alerts.back(), PlinScreen::kMustSave);
  EXPECT_EQ(m.currentRow(), 0);
  // The first Escape acts as Cancel and brings back the stored 10. The second, with nothing being
  // entered, closes the screen.
  m.escape();
  EXPECT_EQ(m.mode(), Mode::browsing);
  EXPECT_EQ(m.values().qty, 10);
  EXPECT_EQ(f.lines()[0].qty, 10);
  EXPECT_FALSE(m.closed());
  m.escape();
  EXPECT_TRUE(m.closed());
}

TEST(PlinScreen, DeleteMakesTheLineBeforeCurrent) {
  Screen f;
  PlinScreen &m = f.open();
  f.addLine(1, "#1", "10", "U", "", nullptr, "A1");
  f.addLine(1, "#3", "20", "U", "", nullptr, "A1");
  f.addLine(2, "1 in", "30", "U", "", nullptr, "A1");
  ASSERT_EQ(m.rows().size(), 3u);
  // The list runs by size position: the caliper line with 30 plants, #1 with 10, then #3 with 20.
  // Row 2 is therefore #3, and deleting it makes #1 current.
  m.select(2);
  f.ui.answers = {false};
  m.press(C::cmgLb_deline);
  EXPECT_EQ(f.ui.questions.back(), PlinScreen::kDeleteQuestion);
  EXPECT_EQ(m.rows().size(), 3u);
  f.ui.answers = {true};
  m.press(C::cmgLb_deline);
  EXPECT_EQ(m.currentRow(), 1);
  EXPECT_EQ(m.values().qty, 10);
  m.select(0);
  f.ui.answers = {true, true};
  m.press(C::cmgLb_deline); // the first: the next becomes first and current
  EXPECT_EQ(m.currentRow(), 0);
  EXPECT_EQ(m.values().qty, 10);
  m.press(C::cmgLb_deline);
  EXPECT_TRUE(m.rows().empty());
  EXPECT_FALSE(m.enabled(C::cmgLb_editline));
  EXPECT_FALSE(m.enabled(C::cmgLb_deline));
  EXPECT_EQ(f.lines().size(), 0u);
}

TEST(PlinScreen, PracticeChangeResetsSizePriceAndRehabAndWarnsWithoutBlocking) {
  Screen f("N", "09A"); // field-grown plants are insurable from zone 09A only
  PlinScreen &m = f.open();
  m.press(C::cmgLb_newline);
  m.enter(C::optContainer);
  EXPECT_EQ(m.values().sizechoice, "#1"); // the Container choice reached on a line without practice
  EXPECT_EQ(m.values().price, dec("11.50"));
  m.choosePractice(2);
  EXPECT_EQ(m.sizes(), std::vector<std::string>{"1 in"});
  EXPECT_EQ(m.values().price_cap, dec("30.00"));
  m.leave(C::txtRehab, "3");
  EXPECT_EQ(m.values().rehab, 3);
  m.leave(C::opgPlin_stype, "");
  // The claim's zone 07A is below the required 09A. Leaving the practice group only warns, so
  // another practice can still be picked.
  EXPECT_EQ(f.ui.alerts.back(), "This practice is not insurable for county ; Jefferson in HZ 07A!");
  EXPECT_EQ(m.mode(), Mode::adding);
  m.enter(C::optCaliper);
  m.choosePractice(1);
  // Going back to a container clears the 3 entered above and shuts the box, so no rehab amount
  // stays behind where it can no longer be changed.
  EXPECT_EQ(m.values().rehab, 0);
  EXPECT_FALSE(m.enabled(C::txtRehab));
  EXPECT_EQ(m.sizes(), (std::vector<std::string>{"#1", "#3"}));
  EXPECT_EQ(m.values().sizechoice, "#3"); // "1 in" has no container size: the size stored first
  EXPECT_EQ(m.values().price, dec("23.00"));
  m.choosePractice(2);
  m.leave(C::txtMos_recovr, "D");
  m.leave(C::txtField_id, "F1");
  m.press(C::cmdSave); // the check at Save does block
  EXPECT_EQ(f.ui.alerts.back(), "This practice is not insurable for  ; Jefferson in HZ 07A!");
  EXPECT_EQ(m.mode(), Mode::adding);
}

TEST(PlinScreen, WrittenAgreementPlantShowsNAAndAsksForTheAgreementPrice) {
  Screen f("Y");
  PlinScreen &m = f.open();
  // A cust_name of Y makes this a written agreement plant. It has no schedule cap, so N/A takes
  // the place of the cap box.
  EXPECT_TRUE(m.visible(C::txtNotapli));
  EXPECT_FALSE(m.visible(C::txtPrice_cap));
  EXPECT_EQ(m.text(C::txtNotapli), "N/A");
  EXPECT_EQ(m.text(C::txtW_A), "Y");
  EXPECT_EQ(m.hint(C::txtPrice), "Enter price.  Use price from written agreement. ");
  f.addLine(1, "#3", "4", "D", "", "42.00", "W1");
  std::vector<Line> got = f.lines();
  ASSERT_EQ(got.size(), 1u) << (f.ui.alerts.empty() ? "" : f.ui.alerts.back());
  // The typed 42.00 is well over the 23.00 schedule price of a #3 and is accepted, with the cap
  // stored as zero. The position still comes from the size, and 4 × 42.00 = 168.
  EXPECT_EQ(got[0].price, dec("42.00"));
  EXPECT_EQ(got[0].price_cap, Decimal());
  EXPECT_EQ(got[0].w_a, "Y");
  EXPECT_EQ(got[0].position, "5A20");
  EXPECT_EQ(got[0].subtotal, 168);
}

TEST(PlinScreen, HintsFollowTheLine) {
  Screen f;
  f.header.contndsmt = "Y";
  PlinScreen &m = f.open();
  m.press(C::cmgLb_newline);
  m.enter(C::optContainer);
  // The limit shown is one cent above the cap of 11.50, so a price equal to the cap still fits.
  // The uninsured hint below works the same way: 10.00 less 7.50 is 2.50, shown as 2.51.
  EXPECT_EQ(m.hint(C::txtPrice), "Enter price.  Price must be less than $11.51.");
  m.leave(C::txtMos_recovr, "3");
  m.leave(C::txtMos_market, "12");
  m.leave(C::txtPrice, "10.00");
  m.enter(C::txtUninsured);
  m.leave(C::txtUninsured, "Y");
  EXPECT_EQ(m.hint(C::txtAmt_unins), "Enter amt. due to uninsured loss.  Must be less than 2.51");
  m.leave(C::txtPrice, "20.00"); // above 1.5 × 11.50: the flag is set in upper case
  m.endorsementKey(' ');
  EXPECT_EQ(m.values().ndsmt, "E");
  // 12.00 is above the cap of 11.50 but below 1.5 × 11.50 = 17.25, so the flag turns to lower case
  // on leaving the price, with no further key press.
  m.leave(C::txtPrice, "12.00");
  EXPECT_EQ(m.values().ndsmt, "e");
  EXPECT_EQ(m.toolTip(C::txtNdsmt), "Type E for price endorse. ");
  m.enter(C::lstPlin_list);
  EXPECT_EQ(f.ui.statuses.back(), "Double click on the line to edit line");
}

TEST(PlinScreen, PracticesOfACropTypeComeFromItsRecordAndHelpFollowsTheScreen) {
  testing_support::TempDir dir;
  {
    testing_support::TableRows t(dir.file("ap_stype.dbf"),
                                 {{"ccode", 'C', 2}, {"container", 'L', 1}, {"caliper", 'L', 1}, {"highwide", 'L', 1}});
    t.row({"AN", "T", "F", "F"}).row({"BE", "F", "T", "T"});
  }
  auto table = tables::Table::open(dir.file("ap_stype.dbf"), tables::OpenMode::ReadOnly);
  const std::vector<std::pair<const char *, std::array<bool, 3>>> cases = {
      {"AN", {true, false, false}}, {"BE", {false, true, true}}, {"ZZ", {false, false, false}}};
  for (const auto &[code, want] : cases) {
    // ZZ has no record in the table and must give no practices at all.
    const CropPractices p = practicesOf(*table, code);
    EXPECT_EQ((std::array<bool, 3>{p.container, p.caliper, p.highwide}), want) << code;
  }

  Screen f;
  f.ui.topic = "Plant Name Screen";
  std::string during;
  // The callback plays the user. One Escape closes the screen, as nothing is being entered, and an
  // empty catalog will do because no line is added. The topic is noted inside the callback, since
  // the caller's topic is back once ap_plini returns.
  ap_plini(f.w, f.plant, f.header, LineCatalog{}, f.ui, [&](PlinScreen &s) {
    during = f.ui.topic;
    s.escape();
    EXPECT_TRUE(s.closed());
  });
  EXPECT_EQ(during, PlinScreen::kHelpTopic);
  EXPECT_EQ(f.ui.topic, "Plant Name Screen");
}

} // namespace
} // namespace core::worksheet
