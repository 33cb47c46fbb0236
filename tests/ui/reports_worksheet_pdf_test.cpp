/*
 * Prints worksheet reports to real PDF files, reads their text back and checks it in two ways.
 * Printer takes a report from its rows through names and layout to a PDF device, and both tests go
 * through its render. One test compares whole texts with files kept in the source tree, so a
 * change in the printed text shows up. The other builds a claim long enough for several pages and
 * uses trailingNumbers to compare the page totals, the claim total and sums worked out in the
 * test.
 */
#include "core/reports/rep2_screen.h"
#include "support/pdf_text.h"
#include "core/reports/worksheet_report.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "support/worksheet_claim.h"
#include "ui/reports/report_output.h"
#include "ui/reports/worksheet_report_layout.h"
#include "ui/reports/worksheet_reports.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

using core::reports::WorksheetReport;
using testing_support::captured;
using testing_support::kClaimClient;

struct Printer {
  testing_support::TempDir dir;
  testing_support::FakeUi ui;
  // Built from dir, so it must stay declared after it: members are initialised in the order of
  // declaration and destroyed in reverse, which lets go of the table before the folder.
  std::unique_ptr<tables::Table> botnical = testing_support::makeBotnical(dir, testing_support::claimBotnical());

  // The report through its layout to PDF and back to text; the run's date is fixed for comparison.
  std::string render(const WorksheetReport &report, int *pages = nullptr) {
    const auto names = core::reports::printedNames(report.rows, *botnical,
                                                   ui::reports::nameWidths(core::catalog::PrinterWidths::neutral(), ui), 9);
    const auto doc = ui::reports::worksheetDocument(report, testing_support::claimHeader(), names, testing_support::claimCropTypes(), "Printed 12/22/2026 08:00");
    ui::reports::QtReportDevice device(nullptr, ui, doc, {});
    if (pages) *pages = device.countPages();
    const QString path = QString::fromStdString(dir.file("report.pdf"));
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not compile
    // in a function that returns a string.
    EXPECT_TRUE(device.writePdf(path));
    return testing_support::pdfText(path.toStdString());
  }
};

TEST(WorksheetReportPdf, EachLayoutMatchesItsCheckedInText) {
  const auto w = testing_support::claimTables();
  testing_support::FakeUi ui;
  core::reports::Rep2Selection uninsured;
  uninsured.lb_unonly = true;
  struct Case {
    const char *golden;
    WorksheetReport report;
  };
  // The first three reports are captured from the calls that produce them; the last is put
  // together by hand from the rows that the selection above picks.
  const std::vector<Case> cases = {
      {"worksheet_container", captured([&](auto &r) { core::reports::ap_rep1(w, ui, r, kClaimClient, "C"); })},
      {"worksheet_field_grown", captured([&](auto &r) { core::reports::ap_rep1(w, ui, r, kClaimClient, "F"); })},
      {"worksheet_rehab", captured([&](auto &r) { core::reports::ap_reprehab(w, ui, r, kClaimClient, "F"); })},
      {"worksheet_partial", {"ap_repPartial", core::reports::kPartialTitle, "C", core::reports::criteria(uninsured), "Y", 0,
                             core::reports::rep2_rows(w, kClaimClient, uninsured)}},
  };
  for (const Case &c : cases) {
    // A new Printer for each case gives each its own folder, so the report.pdf copied below is the
    // one this case wrote.
    Printer p;
    const std::string text = p.render(c.report);
    const std::string golden = std::string(APPRAISAL_SOURCE_DIR) + "/tests/data/reports/" + c.golden + ".txt";
    // A file that cannot be opened leaves expected empty, so the comparison fails and the printed
    // text is written out for a look.
    std::ifstream in(golden);
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() != text) {
      const std::string actual = std::string(APPRAISAL_BINARY_DIR) + "/" + c.golden + ".actual";
      std::ofstream(actual + ".txt") << text;
      // QFile::copy does not overwrite, so the PDF of an earlier failed run has to go first.
      QFile::remove(QString::fromStdString(actual + ".pdf"));
      QFile::copy(QString::fromStdString(p.dir.file("report.pdf")), QString::fromStdString(actual + ".pdf"));
      ADD_FAILURE() << "The report's text differs from " << golden << "; it was written to " << actual << ".txt (and .pdf):\n" << text;
    }
  }
}

