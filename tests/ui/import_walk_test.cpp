// A claim file of another installation imported in the real program, from the menu over the client
// screen to the stored claim, with a scripted user answering each window as it comes up.
#include "core/store/client_data.h"
#include "core/app/menu.h"
#include "core/transfer/conversion_fixture.h"
#include "support/temp_dir.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/notice_window.h"
#include "ui/app/program.h"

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
  QStringList seen, messages;
  QString report, shownClient;
  int clientScreenVisits = 0;
  auto later = [](std::function<void()> f) { QTimer::singleShot(0, f); };

  QTimer user;
  user.setInterval(20);
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    if (seen.isEmpty() || seen.back() != w->objectName()) seen << w->objectName();
    const QString name = w->objectName();
    if (name == "VX_CAT") {
      w->findChild<QPushButton *>("cmdOK")->click();
    } else if (name == "VX_RSO") {
      auto *list = w->findChild<QListWidget *>("lstState");
      list->setCurrentItem(list->findItems("Florida", Qt::MatchExactly).value(0));
      w->findChild<QPushButton *>("cmdOK")->click();
    } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
      messages << box->text();
      (box->text().contains("Create a new client") ? box->button(QMessageBox::Yes) : box->defaultButton())->click();
    } else if (auto *files = qobject_cast<QFileDialog *>(w)) {
      if (auto *edit = files->findChild<QLineEdit *>("fileNameEdit")) edit->setText(QString::fromStdString(file));
      QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    } else if (name == "AP_CLIS") {
      if (++clientScreenVisits == 1) {
        later([&] { menu.action(Command::import)->trigger(); });
      } else {
        shownClient = w->findChild<QLineEdit *>("txtName")->text();
        later([w] { w->findChild<QPushButton *>("cmdExit")->click(); });
      }
      user.stop(), QTimer::singleShot(200, &user, qOverload<>(&QTimer::start));
    } else if (name == "IMPORT") {
      auto *box = w->findChild<QLineEdit *>("txtSourcfile");
      if (box->text().isEmpty()) {
        w->findChild<QRadioButton *>("opgLb_impsrc81")->click();
        later([w] { w->findChild<QPushButton *>("cmgLb_source")->click(); });
      } else {
        EXPECT_EQ(w->findChild<QLineEdit *>("txtImpclient")->text(), "Green Acres");
        later([w] { w->findChild<QPushButton *>("cmdImport")->click(); });
      }
      user.stop(), QTimer::singleShot(200, &user, qOverload<>(&QTimer::start));
    } else if (name == "VX_CHGS") {
      w->findChild<QPushButton *>("CmdClose")->click();
    } else if (name == "REPORT") {
      report = w->findChild<QLineEdit *>("txtTitle1")->text();
      w->findChild<QPushButton *>("cmdExit")->click();
    }
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    while (QWidget *w = QApplication::activeModalWidget()) w->hide();
  });
  watchdog.start(60000);
  user.start();

  ASSERT_EQ(program.start(), core::shell::StartResult::running);
  menu.action(Command::clientMaintenance)->trigger();
  user.stop();

  EXPECT_TRUE(seen.contains("IMPORT") && seen.contains("VX_CHGS") && seen.contains("REPORT")) << seen.join(",").toStdString();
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
