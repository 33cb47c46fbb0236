// A claim file of another installation imported in the real program, from the menu over the client
// screen to the stored claim, with a scripted user answering each window as it comes up.
#include "core/store/client_data.h"
#include "core/app/menu.h"
#include "core/transfer/conversion_fixture.h"
#include "support/temp_dir.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/notice_window.h"
#include "ui/shell/qt_ui.h"
#include "ui/app/program.h"
#include "scripted_user.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace {
using core::shell::Command;
using namespace conversion_fixture;

// From the catalog's first question to the Import button pressed on `file`, a claim file of this
// release, whose client the screen showed as `importClient`.
std::vector<ui_test::ScriptedUser::Step> untilImport(ui::MenuView &menu, const std::string &file, QString &importClient) {
  // The path is copied into its step, but `menu` and `importClient` are held by reference, so both
  // must stay alive until the script has run. Callers append the windows that follow the Import
  // button, which is where their scripts differ.
  return {
      {"VX_CAT", [](QWidget *w) { w->findChild<QPushButton *>("cmdOK")->click(); }},
      {"VX_RSO", [](QWidget *w) {
         auto *list = w->findChild<QListWidget *>("lstState");
         list->setCurrentItem(list->findItems("Florida", Qt::MatchExactly).value(0));
         w->findChild<QPushButton *>("cmdOK")->click();
       }},
      {"AP_CLIS", [&menu](QWidget *) { menu.action(Command::import)->trigger(); }},
      {"IMPORT", [](QWidget *w) {
         // The source is chosen before the button that opens the file window. The import screen is
         // then met a second time, with the file read, which is why it has two steps.
         w->findChild<QRadioButton *>("opgLb_impsrc81")->click();
         w->findChild<QPushButton *>("cmgLb_source")->click();
       }},
      {"file", [file](QWidget *w) {
         auto *files = static_cast<QFileDialog *>(w);
         // "fileNameEdit" is the name Qt gives the input box of its own file dialog; a dialog
         // without such a box is left as it is.
         if (auto *edit = files->findChild<QLineEdit *>("fileNameEdit")) edit->setText(QString::fromStdString(file));
         // accept is protected in QFileDialog, so it is invoked by name. Queuing it lets this step
         // return before the dialog closes.
         QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
       }},
      {"IMPORT", [&importClient](QWidget *w) {
         // Read before Import is pressed, while the screen still shows the client found in the
         // chosen file.
         importClient = w->findChild<QLineEdit *>("txtImpclient")->text();
         w->findChild<QPushButton *>("cmdImport")->click();
       }},
  };
}

// Writes a claim file with a single line, imports it into a clients folder the test has put
// nothing in, and checks the result three ways: the windows' texts, the messages asked, and the
// stored tables. Because the folder starts without clients, the counts of one can only come from
// the import.
TEST(ImportWalk, AClaimFileBecomesANewClientOnTheClientScreen) {
  ui::NoticeWindow::timeScale = 0.01;
  testing_support::TempDir dir;
  const std::string file = dir.file("GREEN.XC4");
  {
    Converting c;
    // Claim values and line values are kept apart here, but stagingRecord merges them into one
    // record, so a line of the file carries its whole claim with it.
    Values list{{"client_id", "77"}, {"policy", "CA-77"}, {"c_name", "Green Acres"}, {"loc_state", "CA"},
                {"loc_county", "Alameda"}, {"zone", "09B"}, {"coninstype", "3"}, {"fginstype", "3"},
                {"contndsmt", "N"}, {"fieldndsmt", "N"}, {"list_no", "2"}, {"claim_no", "901"}};
    // The plant's name is looked up by the same serial, 10530, so that the line agrees with the
    // catalog.
    Values line{{"line_no", "1"}, {"serial", "10530"}, {"cust_name", "N"}, {"ccode", "BE"}, {"position", "2100"},
                {"sizetype", "C"}, {"pkg", "Container"}, {"w_a", "N"}, {"mos_recovr", "D"}, {"pct_damage", "100"},
                {"price", "1.62"}, {"qty", "40"}, {"field_id", "A1"}, {"name", c.name(10530)}};
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program reads it. Binary mode keeps the line ends exactly as writeLine made
    // them.
    std::ofstream(file, std::ios::binary) << core::transfer::writeLine(stagingRecord(Kind::xc4, list, line));
  }
  ui::Program program({dir.folder() + "home/", kCatalog, dir.folder() + "clients/"});
  ui::MenuView &menu = program.menu();
  QString report, shownClient, importClient;
  ui_test::ScriptedUser user;
  // The answer is found by a piece of the question's text; the full wording is checked further
  // down.
  user.answers = {{"Create a new client", QMessageBox::Yes}};
  user.steps = untilImport(menu, file, importClient);
  // Added after the shared steps because the windows are answered strictly in the order listed.
  user.steps.insert(user.steps.end(), {
      {"VX_CHGS", [](QWidget *w) { w->findChild<QPushButton *>("CmdClose")->click(); }},
      {"REPORT", [&](QWidget *w) {
         report = w->findChild<QLineEdit *>("txtTitle1")->text();
         w->findChild<QPushButton *>("cmdExit")->click();
       }},
      {"AP_CLIS", [&](QWidget *w) {
         shownClient = w->findChild<QLineEdit *>("txtName")->text();
         w->findChild<QPushButton *>("cmdExit")->click();
       }},
  });

  ASSERT_EQ(program.start(), core::shell::StartResult::running);
  menu.action(Command::clientMaintenance)->trigger();

  EXPECT_FALSE(user.stuck) << user.report();
  EXPECT_EQ(user.next, user.steps.size()) << user.report();
  EXPECT_EQ(importClient, "Green Acres");
  // The import's own question alone; a printer not calibrated yet adds its recommendation.
  QStringList messages = user.messages;
  messages.removeAll("New Printer Driver Calibration Recommended");
  EXPECT_EQ(messages, QStringList{"This option creates a new client and claim.\n\nCreate a new client for Green Acres?"});
  EXPECT_EQ(report, "Import Exception Report"); // through the report runner
  EXPECT_EQ(shownClient, "Green Acres");
  core::store::ClientData data(dir.folder() + "clients/");
  EXPECT_EQ(data.client->count(), 1u);
  EXPECT_EQ(data.ap_listc->count(), 1u);
  EXPECT_EQ(data.ap_listm->count(), 1u);
  // The claim number of the file is kept, whereas the client's number in the file, 77, is not
  // looked at here.
  EXPECT_EQ(data.ap_listc->view(1).integer("claim_no"), 901);
}

