// The exception report as printed: its PDF read back as text.
#include "support/fake_ui.h"
#include "support/pdf_text.h"
#include "support/temp_dir.h"
#include "ui/reports/exception_report_layout.h"
#include "ui/reports/report_dialog.h"
#include "ui/reports/report_output.h"

#include <QFile>

#include "ui/shell/qt_text.h"

#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Lays out one exception report, prints it to a PDF and returns the text read back. `info` holds
// the findings, with a carriage return ending each line. The folder is removed when the function
// returns, so the text is extracted before that. `pages`, when given, receives the device's count.
std::string render(const QString &label, const QString &about, const std::string &info, int *pages = nullptr) {
  testing_support::TempDir dir;
  testing_support::FakeUi ui;
  // The run's date and time are fixed so that the text can be compared.
  const auto doc = ui::reports::imp_xcpt(QStringLiteral("Import Exception Report"), label, about, info,
                                         QStringLiteral("Printed 12/22/2026 08:00"));
  ui::reports::QtReportDevice device(nullptr, ui, doc, {});
  if (pages) *pages = device.countPages();
  const QString path = QString::fromStdString(dir.file("report.pdf"));
  EXPECT_TRUE(device.writePdf(path));
  return testing_support::pdfText(path.toStdString());
}

// The mode expected is owner read and write at most, with the umask able to take away more but not
// to leave more.
TEST(ExceptionReportPdf, APdfIsTheUsersAloneWhateverTheUmask) {
  testing_support::TempDir dir;
  testing_support::FakeUi ui;
  const auto doc = ui::reports::imp_xcpt(QStringLiteral("Import Exception Report"), QStringLiteral("File"),
                                         QStringLiteral("claim.XC4"), "No exceptions were found.\r", QStringLiteral("Printed"));
  ui::reports::QtReportDevice device(nullptr, ui, doc, {});
  const std::string path = dir.file("report.pdf");
  // A umask of 0 removes nothing, so 0600 must come from the program itself. 0277 also removes the
  // owner's write bit, and 0600 without it is 0400. The loop variable hides the system call of the
  // same name, hence `::umask` below.
  for (auto [umask, mode] : {std::pair<mode_t, unsigned>{0, 0600}, {0277, 0400}}) {
    // The second round must create its file anew, not meet the one from the first. In the first
    // round there is nothing to remove, which is no error.
    std::filesystem::remove(path);
    // The umask belongs to the whole process. It is put back right after the write, before an
    // ASSERT can leave the test.
    const mode_t old = ::umask(umask);
    EXPECT_TRUE(device.writePdf(QString::fromStdString(path)));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that stat reports along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, mode);
  }
}

// A long report is made and saved under a window with its counts; its Cancel shows nothing, and
// while saving leaves the file as it was with nothing half written beside it.
TEST(ExceptionReportPdf, ALongReportShowsItsCountsAndItsCancelLeavesNothingBehind) {
  std::string info = "These plants are not insurable in this state.\r\r";
  // The sentence, the blank line after it and 3000 plants make the 3002 lines that the progress
  // texts count.
  for (int i = 1; i <= 3000; ++i) info += "     Plant number " + std::to_string(1000 + i) + "\r";
  const QString title = QStringLiteral("Import Exception Report");
  // The same steps serve the canceled run and the full one; only the FakeUi differs. The layout
  // reports through the stage it is handed, and a canceled run gives back an empty result.
  auto make = [&](testing_support::FakeUi &ui) {
    return ui::reports::madeWithProgress(ui, ui::fromQt(title), [&](ui::reports::ReportProgress &progress) {
      return ui::reports::imp_xcpt(title, QStringLiteral("File: "), QStringLiteral("A.XC4"), info, QStringLiteral("Printed"),
                                   progress.stage("Findings laid out"));
    });
  };
  testing_support::FakeUi stop;
  // 2048 lies inside the 3002 lines, so the Cancel comes while the layout is under way, and the
  // count has to be reported between its first and last values.
  stop.cancelOn = [](const std::string &text) { return text.find("Findings laid out: 2048 of") != std::string::npos; };
  EXPECT_FALSE(make(stop));
  // The user is told of the cancel exactly once, and the progress window is gone afterwards.
  EXPECT_EQ(stop.notices, std::vector<std::string>{ui::reports::kReportCanceled});
  EXPECT_FALSE(stop.progressShowing);

  testing_support::FakeUi ui;
  const auto doc = make(ui);
  ASSERT_TRUE(doc);
  // The count is shown from 0 before the first line and reaches the full total at the end.
  EXPECT_EQ(ui.progressTexts.front(), "Preparing Import Exception Report;;Findings laid out: 0 of 3002");
  EXPECT_EQ(ui.progressTexts.back(), "Preparing Import Exception Report;;Findings laid out: 3002 of 3002");
  EXPECT_FALSE(ui.progressShowing);

  testing_support::TempDir dir;
  const std::string path = dir.file("report.pdf");
  // A file is already in place, so the canceled save below has something it could damage.
  std::ofstream(path) << "the old report";
  // Counts everything in the folder. The report alone gives 1, so a partly written file left
  // beside it would give 2.
  auto files = [&] { return std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()); };
  testing_support::FakeUi saving;
  // The Cancel comes at the third page. The check for more than 3 pages below makes sure that this
  // is before the end of the work.
  saving.cancelOn = [](const std::string &text) { return text.find(";;Page 3 of") != std::string::npos; };
  ui::reports::QtReportDevice device(nullptr, saving, *doc, {});
  const int pages = device.countPages();
  ASSERT_GT(pages, 3);
  EXPECT_FALSE(device.writePdf(QString::fromStdString(path)));
  // A cancel is the user's own choice, so it is told as a notice that names the file, and no alert
  // is raised.
  EXPECT_EQ(saving.notices, std::vector<std::string>{"Saving canceled by user;" + path + " was not written."});
  EXPECT_TRUE(saving.alerts.empty());
  std::ifstream old(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the old report");
  EXPECT_EQ(files(), 1);

  // An empty function cancels nothing. The same device is used again, which shows that a canceled
  // save does not stop a later one, and the texts are cleared so that front() belongs to this run.
  saving.cancelOn = {};
  saving.progressTexts.clear();
  ASSERT_TRUE(device.writePdf(QString::fromStdString(path)));
  EXPECT_EQ(saving.progressTexts.front(), "Saving Import Exception Report as PDF;;Page 1 of " + std::to_string(pages));
  EXPECT_EQ(saving.progressTexts.back(), "Saving Import Exception Report as PDF;;Page " + std::to_string(pages) + " of " + std::to_string(pages));
  // The old file was plain text, so a full set of pages read from this path shows that the PDF has
  // replaced it.
  EXPECT_EQ(int(testing_support::printedPages(testing_support::pdfText(path)).size()), pages);
  EXPECT_EQ(files(), 1);
}

