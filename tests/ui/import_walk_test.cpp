// A claim file of another installation imported in the real program, from the menu over the client
// screen to the stored claim, with a scripted user answering each window as it comes up.
#include "core/store/client_data.h"
#include "core/app/menu.h"
#include "core/transfer/conversion_fixture.h"
#include "support/temp_dir.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/notice_window.h"
#include "ui/app/program.h"
#include "scripted_user.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace {
using core::shell::Command;
using namespace conversion_fixture;

TEST(ImportWalk, AClaimFileBecomesANewClientOnTheClientScreen) {
  ui::NoticeWindow::timeScale = 0.01;
  testing_support::TempDir dir;
  const std::string file = dir.file("GREEN.XC4");
  {
    Converting c;
    Values list{{"client_id", "77"}, {"policy", "CA-77"}, {"c_name", "Green Acres"}, {"loc_state", "CA"},
                {"loc_county", "Alameda"}, {"zone", "09B"}, {"coninstype", "3"}, {"fginstype", "3"},
                {"contndsmt", "N"}, {"fieldndsmt", "N"}, {"list_no", "2"}, {"claim_no", "901"}};
    Values line{{"line_no", "1"}, {"serial", "10530"}, {"cust_name", "N"}, {"ccode", "BE"}, {"position", "2100"},
                {"sizetype", "C"}, {"pkg", "Container"}, {"w_a", "N"}, {"mos_recovr", "D"}, {"pct_damage", "100"},
                {"price", "1.62"}, {"qty", "40"}, {"field_id", "A1"}, {"name", c.name(10530)}};
    std::ofstream(file, std::ios::binary) << core::transfer::writeLine(stagingRecord(Kind::xc4, list, line));
  }
  ui::Program program({dir.folder() + "home/", kCatalog, dir.folder() + "clients/"});
  ui::MenuView &menu = program.menu();
  QString report, shownClient, importClient;
  ui_test::ScriptedUser user;
  user.answers = {{"Create a new client", QMessageBox::Yes}};
  user.steps = {
      {"VX_CAT", [](QWidget *w) { w->findChild<QPushButton *>("cmdOK")->click(); }},
      {"VX_RSO", [](QWidget *w) {
         auto *list = w->findChild<QListWidget *>("lstState");
         list->setCurrentItem(list->findItems("Florida", Qt::MatchExactly).value(0));
         w->findChild<QPushButton *>("cmdOK")->click();
       }},
      {"AP_CLIS", [&](QWidget *) { menu.action(Command::import)->trigger(); }},
      {"IMPORT", [](QWidget *w) {
         w->findChild<QRadioButton *>("opgLb_impsrc81")->click();
         w->findChild<QPushButton *>("cmgLb_source")->click();
       }},
      {"file", [&](QWidget *w) {
         auto *files = static_cast<QFileDialog *>(w);
         if (auto *edit = files->findChild<QLineEdit *>("fileNameEdit")) edit->setText(QString::fromStdString(file));
         QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
       }},
      {"IMPORT", [&](QWidget *w) {
         importClient = w->findChild<QLineEdit *>("txtImpclient")->text();
         w->findChild<QPushButton *>("cmdImport")->click();
       }},
      {"VX_CHGS", [](QWidget *w) { w->findChild<QPushButton *>("CmdClose")->click(); }},
      {"REPORT", [&](QWidget *w) {
         report = w->findChild<QLineEdit *>("txtTitle1")->text();
         w->findChild<QPushButton *>("cmdExit")->click();
       }},
      {"AP_CLIS", [&](QWidget *w) {
         shownClient = w->findChild<QLineEdit *>("txtName")->text();
         w->findChild<QPushButton *>("cmdExit")->click();
       }},
  };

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
  EXPECT_EQ(data.ap_listc->view(1).integer("claim_no"), 901);
}

} // namespace