// Here the file is made long enough for the progress window to appear, and its Cancel is pressed
// while lines are still being read. The script then goes straight back to the client screen,
// without the VX_CHGS and REPORT windows of a finished import.
TEST(ImportWalk, ALargeFileShowsItsProgressOverTheWindowAndItsCancelStoresNothing) {
  ui::NoticeWindow::timeScale = 0.01;
  // Both settings are static and so shared by the whole process; the old values are kept to be put
  // back after the run.
  const int minimum = ui::QtUi::minimumProgressMs, paint = ui::QtUi::progressPaintMs;
  // With zero for both, the progress window is not held back by a minimum time and its text is
  // repainted without waiting.
  ui::QtUi::minimumProgressMs = ui::QtUi::progressPaintMs = 0;
  testing_support::TempDir dir;
  const std::string file = dir.file("LARGE.XC4");
  {
    Converting c;
    Values list{{"client_id", "77"}, {"policy", "CA-77"}, {"c_name", "Green Acres"}, {"loc_state", "FL"},
                {"loc_county", "Alachua"}, {"zone", "09A"}, {"coninstype", "3"}, {"fginstype", "3"},
                {"contndsmt", "N"}, {"fieldndsmt", "N"}, {"list_no", "2"}, {"claim_no", "901"}};
    // One stream serves all 60000 records, which differ only in line_no. It is closed at the end
    // of the scope, before the program is created.
    std::ofstream out(file, std::ios::binary);
    // Enough lines that reading them outlasts a few paintings of the window.
    for (int i = 1; i <= 60000; ++i)
      out << core::transfer::writeLine(stagingRecord(Kind::xc4, list,
                                                     {{"line_no", std::to_string(i)}, {"serial", "10530"}, {"cust_name", "N"},
                                                      {"ccode", "BE"}, {"position", "2100"}, {"sizetype", "C"},
                                                      {"pkg", "Container"}, {"w_a", "N"}, {"mos_recovr", "D"},
                                                      {"pct_damage", "100"}, {"price", "1.62"}, {"qty", "40"},
                                                      {"field_id", "A1"}, {"name", c.name(10530)}}));
  }
  ui::Program program({dir.folder() + "home/", kCatalog, dir.folder() + "clients/"});
  QString importClient, shown;
  ui_test::ScriptedUser user;
  user.steps = untilImport(program.menu(), file, importClient);
  user.steps.insert(user.steps.end(), {
      {"workProgress", [&](QWidget *w) {
         auto *progress = static_cast<QProgressDialog *>(w);
         // The text is taken before the click, since the window may be gone once the import is
         // cancelled.
         shown = progress->labelText();
         // Looked up without a name: the progress dialog's push button is its Cancel button.
         progress->findChild<QPushButton *>()->click();
       }},
      {"AP_CLIS", [](QWidget *w) { w->findChild<QPushButton *>("cmdExit")->click(); }},
  });
  ASSERT_EQ(program.start(), core::shell::StartResult::running);
  program.menu().action(Command::clientMaintenance)->trigger();
  // Put back ahead of the checks, as soon as the program's windows are done.
  ui::QtUi::minimumProgressMs = minimum, ui::QtUi::progressPaintMs = paint;

  EXPECT_FALSE(user.stuck) << user.report();
  EXPECT_EQ(user.next, user.steps.size()) << user.report();
  EXPECT_TRUE(shown.contains("Lines read: ")) << shown.toStdString();
  // The count was still zero at the moment of cancelling, so the cancel fell into the reading and
  // not into the storing.
  EXPECT_TRUE(shown.contains("Records stored: 0")) << shown.toStdString();
  core::store::ClientData data(dir.folder() + "clients/");
  // Reopened from disk: neither the client nor any of the lines already read may have reached the
  // tables.
  EXPECT_EQ(data.client->count(), 0u);
  EXPECT_EQ(data.ap_listm->physicalCount(), 0u);
}

} // namespace