// The whole numbers (thousands grouped) after `label` on the first line of `page` that begins with it.
std::vector<long long> trailingNumbers(const std::string &page, const std::string &label) {
  std::stringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.compare(at, label.size(), label) != 0) continue;
    std::vector<long long> numbers;
    const std::string rest = line.substr(at + label.size());
    // A number counts only when it stands alone between blanks or at an end of the text: 60,007 is
    // taken, while 60007 without its comma and 12.35 are not. The closing blank is looked at but
    // not consumed, so it can open the next number.
    static const std::regex number(R"((?:^|\s)(-?\d{1,3}(?:,\d{3})*)(?=\s|$))");
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), number); it != std::sregex_iterator(); ++it) {
      std::string figure = (*it)[1];
      // std::stoll stops at the first comma and would read 60,007 as 60.
      std::erase(figure, ',');
      numbers.push_back(std::stoll(figure));
    }
    return numbers;
  }
  return {};
}

TEST(WorksheetReportPdf, PageTotalsAddUpToTheClaimTotalOnEveryHeadedPage) {
  core::worksheet::WorkingTables w(kClaimClient, 1);
  const char *codes[] = {"BS", "DS", "DT"};
  std::int64_t line_no = 0;
  long long before = 0, after = 0, unins = 0, qty = 0;
  for (int p = 0; p < 30; ++p) {
    auto plant = w.addPlant(testing_support::claimPlant(200 + p, "Y", codes[p % 3], ("Grower Selection " + std::to_string(100 + p)).c_str(), ""));
    for (int l = 0; l < 4; ++l) {
      const std::string position = l == 0 ? "5A00" : "8B0" + std::to_string(l);
      // Quantities whose sums run wider than their columns.
      const int q = 60007 + p + l;
      w.addLine(plant, testing_support::claimLine({++line_no, "C", position.c_str(), "#3", q, "12.35", "0", " ", " 4.00", "2.00", 65,
                                                   "8.03", l == 2, l == 2 ? "1.15" : "0", "A1", 0}));
      qty += q;
      // Each line is rounded to whole dollars before it is added, so the totals are sums of
      // rounded lines: the first line gives 60007 × 12.35 = 741,086.45, added as 741,086, and
      // 60007 × 8.03 = 481,856.21, added as 481,856.
      before += (tables::Decimal(q) * *tables::Decimal::parse("12.35")).round(0).wholePart();
      after += (tables::Decimal(q) * *tables::Decimal::parse("8.03")).round(0).wholePart();
      if (l == 2) unins += (tables::Decimal(q) * *tables::Decimal::parse("1.15")).round(0).wholePart();
    }
  }
  testing_support::FakeUi ui;
  Printer p;
  int pages = 0;
  const std::string text = p.render(captured([&](auto &r) { core::reports::ap_rep1(w, ui, r, kClaimClient, "C"); }), &pages);
  ASSERT_GE(pages, 3);

  const std::vector<std::string> printed = testing_support::printedPages(text);
  ASSERT_EQ(int(printed.size()), pages);
  std::vector<long long> sum(4);
  for (int i = 0; i < pages; ++i) {
    const std::string &page = printed[std::size_t(i)];
    EXPECT_NE(page.find("Page " + std::to_string(i + 1) + " of " + std::to_string(pages)), std::string::npos) << i;
    EXPECT_NE(page.find("Insured: Carter Nursery & Gardens"), std::string::npos) << i;
    EXPECT_NE(page.find("Inspection #: 12"), std::string::npos) << i;
    EXPECT_NE(page.find("line insured by written agreement"), std::string::npos) << i;
    const auto totals = trailingNumbers(page, "Page total");
    // Fatal, since the loop below reads four totals; a page without the label gives an empty list
    // and stops here.
    ASSERT_EQ(totals.size(), 4u) << page;
    for (std::size_t k = 0; k < 4; ++k) sum[k] += totals[k];
  }
  // The label takes in the count of 30 × 4 = 120 lines, so a wrong count fails and 120 is not read
  // as a fifth figure.
  const auto claim = trailingNumbers(printed.back(), "Claim total, lines: 120");
  EXPECT_EQ(claim, (std::vector<long long>{qty, before, after, unins}));
  EXPECT_EQ(sum, claim);
}

} // namespace
