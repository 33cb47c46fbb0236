// Print, Printer Setup and Calibrate through a real print system: a cupsd of the test's own with
// virtual PDF queues (cups_rig.h). What a queue prints is read back from the PDF it wrote.
#include "core/app/globals.h"
#include "core/reports/client_report.h"
#include "core/reports/padfact.h"
#include "core/reports/rep2_screen.h"
#include "core/reports/report_screen.h"
#include "core/reports/worksheet_report.h"
#include "cups_rig.h"
#include "support/clis_fixture.h"
#include "support/fake_ui.h"
#include "support/pdf_text.h"
#include "support/temp_dir.h"
#include "support/worksheet_claim.h"
#include "tables/table.h"
#include "ui/reports/calibration_printer.h"
#include "ui/reports/client_report_layout.h"
#include "ui/reports/exception_report_layout.h"
#include "ui/reports/page_frame.h"
#include "ui/reports/report_output.h"
#include "ui/reports/worksheet_report_layout.h"
#include "ui/reports/worksheet_reports.h"
#include "ui/scripted_user.h"

#include <QComboBox>
#include <QFile>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

using core::reports::ReportCommand;
using print_test::CupsRig;
using testing_support::captured;
using testing_support::kClaimClient;

#define START_PRINT_SYSTEM(rig)                                                                                        \
  CupsRig rig;                                                                                                         \
  if (!rig.skipped.empty()) GTEST_SKIP() << rig.skipped;                                                               \
  ASSERT_TRUE(rig.running()) << rig.failure

// The program's values and a runner over one laid-out report at a time, as `runReport` makes them.
struct Session {
  testing_support::TempDir dir;
  testing_support::FakeUi ui;
  core::shell::Globals g;
  std::unique_ptr<tables::Table> botnical = testing_support::makeBotnical(dir, testing_support::claimBotnical());
  Session() { g.g_home = dir.folder() + "home/"; }

  // The worksheet report laid out with the widths the session holds now.
  ui::reports::ReportDocument worksheet(const core::reports::WorksheetReport &report) {
    const auto names = core::reports::printedNames(report.rows, *botnical, ui::reports::nameWidths(g.printerWidths, ui), 9);
    return ui::reports::worksheetDocument(report, testing_support::claimHeader(), names, testing_support::claimCropTypes(), "Printed 12/22/2026 08:00");
  }

  struct Runner {
    ui::reports::QtReportDevice device;
    core::reports::ReportScreen screen;
    Runner(Session &s, const ui::reports::ReportDocument &doc)
        : device(nullptr, s.ui, doc, {}), screen(s.g, s.g.printerWidths, s.ui, device, "report", doc.title.toStdString()) {}
  };
  std::unique_ptr<Runner> open(const ui::reports::ReportDocument &doc) { return std::make_unique<Runner>(*this, doc); }

  std::vector<std::string> padfactNames() {
    std::vector<std::string> names;
    auto padfact = tables::Table::open(g.g_home + core::reports::kPadfactFile);
    padfact->scan([&](const tables::RecordView &r) {
      names.emplace_back(tables::text::trimRight(r.raw(padfact->fieldIndex("printer"))));
      return true;
    });
    return names;
  }
};

