/*
 * Checks the appraisal worksheet reports from the claim's working tables up to the finished report
 * passed to a callback. r1_list picks and orders the rows and works out flags and subtotals;
 * rep2_rows narrows them by a user's selection, which criteria puts into words. ap_rep1,
 * ap_reprehab and ap_rep2 wrap the rows in a WorksheetReport, or raise an alert when there are
 * none. Many tests share the claim from claimTables, so the same line numbers recur throughout and
 * a change to that claim shifts many expectations. The last tests cover report file names and the
 * two overlaid runs of a plant name.
 */
#include "core/reports/rep2_screen.h"
#include "core/reports/worksheet_report.h"
#include "support/fake_ui.h"
#include "support/table_rows.h"
#include "support/temp_dir.h"
#include "support/worksheet_claim.h"

#include <gtest/gtest.h>

namespace {

using core::reports::R1Row;
using core::reports::Rep2Selection;
using core::reports::WorksheetReport;
using tables::Decimal;
using testing_support::kClaimClient;

// Keeps the order of the rows, so comparing the result checks the sorting as well as which lines
// were picked.
std::vector<std::int64_t> lineNos(const std::vector<R1Row> &rows) {
  std::vector<std::int64_t> out;
  for (const R1Row &r : rows) out.push_back(r.line_no);
  return out;
}

// Returns a reference into the caller's vector, valid only while that vector lives and is not
// changed. A missing line throws, since there is no row to refer to.
const R1Row &byLine(const std::vector<R1Row> &rows, std::int64_t line_no) {
  for (const R1Row &r : rows)
    if (r.line_no == line_no) return r;
  throw std::runtime_error("no such line");
}

TEST(WorksheetReport, R1ListOrderLinersAndPractice) {
  const auto w = testing_support::claimTables();
  struct Case {
    const char *practice;
    bool rehab;
    std::vector<std::int64_t> lines;
  };
  // Containers: crop types in code order, liners ("zz") after them; 7Q99 is no liner, 7Q98 is.
  // Field grown: caliper before high/wide of one plant; a field line before 7Q99 is no liner.
  for (const Case &c : std::vector<Case>{{"C", false, {6, 5, 9, 1, 2, 7}},
                                         {"F", false, {8, 10, 3, 4}},
                                         {"X", false, {8, 10, 3, 4}},
                                         {"F", true, {8, 10, 3}},
                                         {"C", true, {}}}) {
    const auto rows = core::reports::r1_list(w, kClaimClient, c.practice, c.rehab);
    EXPECT_EQ(lineNos(rows), c.lines) << c.practice << c.rehab;
    for (const R1Row &r : rows) EXPECT_EQ(r.sccode == "zz", r.line_no == 2 || r.line_no == 7) << r.line_no;
  }
  // A client number that is not in the tables gives an empty list, not an error.
  EXPECT_TRUE(core::reports::r1_list(w, kClaimClient + 1, "C", false).empty());
}

TEST(WorksheetReport, FlagsSubtotalsAndTheWrittenAgreementPlantKeepsItsLines) {
  const auto w = testing_support::claimTables();
  auto rows = core::reports::r1_list(w, kClaimClient, "C", false);
  auto field = core::reports::r1_list(w, kClaimClient, "F", false);
  // Both practices go into one vector so that the table below can look up any line by its number.
  rows.insert(rows.end(), field.begin(), field.end());
  struct Case {
    std::int64_t line;
    const char *flag;
    std::int64_t subtotal, subtotal_a, subtotal_ui;
    const char *w_a;
  };
  for (const Case &c : std::vector<Case>{{1, "  ", 294, 176, 0, "N"},    // at the maximum price
                                         {2, "* ", 220, 0, 0, "N"},      // below it
                                         {3, "*e", 650, 325, 75, "N"},
                                         {4, "*E", 450, 120, 0, "N"},
                                         {5, "* ", 750, 600, 90, "N"},
                                         {9, "  ", 210, 84, 42, "Y"},    // serial 101 as a written agreement plant
                                         {10, "  ", 320, 176, 0, "Y"}}) {
    const R1Row &r = byLine(rows, c.line);
    EXPECT_EQ(r.flag, c.flag) << c.line;
    EXPECT_EQ(r.subtotal, c.subtotal) << c.line;
    EXPECT_EQ(r.subtotal_a, c.subtotal_a) << c.line;
    EXPECT_EQ(r.subtotal_ui, c.subtotal_ui) << c.line;
    EXPECT_EQ(r.w_a, c.w_a) << c.line;
  }
  EXPECT_EQ(byLine(rows, 1).serial, byLine(rows, 9).serial);
  EXPECT_NE(byLine(rows, 1).name, byLine(rows, 9).name);
}

TEST(WorksheetReport, PriceFlagAndWholeUnitRounding) {
  struct Case {
    const char *price, *cap, *ndsmt, *flag;
  };
  // The flag is two characters wide. Below the cap it is a star and a blank even for an endorsed
  // price; at the cap it is blank; above it the star is followed by the endorsement letter. A cap
  // of 0 flags nothing here.
  for (const Case &c : std::vector<Case>{{"9.99", "10.00", " ", "* "}, {"9.99", "10.00", "e", "* "}, {"10.00", "10.00", " ", "  "},
                                         {"12.00", "10.00", "e", "*e"}, {"15.00", "10.00", "E", "*E"}, {"5.00", "0", " ", "  "}})
    EXPECT_EQ(core::reports::priceFlag(*Decimal::parse(c.price), *Decimal::parse(c.cap), c.ndsmt), c.flag) << c.price << c.ndsmt;

  core::worksheet::WorkingTables w(1, 1);
  auto p = w.addPlant(testing_support::claimPlant(1, "N", "DS", "A", ""));
  // Three at 0.50 make 1.50 and three at 0.17 make 0.51. Rounding must wait for the line total:
  // rounding each price first would give 3 and 0 where 2 and 1 are expected.
  auto line = testing_support::claimLine({1, "C", "8A00", "#1", 3, "0.50", "0.50", " ", "U", "0", 100, "0.50", true, "0.17", "A1", 0});
  w.addLine(p, line);
  const R1Row r = core::reports::r1_list(w, 1, "C", false).at(0);
  EXPECT_EQ(r.subtotal, 2);    // 1.50, halves away from zero
  EXPECT_EQ(r.subtotal_ui, 1); // 0.51
}

TEST(WorksheetReport, RunsTheReportOrSaysThereIsNoDetail) {
  const auto w = testing_support::claimTables();
  // A claim whose single line has practice D, so neither the container report nor the rehab report
  // finds a row.
  core::worksheet::WorkingTables fieldOnly(kClaimClient, 2);
  auto p = fieldOnly.addPlant(testing_support::claimPlant(5, "N", "DT", "Quercus", ""));
  fieldOnly.addLine(p, testing_support::claimLine({1, "D", "1A00", "1\" CAL", 2, "50", "50", " ", "U", "0", 100, "50", false, "0", "B1", 0}));

  struct Case {
    const core::worksheet::WorkingTables *w;
    bool rehab;
    const char *practice, *layout, *title, *any_w_a;
  };
  for (const Case &c : std::vector<Case>{{&w, false, "C", "ap_rep1", "Appraisal Worksheet", "Y"},
                                         {&w, true, "F", "ap_reprehab", "Rehab Plant Value", "Y"},
                                         {&fieldOnly, false, "C", nullptr, nullptr, nullptr},
                                         {&fieldOnly, true, "F", nullptr, nullptr, nullptr}}) {
    testing_support::FakeUi ui;
    std::vector<WorksheetReport> runs;
    // Runs inside the report call, so the status check sees the interface as it is at that moment;
    // checked afterwards, a status cleared too late would pass unnoticed.
    auto reporti = [&](const WorksheetReport &r) {
      EXPECT_EQ(ui.statuses, std::vector<std::string>{""}) << "the status line is cleared for the report";
      runs.push_back(r);
    };
    if (c.rehab) core::reports::ap_reprehab(*c.w, ui, reporti, kClaimClient, c.practice);
    else core::reports::ap_rep1(*c.w, ui, reporti, kClaimClient, c.practice);
    // A null layout marks the cases without rows. They stop here because the comparisons below
    // cannot take null strings.
    if (!c.layout) {
      EXPECT_EQ(ui.alerts, std::vector<std::string>{"There is no detail for this report!"});
      EXPECT_TRUE(runs.empty());
      continue;
    }
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(ui.alerts.empty());
    EXPECT_EQ(runs[0].layout, c.layout);
    EXPECT_EQ(runs[0].title, c.title);
    EXPECT_EQ(runs[0].any_w_a, c.any_w_a);
    EXPECT_EQ(runs[0].newpage, 0);
  }
  // Without its written agreement lines the container list has no mark.
  EXPECT_EQ(core::reports::any_w_a(core::reports::r1_list(fieldOnly, kClaimClient, "F", false)), "N");
}

TEST(PartialWorksheet, EverySelection) {
  const auto w = testing_support::claimTables();
  // Starts from the default selection and applies one change, so each case names only the options
  // that differ from the plain container list.
  auto sel = [](auto change) {
    Rep2Selection s;
    change(s);
    return s;
  };
  struct Case {
    const char *what;
    Rep2Selection s;
    std::vector<std::int64_t> lines;
  };
  const std::vector<Case> cases = {
      {"containers", {}, {6, 5, 9, 1, 2, 7}},
      {"field grown", sel([](auto &s) { s.lb_cropopt = 2; }), {8, 10, 3, 4}},
      {"uninsured", sel([](auto &s) { s.lb_unonly = true; }), {5, 9}},
      {"uninsured field", sel([](auto &s) { s.lb_unonly = true, s.lb_cropopt = 2; }), {3}},
      {"one crop type", sel([](auto &s) { s.lb_ptopt = 2, s.thisccode = "BS Broadleaf Evergreen Shrubs"; }), {6, 5, 7}},
      {"crop type not chosen", sel([](auto &s) { s.lb_ptopt = 2; }), {6, 5, 9, 1, 2, 7}},
      {"liners", sel([](auto &s) { s.lb_ptopt = 3; }), {2, 7}},
      {"liners field grown", sel([](auto &s) { s.lb_ptopt = 3, s.lb_cropopt = 2; }), {8, 10, 3, 4}},
      {"endorsed", sel([](auto &s) { s.lb_endorsement = 2; }), {7}},
      {"endorsed field", sel([](auto &s) { s.lb_endorsement = 2, s.lb_cropopt = 2; }), {3, 4}},
      {"upgraded 50% (exactly 1.5)", sel([](auto &s) { s.lb_endorsement = 3, s.lb_cropopt = 2; }), {4}},
      {"written agreements", sel([](auto &s) { s.lb_waonly = true; }), {9}},
      {"written agreements field", sel([](auto &s) { s.lb_waonly = true, s.lb_cropopt = 2; }), {10}},
      {"written agreements endorsed", sel([](auto &s) { s.lb_waonly = true, s.lb_endorsement = 2; }), {}},
      {"written agreements upgraded", sel([](auto &s) { s.lb_waonly = true, s.lb_endorsement = 3, s.lb_cropopt = 2; }), {}},
  };
  for (const Case &c : cases) EXPECT_EQ(lineNos(core::reports::rep2_rows(w, kClaimClient, c.s)), c.lines) << c.what;
}

TEST(PartialWorksheet, CriteriaText) {
  struct Case {
    Rep2Selection s;
    const char *text;
  };
  Rep2Selection all;
  // Turns every option on at once, which fixes the order of the phrases: uninsured, plant type,
  // endorsement, written agreements, practice.
  all.lb_unonly = all.lb_waonly = true;
  all.lb_ptopt = 3, all.lb_endorsement = 3, all.lb_cropopt = 2;
  Rep2Selection type;
  // Only the two-letter code at the front of the crop type reaches the text.
  type.lb_ptopt = 2, type.thisccode = "BS Broadleaf Evergreen Shrubs", type.lb_endorsement = 2, type.lb_cropopt = 2;
  Rep2Selection noType;
  // With no type chosen, two blanks take the place of the code, hence the four spaces before AND.
  noType.lb_ptopt = 2;
  Rep2Selection unonly;
  unonly.lb_unonly = true;
  for (const Case &c : std::vector<Case>{
           {{}, "Only Containers  "},
           {unonly, "Only Uninsured Loss AND Only Containers  "},
           {type, " Only Plant Type  = BS AND  Only Price Endorsed Plants AND Only Field Grown "},
           {noType, " Only Plant Type  =    AND Only Containers  "},
           {all, "Only Uninsured Loss AND Only Liners AND  Only Price Endorsed Plants Upgraded 50% or more AND Only Written "
                 "Agreements AND Only Field Grown "}})
    EXPECT_EQ(core::reports::criteria(c.s), c.text);
}

TEST(PartialWorksheet, ScreenGeneratesAsOftenAsAskedAndListsCropTypesInCodeOrder) {
  testing_support::TempDir dir;
  testing_support::TableRows usda(dir.file("usdaclass.dbf"), {{"usdaclass", 'C', 2, 0}, {"descr", 'C', 40, 0}});
  // The rows are added out of code order, so the sorted list on the screen cannot come from the
  // table's own order.
  usda.row({"DT", "Deciduous Trees"}).row({"BS", "Broadleaf Evergreen Shrubs"}).row({"AN", "Annuals"});
  const auto w = testing_support::claimTables();
  testing_support::FakeUi ui;
  std::vector<WorksheetReport> runs;
  // The last argument plays the user: it gets the screen and presses its controls, while the
  // callback before it collects each report. Options stay set from one rep2_sele to the next.
  core::reports::ap_rep2(w, kClaimClient, *usda.table, ui, [&](const WorksheetReport &r) { runs.push_back(r); },
                         [&](core::reports::Rep2Screen &screen) {
                           EXPECT_EQ(screen.causes(), (std::vector<std::string>{"AN Annuals", "BS Broadleaf Evergreen Shrubs",
                                                                                "DT Deciduous Trees"}));
                           EXPECT_FALSE(screen.cropTypeListEnabled());
                           screen.setPlantType(2);
                           EXPECT_TRUE(screen.cropTypeListEnabled());
                           screen.chooseCropType(2);
                           screen.rep2_sele();
                           screen.chooseCropType(0); // no annuals on the claim
                           screen.rep2_sele();
                           // Option 1 lifts the crop type filter, so the AN choice made before no
                           // longer matters.
                           screen.setPlantType(1);
                           screen.selection().lb_waonly = true;
                           screen.rep2_sele();
                           // Switched off again; otherwise the next report would hold only
                           // field-grown written agreement lines.
                           screen.selection().lb_waonly = false;
                           screen.selection().lb_cropopt = 2;
                           screen.rep2_sele();
                           screen.exit();
                           EXPECT_TRUE(screen.closed());
                         });
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"No plants match the criteria selected!"});
  // Four requests give three reports, because the one for annuals ended in the alert. The written
  // agreement report is therefore runs[1], although it was asked for third.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].practice, "C");
  EXPECT_EQ(runs[2].practice, "F") << "a field-grown selection prints as field grown";
  EXPECT_EQ(runs[2].criteria, "Only Field Grown ");
  EXPECT_EQ(runs[0].layout, "ap_repPartial");
  EXPECT_EQ(runs[0].title, "Partial Appraisal Worksheet");
  EXPECT_EQ(runs[0].criteria, " Only Plant Type  = DT AND Only Containers  ");
  EXPECT_EQ(lineNos(runs[0].rows), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(runs[0].any_w_a, "N");
  EXPECT_EQ(lineNos(runs[1].rows), std::vector<std::int64_t>{9});
  EXPECT_EQ(runs[1].any_w_a, "Y");
}

