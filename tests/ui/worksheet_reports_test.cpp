// The worksheet reports in the real program: with a claim open on the worksheet, the Print menu's
// container worksheet goes to a PDF file with the claim's figures; after the plant is deleted on the
// worksheet (not saved), the same command finds nothing to print; the partial worksheet's selection
// screen says when nothing matches and stays open until Exit.
#include "core/store/client_data.h"
#include "core/app/menu.h"
#include "support/one_line_claim.h"
#include "support/pdf_text.h"
#include "support/temp_dir.h"
#include "tables/text.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/notice_window.h"
#include "ui/app/program.h"
#include "scripted_user.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QDir>
#include "ui/shell/main_window.h"
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

namespace {

using core::shell::Command;

using Script = ui_test::ScriptedUser;

// Puts f off to the next turn of the event loop. A step that opens a window this way returns
// first, so the script no longer counts the step's own window as being worked on when the new one
// appears.
void later(std::function<void()> f) { QTimer::singleShot(0, std::move(f)); }

TEST(WorksheetReportsView, PrintsTheOpenWorksheetWithItsUnsavedChanges) {
  ui::NoticeWindow::timeScale = 0.01;
  const std::string catalog = APPRAISAL_BINARY_DIR "/catalog/";
  ASSERT_TRUE(std::filesystem::exists(catalog + "Botnical.dbf")) << "the sample catalog is built with the tests";
  testing_support::TempDir dir;
  const std::string clients = dir.folder() + "clients/";
  ui::Program program({dir.folder() + "home/", catalog, clients});
  Script script;
  // These two steps must be in place before program.start(), which shows both windows and comes
  // back only once they are answered. The steps for the worksheet are added afterwards, as they
  // need the running program's menu.
  script.steps = {{"VX_CAT", [](QWidget *w) { w->findChild<QPushButton *>("cmdOK")->click(); }},
                  {"VX_RSO", [](QWidget *w) {
                     auto *list = w->findChild<QListWidget *>("lstState");
                     list->setCurrentItem(list->findItems("Florida", Qt::MatchExactly).value(0));
                     w->findChild<QPushButton *>("cmdOK")->click();
                   }}};
  ASSERT_EQ(program.start(), core::shell::StartResult::running);

  // A plant of the office's catalog with one container line, stored.
  core::shell::Globals &g = program.shell().globals();
  // Looks up the chosen office in the catalog by its code, padded to two characters for the seek,
  // and stores the claim with that record's serial. This has to follow the start, because both the
  // code and the catalog come from the running program.
  tables::Cursor office(g.catalog->rsozone(), "store_code");
  ASSERT_TRUE(office.seek(tables::text::pad(g.g_rso, 2)));
  const std::int64_t serial = office.view().integer("serial");
  testing_support::storeOneLineClaim(clients, serial);

  ui::MenuView &menu = program.menu();
  // The steps write what they see into these variables, captured by reference, and the checks
  // after the script read them. They have to outlive the trigger call that runs the script.
  QString pdf;
  bool printsOn = false;
  QString title, proposed, statusAfterPdf;
  bool typesOffAtStart = false, typesOnForOneType = false;
  // The command is captured by value, since it is used after this call has returned; the menu
  // lives as long as the test and can be held by reference.
  auto trigger = [&menu](Command c) { later([&menu, c] { menu.action(c)->trigger(); }); };
  // The ASSERT in this step leaves only the lambda, not the test. If no client is loaded, Select
  // is not clicked, the client screen stays on top and the script gives up once its patience runs
  // out.
  script.steps.push_back({"AP_CLIS", [](QWidget *w) {
                            auto *search = w->findChild<QLineEdit *>("txtClient_search");
                            search->setFocus(Qt::TabFocusReason);
                            QTest::keyClicks(search, "green acres nursery");
                            QTest::keyClick(search, Qt::Key_Tab);
                            // Leaving the search box loads the one client of that name.
                            ASSERT_TRUE(QTest::qWaitFor([w] { return !w->findChild<QLineEdit *>("txtName")->text().isEmpty(); }, 5000));
                            w->findChild<QPushButton *>("cmdSelect")->click();
                          }});
  script.steps.push_back({"AP_BUIL", [&](QWidget *) {
                            menu.refresh();
                            // Starts true and is narrowed by each of the four print commands, so a
                            // single disabled one makes it false. The refresh comes first so that
                            // the states read belong to the worksheet now open.
                            printsOn = true;
                            for (Command c : {Command::printContainerWorksheet, Command::printFieldGrownWorksheet,
                                              Command::printPartialWorksheet, Command::printRehabValue})
                              printsOn = printsOn && menu.action(c)->isEnabled();
                            trigger(Command::printContainerWorksheet);
                          }});
  script.steps.push_back({"REPORT", [&](QWidget *w) {
                            title = w->findChild<QLineEdit *>("txtTitle1")->text();
                            w->findChild<QPushButton *>("cmdPdf")->click();
                          }});
  script.steps.push_back({"file", [&](QWidget *w) {
                            auto *files = static_cast<QFileDialog *>(w);
                            // The name proposed, in the test's folder.
                            proposed = QFileInfo(files->selectedFiles().value(0)).fileName();
                            files->setDirectory(QString::fromStdString(dir.path()));
                            files->selectFile(proposed);
                            pdf = files->selectedFiles().value(0);
                            // QFileDialog declares accept as protected while QDialog has it
                            // public. The call is virtual, so the file dialog's own version still
                            // runs.
                            static_cast<QDialog *>(files)->accept();
                          }});
  // The report window is on top again once the file dialog has closed, so it takes a second step
  // of its own. The status is read before Exit, while it still tells of the saved file.
  script.steps.push_back({"REPORT", [&](QWidget *w) {
                            statusAfterPdf = program.window().findChild<QLabel *>("lblStatus")->text();
                            w->findChild<QPushButton *>("cmdExit")->click();
                          }});
  // The plant deleted on the worksheet only.
  script.steps.push_back({"AP_BUIL", [](QWidget *w) { w->findChild<QPushButton *>("cmgDelete")->click(); }});
  script.steps.push_back({"message", [](QWidget *box) { static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); }});
  // The same command as before, now with the plant gone from the worksheet. No report window is
  // expected this time, only the message that the next step closes with Enter.
  script.steps.push_back({"AP_BUIL", [&](QWidget *) { trigger(Command::printContainerWorksheet); }});
  script.steps.push_back({"message", [](QWidget *box) { QTest::keyClick(box, Qt::Key_Return); }});
  script.steps.push_back({"AP_BUIL", [&](QWidget *) { trigger(Command::printPartialWorksheet); }});
  script.steps.push_back({"AP_REP2", [&](QWidget *w) {
                            typesOffAtStart = !w->findChild<QComboBox *>("cboThisccode")->isEnabled();
                            // The type list is read on both sides of this click: off when the
                            // screen opens, on once this option is chosen.
                            w->findChild<QRadioButton *>("Opg_PTOpt_2")->click();
                            typesOnForOneType = w->findChild<QComboBox *>("cboThisccode")->isEnabled();
                            w->findChild<QPushButton *>("cmgChoice8_1")->click();
                          }});
  script.steps.push_back({"message", [](QWidget *box) { QTest::keyClick(box, Qt::Key_Return); }});
  // Waiting for the selection screen a second time is itself a check: had it closed after the
  // message, the script would be stuck here.
  script.steps.push_back({"AP_REP2", [](QWidget *w) { w->findChild<QPushButton *>("cmgChoice8_2")->click(); }});
  script.steps.push_back({"AP_BUIL", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }});
  // Leaving with Escape brings two messages, answered Yes and then No. The order matters, because
  // steps are matched to message boxes by kind and not by their text.
  script.steps.push_back({"message", [](QWidget *box) { static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); }});
  script.steps.push_back({"message", [](QWidget *box) { static_cast<QMessageBox *>(box)->button(QMessageBox::No)->click(); }});

  // Returns only when the worksheet has closed. The whole script runs meanwhile, from its timer
  // inside the event loops of the open windows, so the checks below see its final state.
  menu.action(Command::appraisalWorksheet)->trigger();
  EXPECT_FALSE(script.stuck) << "the script waited in vain at step " << script.next;
  EXPECT_EQ(script.next, script.steps.size()) << "the script stopped at step " << script.next;
  EXPECT_TRUE(printsOn);
  EXPECT_EQ(title, "Appraisal Worksheet");
  EXPECT_EQ(proposed, "Appraisal Worksheet Containers FL-1001 claim 1-1.pdf");
  EXPECT_EQ(statusAfterPdf, "The report is saved as " + QDir::toNativeSeparators(pdf));
  EXPECT_TRUE(typesOffAtStart);
  EXPECT_TRUE(typesOnForOneType);
  EXPECT_TRUE(script.messages.contains("There is no detail for this report!"));
  EXPECT_TRUE(script.messages.contains("No plants match the criteria selected!")) << script.messages.join(" | ").toStdString();

  // The line as printed: quantity, price, price after loss and the two extensions (13 × 12.75 and
  // 13 × 7.65, rounded to whole dollars).
  ASSERT_TRUE(QFile::exists(pdf)) << script.messages.join(" | ").toStdString();
  const std::string text = testing_support::pdfText(pdf.toStdString());
  EXPECT_NE(text.find("GREEN ACRES NURSERY"), std::string::npos) << text;
  bool found = false;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find(" A1 ") != std::string::npos && line.find("#3") != std::string::npos) {
      found = true;
      // Each figure is looked for with a blank on both sides, so that 13 is not found inside 130;
      // the blank added to the line lets a figure at its very end match. 13 × 12.75 = 165.75 is
      // printed as 166 and 13 × 7.65 = 99.45 as 99.
      for (const char *figure : {" 13 ", " 12.75 ", " 7.65 ", " 166 ", " 99 "}) EXPECT_NE((line + ' ').find(figure), std::string::npos) << line;
    }
  EXPECT_TRUE(found) << text;
  // The deletion was never saved: the stored line is still there.
  core::store::ClientData data(clients);
  int stored = 0;
  // Counts the client's records that are not marked deleted; returning true keeps the scan going
  // to the end of the table.
  data.ap_listm->scan([&](const tables::RecordView &r) {
    stored += !r.deleted() && r.integer("client_id") == 1;
    return true;
  });
  EXPECT_EQ(stored, 1);
}

} // namespace