// A page's lines, each with its blanks run together.
std::vector<std::string> wordsByLine(const std::string &page) {
  std::vector<std::string> lines;
  std::stringstream in(page);
  for (std::string line; std::getline(in, line);) {
    std::stringstream words(line);
    std::string joined;
    for (std::string word; words >> word;) joined += (joined.empty() ? "" : " ") + word;
    lines.push_back(joined);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Print from the runner and wait for the job's PDF.
QString printed(const CupsRig &rig, Session::Runner &runner) {
  const QStringList before = rig.pdfs();
  runner.screen.press(ReportCommand::print);
  return rig.waitForNewPdf(before);
}

TEST(PrintSystem, EveryReportPrintsOnTheQueueAsItsOwnPdfPageForPage) {
  START_PRINT_SYSTEM(rig);
  Session s;
  const auto w = testing_support::claimTables();
  // A claim of many lines, so that a worksheet runs over several pages.
  core::worksheet::WorkingTables many(kClaimClient, 1);
  for (int p = 0; p < 24; ++p) {
    auto plant = many.addPlant(testing_support::claimPlant(101 + p % 3, "N", p % 2 ? "BS" : "DT", "", ""));
    for (int l = 0; l < 4; ++l) {
      const std::string position = "8B0" + std::to_string(l);
      many.addLine(plant, testing_support::claimLine({p * 4 + l + 1, "C", position.c_str(), "#3", 5 + l, "12.35", "12.35", " ", " 4.00",
                                                      "2.00", 65, "8.03", false, "0", "A1", 0}));
    }
  }
  core::reports::Rep2Selection all;
  clis_test::ClisFixture clients;
  for (int c = 1; c <= 30; ++c) {
    clients.addClient(c, "Grower " + std::to_string(100 + c), "FL" + std::to_string(500 + c), "1 Nursery Road");
    for (int k = 1; k <= 2; ++k) clients.addClaim(c, k, {.claim_no = k});
  }
  core::reports::RepcSelection byName;
  byName.order = 2;
  std::string findings = "These plants are not insurable in this state.\r\r";
  for (int i = 1; i <= 90; ++i) findings += "     Plant number " + std::to_string(1000 + i) + "\r";

  const std::vector<std::pair<std::string, ui::reports::ReportDocument>> reports = {
      {"container worksheet", s.worksheet(captured([&](auto &r) { core::reports::ap_rep1(many, s.ui, r, kClaimClient, "C"); }))},
      {"field grown worksheet", s.worksheet(captured([&](auto &r) { core::reports::ap_rep1(w, s.ui, r, kClaimClient, "F"); }))},
      {"rehab plant value", s.worksheet(captured([&](auto &r) { core::reports::ap_reprehab(w, s.ui, r, kClaimClient, "F"); }))},
      {"partial worksheet", s.worksheet({"ap_repPartial", core::reports::kPartialTitle, "C", core::reports::criteria(all), "Y", 0,
                                         core::reports::rep2_rows(w, kClaimClient, all)})},
      {"client report", ui::reports::ap_repc(*clients.data->client, *clients.data->ap_listc,
                                             core::reports::repc_select(*clients.data->client, *clients.data->ap_listc, byName),
                                             core::reports::criteria(byName), *clients.causes, "Printed 12/22/2026 08:00")},
      {"exception report", ui::reports::imp_xcpt(QStringLiteral("Import Exception Report"), QStringLiteral("File: "),
                                                 QStringLiteral("/home/adjuster/GREEN.XC4"), findings,
                                                 QStringLiteral("Printed 12/22/2026 08:00"))},
  };
  int severalPages = 0;
  for (const auto &[what, doc] : reports) {
    SCOPED_TRACE(what);
    auto runner = s.open(doc);
    const QString own = QString::fromStdString(s.dir.file("own.pdf"));
    ASSERT_TRUE(runner->device.writePdf(own));
    const QString job = printed(rig, *runner);
    ASSERT_FALSE(job.isEmpty()) << "no PDF from the queue; jobs: " << rig.jobs(CupsRig::kQueue).join(" | ").toStdString();
    const auto expected = testing_support::printedPages(testing_support::pdfText(own.toStdString()));
    const auto got = testing_support::printedPages(testing_support::pdfText(job.toStdString()));
    const int pages = runner->screen.max_pageno();
    severalPages += pages > 1;
    ASSERT_EQ(int(got.size()), pages) << rig.log();
    ASSERT_EQ(got.size(), expected.size());
    for (int p = 0; p < pages; ++p) {
      // The same lines with the same words. The queue fits the page to its paper (turned and a little
      // smaller), so the blanks pdftotext guesses between words differ by one here and there.
      EXPECT_EQ(wordsByLine(got[std::size_t(p)]), wordsByLine(expected[std::size_t(p)])) << "page " << p + 1;
      EXPECT_NE(got[std::size_t(p)].find("Page " + std::to_string(p + 1) + " of " + std::to_string(pages)), std::string::npos);
    }
    if (HasFailure()) {
      // Both kept for a look: the program's own and what the queue made of it.
      const QString kept = QStringLiteral(APPRAISAL_BINARY_DIR "/printed %1").arg(QString::fromStdString(what));
      QFile::remove(kept + QStringLiteral(".own.pdf")), QFile::remove(kept + QStringLiteral(".job.pdf"));
      QFile::copy(own, kept + QStringLiteral(".own.pdf")), QFile::copy(job, kept + QStringLiteral(".job.pdf"));
      return;
    }
  }
  EXPECT_GE(severalPages, 3);
  // The first report on the queue recommended its calibration, once.
  EXPECT_EQ(std::count(s.ui.alerts.begin(), s.ui.alerts.end(), core::reports::kNewPrinterMessage), 1) << s.ui.alerts.size();
  EXPECT_EQ(s.padfactNames(), std::vector<std::string>{CupsRig::kQueue});
}

// Printer Setup as the user meets it: the queues listed, one chosen, the dialog's own button.
struct SetupChoice {
  QString pick;       // the entry of the printer list to choose
  QString file;       // the file name to give with "Print to File"
  QStringList listed; // what the list offered
  QString button;     // the caption of the button that confirms
};

ui_test::ScriptedUser::Step choose(SetupChoice &c) {
  return {"printerSetup", [&c](QWidget *w) {
            auto *printers = w->findChild<QComboBox *>(QStringLiteral("printers"));
            ASSERT_TRUE(printers);
            for (int i = 0; i < printers->count(); ++i) c.listed << printers->itemText(i);
            const int at = printers->findText(c.pick, Qt::MatchStartsWith);
            printers->setCurrentIndex(at);
            emit printers->activated(at);
            if (!c.file.isEmpty())
              if (auto *name = w->findChild<QLineEdit *>(QStringLiteral("filename"))) name->setText(c.file);
            for (auto *box : w->findChildren<QDialogButtonBox *>())
              if (QPushButton *ok = box->button(QDialogButtonBox::Ok)) c.button = ok->text(), ok->click();
          }};
}

TEST(PrintSystem, PrinterSetupListsTheQueuesAndItsChoiceIsKeptForTheSession) {
  START_PRINT_SYSTEM(rig);
  rig.addQueue(QStringLiteral("BackOffice"));
  Session s;
  const auto doc = s.worksheet(captured([&](auto &r) { core::reports::ap_rep1(testing_support::claimTables(), s.ui, r, kClaimClient, "C"); }));
  SetupChoice back{QStringLiteral("BackOffice")}, toFile{QStringLiteral("Print to File"), QString::fromStdString(s.dir.file("setup.pdf"))};
  ui_test::ScriptedUser user;
  user.steps = {choose(back), choose(toFile)};
  {
    auto runner = s.open(doc);
    EXPECT_EQ(runner->screen.lcprintmsg().rfind(CupsRig::kQueue, 0), 0u) << runner->screen.lcprintmsg();
    runner->screen.press(ReportCommand::printerSetup);
    EXPECT_TRUE(back.listed.contains(QString::fromLatin1(CupsRig::kQueue)) && back.listed.contains(QStringLiteral("BackOffice")))
        << back.listed.join(", ").toStdString();
    EXPECT_EQ(back.button, "&Select");
    EXPECT_EQ(runner->screen.lcprintmsg().rfind("BackOffice", 0), 0u) << runner->screen.lcprintmsg();
  }
  // The next report opens on the printer chosen, and prints there.
  auto next = s.open(doc);
  EXPECT_EQ(next->screen.lcprintmsg().rfind("BackOffice", 0), 0u) << next->screen.lcprintmsg();
  EXPECT_FALSE(printed(rig, *next).isEmpty());
  EXPECT_EQ(rig.jobs(QStringLiteral("BackOffice")).size(), 1) << rig.jobs(QStringLiteral("BackOffice")).join(" | ").toStdString();
  EXPECT_TRUE(rig.jobs(QString::fromLatin1(CupsRig::kQueue)).isEmpty());

  // Print to File: no printer, so no calibration record and no recommendation; Print writes the file.
  const auto alerts = s.ui.alerts.size();
  next->screen.press(ReportCommand::printerSetup);
  EXPECT_EQ(next->screen.lcprintmsg(), std::string(core::reports::kPrintToFile) + " on " + toFile.file.toStdString());
  next->screen.press(ReportCommand::print);
  EXPECT_NE(testing_support::pdfText(toFile.file.toStdString()).find("Appraisal Worksheet"), std::string::npos);
  EXPECT_EQ(s.ui.alerts.size(), alerts);
  EXPECT_EQ(s.padfactNames(), (std::vector<std::string>{CupsRig::kQueue, "BackOffice"}));
  EXPECT_EQ(user.next, user.steps.size()) << user.report();
}

TEST(PrintSystem, AQueueStoppedRemovedOrRefusingWhileTheProgramRunsTakesNothing) {
  START_PRINT_SYSTEM(rig);
  Session s;
  const auto doc = s.worksheet(captured([&](auto &r) { core::reports::ap_rep1(testing_support::claimTables(), s.ui, r, kClaimClient, "C"); }));
  auto runner = s.open(doc);
  const QString queue = QString::fromLatin1(CupsRig::kQueue);
  struct Case {
    const char *tool, *undo, *message;
  };
  for (const Case &c : {Case{"cupsdisable", "cupsenable", "is stopped"}, Case{"cupsreject", "cupsaccept", "did not take"},
                        Case{"lpadmin", nullptr, "is no longer installed"}}) {
    SCOPED_TRACE(c.tool);
    rig.admin(QString::fromLatin1(c.tool), c.undo ? QStringList{queue} : QStringList{QStringLiteral("-x"), queue});
    s.ui.alerts.clear();
    runner->screen.press(ReportCommand::print);
    ASSERT_EQ(s.ui.alerts.size(), 1u);
    EXPECT_NE(s.ui.alerts[0].find(c.message), std::string::npos) << s.ui.alerts[0];
    EXPECT_NE(s.ui.alerts[0].find("Nothing was printed"), std::string::npos) << s.ui.alerts[0];
    if (c.undo) rig.admin(QString::fromLatin1(c.undo), {queue});
  }
  EXPECT_TRUE(rig.jobs().isEmpty()) << rig.jobs().join(" | ").toStdString();
  EXPECT_TRUE(rig.pdfs().isEmpty());
}

// The width of sample character `c` in a width table, in column units.
double entry(const std::string &table, char c) {
  const auto at = std::string_view(core::catalog::kSampleText).find(c);
  return std::stod(table.substr(at * 5, 5));
}

TEST(PrintSystem, CalibrationMeasuresTheQueueAndTheNextReportsNamesLineUp) {
  START_PRINT_SYSTEM(rig);
  Session s;
  const auto w = testing_support::claimTables();
  const auto report = captured([&](auto &r) { core::reports::ap_rep1(w, s.ui, r, kClaimClient, "F"); });
  const auto before = s.worksheet(report);
  {
    auto runner = s.open(before);
    s.ui.answers = {true}; // the record page too
    const QStringList pdfs = rig.pdfs();
    runner->screen.press(ReportCommand::calibrate);
    const QString record = rig.waitForNewPdf(pdfs);
    ASSERT_FALSE(record.isEmpty());

    // The record page: each character starts where the one before it ended, so a row ends where
    // the measuring says; drawn a column too short, the rows ended well before.
    QPrinter printer(QPrinterInfo::printerInfo(QString::fromLatin1(CupsRig::kQueue)), QPrinter::HighResolution);
    std::vector<ui::reports::DeviceCalibrationPrinter::Say> said;
    ui::reports::DeviceCalibrationPrinter measuring(printer, {}, said);
    ASSERT_TRUE(core::reports::prtcalib(measuring, s.ui));
    // Each row's extent as measured, in points, against its extent on the printed page, which the
    // queue may have scaled: the heading, printed in one piece, gives the scale.
    std::map<int, std::pair<double, double>> measured;
    for (const auto &say : said) {
      const QFontMetricsF fm(ui::reports::reportFont(say.size, false, say.italic), &printer);
      const double from = say.column * measuring.columnPoints();
      const double to = (say.column + fm.horizontalAdvance(say.text) / measuring.columnWidth()) * measuring.columnPoints();
      auto [at, fresh] = measured.try_emplace(say.row, from, to);
      if (!fresh) at->second = {std::min(at->second.first, from), std::max(at->second.second, to)};
    }
    std::map<int, std::pair<double, double>> onPage; // by text line
    for (const auto &word : testing_support::pdfWords(record.toStdString())) {
      auto [at, fresh] = onPage.try_emplace(word.line, word.xMin, word.xMax);
      if (!fresh) at->second = {std::min(at->second.first, word.xMin), std::max(at->second.second, word.xMax)};
    }
    ASSERT_EQ(onPage.size(), measured.size());
    std::vector<double> scale;
    for (auto m = measured.begin(), p = onPage.begin(); m != measured.end(); ++m, ++p)
      scale.push_back((p->second.second - p->second.first) / (m->second.second - m->second.first));
    for (std::size_t row = 1; row < scale.size(); ++row) EXPECT_NEAR(scale[row] / scale[0], 1.0, 0.01) << "row " << row;
  }
  // One record, named as the queue, with the queue's own measures: wide letters wider than narrow
  // ones, and larger sizes larger.
  EXPECT_EQ(s.padfactNames(), std::vector<std::string>{CupsRig::kQueue});
  EXPECT_EQ(s.g.printer, core::reports::printerKey(CupsRig::kQueue));
  const auto &t = s.g.printerWidths;
  for (const std::string *table : {&t.arial8r, &t.arial9r, &t.arial10r, &t.arial11r, &t.arial8i, &t.arial9i, &t.arial10i, &t.arial11i}) {
    ASSERT_EQ(table->size(), 94u * 5);
    EXPECT_GT(entry(*table, 'W'), 2.5 * entry(*table, 'i'));
  }
  EXPECT_NEAR(entry(t.arial11r, 'm') / entry(t.arial8r, 'm'), 11.0 / 8, 0.1);
  EXPECT_NE(t.arial9i, core::catalog::PrinterWidths::neutral().arial9i);

  // The next report composes its names with these widths: on the printed page each italic run ends
  // before the upright run after it begins, about a blank before.
  const auto after = s.worksheet(report);
  auto runner = s.open(after);
  const QString job = printed(rig, *runner);
  ASSERT_FALSE(job.isEmpty());
  const auto words = testing_support::pdfWords(job.toStdString());
  // Along each text line, in its reading direction: the queue may have turned the page.
  std::map<int, std::vector<const testing_support::PdfWord *>> lines;
  for (const auto &word : words) lines[word.line].push_back(&word);
  int pairs = 0;
  for (const auto &[number, line] : lines) {
    const auto *first = line.front(), *last = line.back();
    const bool across = std::abs(last->xMin - first->xMin) >= std::abs(last->yMin - first->yMin);
    const double sign = across ? (last->xMin >= first->xMin ? 1 : -1) : (last->yMin >= first->yMin ? 1 : -1);
    auto start = [&](const testing_support::PdfWord *w) { return sign > 0 ? (across ? w->xMin : w->yMin) : -(across ? w->xMax : w->yMax); };
    auto end = [&](const testing_support::PdfWord *w) { return sign > 0 ? (across ? w->xMax : w->yMax) : -(across ? w->xMin : w->yMin); };
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      const std::string italic = line[i]->text, upright = line[i + 1]->text;
      if (!(italic == "palmatum" && upright == "'Bloodgood'") && !(italic == "Rhododendron" && upright == "x")) continue;
      ++pairs;
      const double gap = start(line[i + 1]) - end(line[i]);
      EXPECT_GE(gap, -0.3) << italic << " runs into " << upright;
      EXPECT_LE(gap, 5.0) << italic << " stands far from " << upright;
    }
  }
  EXPECT_GE(pairs, 3);
}

TEST(PrintSystem, WithoutAPrintSystemPreviewAndPdfStillWork) {
  // No cupsd at all: the print support finds nothing where the print system would answer.
  testing_support::TempDir none;
  print_test::usePrintSystem(QByteArray::fromStdString(none.file("cups.sock")));
  Session s;
  const auto doc = s.worksheet(captured([&](auto &r) { core::reports::ap_rep1(testing_support::claimTables(), s.ui, r, kClaimClient, "C"); }));
  ui_test::ScriptedUser user;
  bool previewed = false;
  user.steps = {{"REPORT_PREVIEW", [&](QWidget *w) { previewed = true, static_cast<QDialog *>(w)->reject(); }}};
  auto runner = s.open(doc);
  EXPECT_EQ(runner->screen.lcprintmsg(), "No printer installed");
  runner->screen.press(ReportCommand::print);
  runner->screen.press(ReportCommand::calibrate);
  EXPECT_EQ(s.ui.alerts, std::vector<std::string>(2, core::reports::kNoPrinter));
  runner->screen.press(ReportCommand::preview);
  EXPECT_TRUE(previewed) << user.report();
  const QString pdf = QString::fromStdString(s.dir.file("report.pdf"));
  ASSERT_TRUE(runner->device.writePdf(pdf));
  EXPECT_EQ(int(testing_support::printedPages(testing_support::pdfText(pdf.toStdString())).size()), runner->screen.max_pageno());
  EXPECT_FALSE(std::filesystem::exists(s.g.g_home + core::reports::kPadfactFile));
}

TEST(PrintSystem, A300PageWorksheetShowsItsProgressAndCancelSendsNothing) {
  START_PRINT_SYSTEM(rig);
  Session s;
  core::worksheet::WorkingTables w(kClaimClient, 1);
  std::int64_t line = 0;
  for (int p = 0; p < 300; ++p) {
    auto plant = w.addPlant(testing_support::claimPlant(101 + p % 3, "N", p % 2 ? "BS" : "DT", "", ""));
    for (int l = 0; l < 36; ++l)
      w.addLine(plant, testing_support::claimLine({++line, "C", "8B00", "#3", 5, "12.35", "12.35", " ", " 4.00", "2.00", 65, "8.03",
                                                   false, "0", "A1", 0}));
  }
  const auto doc = s.worksheet(captured([&](auto &r) { core::reports::ap_rep1(w, s.ui, r, kClaimClient, "C"); }));
  auto runner = s.open(doc);
  ASSERT_GE(runner->device.countPages(), 300);
  int maximum = 0, reached = 0;
  ui_test::ScriptedUser user;
  user.steps = {{"printProgress", [&](QWidget *w) {
                   auto *progress = static_cast<QProgressDialog *>(w);
                   // Shown while the pages are drawn, which wait for this step: cancelled part way.
                   maximum = progress->maximum();
                   reached = progress->value();
                   progress->findChild<QPushButton *>()->click();
                 }}};
  runner->screen.press(ReportCommand::print);
  EXPECT_EQ(user.next, 1u) << user.report();
  EXPECT_EQ(maximum, runner->screen.max_pageno());
  EXPECT_TRUE(reached > 0 && reached < maximum) << reached;
  EXPECT_EQ(s.ui.notices.back(), "Printing cancelled: nothing was sent to " + std::string(CupsRig::kQueue) + ".");
  EXPECT_TRUE(rig.jobs().isEmpty()) << rig.jobs().join(" | ").toStdString();
  EXPECT_TRUE(rig.pdfs().isEmpty());
}

} // namespace