TEST(WorksheetReport, EachReportOfAClaimHasAFileNameOfItsOwn) {
  struct Case {
    const char *layout, *practice, *policy;
    std::int64_t client, list;
    const char *about;
  } cases[] = {
      {"ap_rep1", "C", "FL-1001       ", 12, 3, "Containers FL-1001 claim 12-3"},
      {"ap_rep1", "F", "FL-1001", 12, 3, "Field Grown FL-1001 claim 12-3"},
      {"ap_repPartial", "C", "", 12, 3, "Containers claim 12-3"},
      {"ap_repPartial", "F", "  ", 12, 4, "Field Grown claim 12-4"},
      {"ap_reprehab", "F", "FL-1001", 2, 1, "FL-1001 claim 2-1"},
  };
  for (const Case &c : cases) {
    core::reports::WorksheetReport r;
    r.layout = c.layout, r.practice = c.practice;
    // The policy is trimmed and, if blank, left out with its separator; the claim part joins
    // client and list numbers. The rehab layout carries no practice label even though its practice
    // is F.
    EXPECT_EQ(core::reports::reportFileAbout(r, c.policy, c.client, c.list), c.about) << c.layout << " " << c.practice;
  }
}

TEST(WorksheetReport, PrintedNamesOverlayItalicAndUprightRuns) {
  testing_support::TempDir dir;
  auto botnical = testing_support::makeBotnical(dir, testing_support::claimBotnical());
  const auto w = testing_support::claimTables();
  const auto rows = core::reports::r1_list(w, kClaimClient, "C", false);
  // Entry i belongs to row i, which the size check below and the indexes at the end rely on.
  const auto names = core::reports::printedNames(rows, *botnical, core::catalog::PrinterWidths::neutral(), 9);
  ASSERT_EQ(names.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto &n = names[i];
    // A customer's own name has no italic part, so the whole name is in the upright run.
    if (rows[i].cust_name == "Y") {
      EXPECT_EQ(n.italic, "") << rows[i].line_no;
      EXPECT_EQ(n.upright, "Native Azalea Selection");
      continue;
    }
    // Where one line has text, the other has blanks.
    for (std::size_t k = 0; k < std::min(n.italic.size(), n.upright.size()); ++k)
      EXPECT_TRUE(n.italic[k] == ' ' || n.upright[k] == ' ') << n.italic << " / " << n.upright;
  }
  EXPECT_EQ(names[3].italic, "Acer palmatum"); // line 1
  // "Acer palmatum" has 13 characters, and with neutral widths 13 blanks move the upright part
  // just past it. Printed over each other, the two runs read as one name.
  EXPECT_EQ(names[3].upright, std::string(13, ' ') + " 'Bloodgood'");
}

} // namespace