TEST(ExceptionReportPdf, TextAsPrintedMatchesTheCheckedInPage) {
  // One carriage return ends a line and a second one leaves a blank line. The sample mixes single
  // messages, headings with indented plants below them, and runs of several blank lines.
  const std::string info =
      "User changed list location from Dade, FL to Adams, CO\r\rThis hardiness zone for this list was changed.\r\r"
      "User changed Container insurance Price Endorsement to N\r"
      "These plants are not insurable in this state.\r\r     Buxus sempervirens\r     Camellia japonica\r\r\r"
      "\rThese plant size prices were adjusted because of endorsement changes.\r     Acer rubrum #1\r"
      "\rThese custom plants have insurability problems.\r\r     Agreed Rose\r\r\r";
  const std::string text = render(QStringLiteral("Copy: "), QStringLiteral("Claim 1 of Carter Nursery copied to claim 2"), info);

  const std::string golden = std::string(APPRAISAL_SOURCE_DIR) + "/tests/data/reports/exception_report.txt";
  std::ifstream in(golden);
  std::stringstream expected;
  expected << in.rdbuf();
  // Any difference fails, spaces included. The new text is written to the build folder, where it
  // can be compared with the checked-in page.
  if (expected.str() != text) {
    std::ofstream(std::string(APPRAISAL_BINARY_DIR) + "/exception_report.actual.txt") << text;
    ADD_FAILURE() << "The report's text differs from " << golden
                  << "; it was written to exception_report.actual.txt in the build folder:\n"
                  << text;
  }
}

TEST(ExceptionReportPdf, EveryPageIsHeadedAndEveryFindingPrintedInOrder) {
  std::string info = "These plants are not insurable in this state.\r\r";
  // The numbers run from 1001 to 1150, all of four digits, so one is never found as part of
  // another.
  for (int i = 1; i <= 150; ++i) info += "     Plant number " + std::to_string(1000 + i) + "\r";
  int pages = 0;
  const std::string text = render(QStringLiteral("File: "), QStringLiteral("/home/adjuster/GREEN.XC4"), info, &pages);
  // More than two pages means that at least one lies between the first and the last, and its
  // heading is checked as well.
  ASSERT_GT(pages, 2);
  const std::vector<std::string> printed = testing_support::printedPages(text);
  ASSERT_EQ(int(printed.size()), pages);
  for (int p = 0; p < pages; ++p) {
    const std::string &page = printed[std::size_t(p)];
    EXPECT_NE(page.find("Page " + std::to_string(p + 1) + " of " + std::to_string(pages)), std::string::npos) << p;
    EXPECT_NE(page.find("Import Exception Report"), std::string::npos) << p;
    // The label and the text after it are passed to render() separately but must be printed
    // together on one line.
    EXPECT_NE(page.find("File: /home/adjuster/GREEN.XC4"), std::string::npos) << p;
  }
  std::size_t at = 0;
  for (int i = 1; i <= 150; ++i) {
    // The search goes on from the last hit, so findings printed out of order are not found.
    at = text.find("Plant number " + std::to_string(1000 + i), at);
    ASSERT_NE(at, std::string::npos) << i;
  }
  // A text without findings says so.
  EXPECT_NE(render(QStringLiteral("File: "), QStringLiteral("A.XC4"), "").find("No exceptions were found."), std::string::npos);
}

} // namespace
