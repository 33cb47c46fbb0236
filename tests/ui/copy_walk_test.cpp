// A claim copied in the real program from the client screen's Copy button, with a scripted user
// answering each window as it comes up: the copy dialog, the terms, the exception report through the
// report runner (whatever the printer there is), and the new claim shown on the screen afterwards.
#include "core/store/client_data.h"
#include "core/store/client_tables.h"
#include "core/app/menu.h"
#include "core/transfer/conversion_fixture.h"
#include "support/temp_dir.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/notice_window.h"
#include "ui/app/program.h"
#include "scripted_user.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
using core::shell::Command;

// The tables are filled first, then the real program is driven through nine windows, and the
// stored files are read again. The claim starts with coninstype 3; the copy has to arrive as a
// second ap_listc record with coninstype 2, while ap_listm and ap_listn each grow from one record
// to two.
TEST(CopyWalk, AClaimCopiedWithItsLinesUnderAnotherInsuranceTypeIsShownAfterwards) {
  ui::NoticeWindow::timeScale = 0.01;
  testing_support::TempDir dir;
  const std::string clients = dir.folder() + "clients/";
  {
    // The tables have to exist before ClientData opens the folder. The inner scope then destroys
    // `data`, so the fixture holds nothing open when the program starts on the same folder.
    core::store::createClientTables(clients);
    core::store::ClientData data(clients);
    tables::Record c = data.client->blank();
    c.setNum("client_id", 1), c.set("name", "Carter Nursery"), c.set("policy", "CA-1");
    data.client->append(c);
    tables::Record h = data.ap_listc->blank();
    h.setNum("client_id", 1), h.setNum("list_no", 1), h.setNum("claim_no", 12), h.set("loc_state", "CA");
    h.set("loc_county", "Alameda"), h.set("zone", "09B"), h.setNum("coninstype", 3), h.setNum("fginstype", 3);
    // contndsmt starts as Y so that the N expected at the end can only come from the change of
    // insurance type, not from a plain copy.
    h.set("contndsmt", "Y"), h.set("fieldndsmt", "N"), h.set("fieldrehab", "N"), h.setLogical("loc_ndsmt", true);
    h.set("loss_code", "01"), h.set("cropyear", "2008"), h.setDate("date_loss", {2008, 1, 15});
    data.ap_listc->append(h);
    tables::Record n = data.ap_listn->blank();
    // Serial 10530 is repeated in the line below, and client_id 1 with list_no 1 in the claim and
    // both of its detail records; these shared values tie them together.
    n.setNum("client_id", 1), n.setNum("list_no", 1), n.setNum("serial", 10530);
    data.ap_listn->append(n);
    tables::Record l = data.ap_listm->blank();
    l.setNum("client_id", 1), l.setNum("list_no", 1), l.setNum("line_no", 1), l.setNum("serial", 10530);
    l.set("cust_name", "N"), l.set("w_a", "N"), l.set("sizetype", "C"), l.set("pkg", "Container"), l.set("position", "2100");
    l.setNum("qty", 40), l.set("mos_recovr", "D"), l.setNum("price", 2), l.setNum("price_cap", 2), l.set("field_id", "A1");
    data.ap_listm->append(l);
  }
  ui::Program program({dir.folder() + "home/", conversion_fixture::kCatalog, clients});
  ui::MenuView &menu = program.menu();
  QString report, shownClaim;
  ui_test::ScriptedUser user;
  // The script must be complete before the program starts, because its windows come up while
  // start() and trigger() are still running. A screen returned to needs a step for each return, so
  // AP_CLIS is listed three times.
  user.steps = {
      {"VX_CAT", [](QWidget *w) { w->findChild<QPushButton *>("cmdOK")->click(); }},
      {"VX_RSO", [](QWidget *w) {
         auto *list = w->findChild<QListWidget *>("lstState");
         // value(0) yields a null pointer when no state matches, where indexing an empty list
         // would fail.
         list->setCurrentItem(list->findItems("Florida", Qt::MatchExactly).value(0));
         w->findChild<QPushButton *>("cmdOK")->click();
       }},
      {"AP_CLIS", [](QWidget *w) {
         auto *search = w->findChild<QLineEdit *>("txtClient_search");
         QTest::keyClicks(search, "Carter");
         QTest::keyClick(search, Qt::Key_Return);
       }},
      {"brwClientList", [](QWidget *w) { QTest::keyClick(w->findChild<QWidget *>("grdList"), Qt::Key_Return); }},
      {"AP_CLIS", [](QWidget *w) { w->findChild<QPushButton *>("cmdI_copy")->click(); }},
      {"AP_COPY", [](QWidget *w) {
         w->findChild<QRadioButton *>("opgLb_detail32")->click();
         w->findChild<QPushButton *>("cmdOK")->click();
       }},
      {"VX_CHGS", [](QWidget *w) {
         auto *type = w->findChild<QComboBox *>("cmbConINSType");
         // Setting the index does not emit activated, which Qt keeps for a user's own choice, so
         // the signal is sent by hand. Index 1 counts from zero and is stored as coninstype 2.
         type->setCurrentIndex(1);
         emit type->activated(1); // "Catastrophic"
         w->findChild<QPushButton *>("CmdClose")->click();
       }},
      {"REPORT", [&](QWidget *w) {
         report = w->findChild<QLineEdit *>("txtTitle1")->text();
         w->findChild<QPushButton *>("cmdExit")->click();
       }},
      {"AP_CLIS", [&](QWidget *w) {
         shownClaim = w->findChild<QLineEdit *>("txtList_no")->text().trimmed();
         w->findChild<QPushButton *>("cmdExit")->click();
       }},
  };

  ASSERT_EQ(program.start(), core::shell::StartResult::running);
  menu.action(Command::clientMaintenance)->trigger();

  EXPECT_FALSE(user.stuck) << user.report();
  // A script that ran short without getting stuck would still pass the check above; equal numbers
  // show that the last step was reached too.
  EXPECT_EQ(user.next, user.steps.size()) << user.report();
  EXPECT_EQ(report, "Import Exception Report");
  EXPECT_EQ(shownClaim, "2");
  // Opened afresh, so these checks see what was stored and not what the screen displayed.
  core::store::ClientData data(clients);
  // Stops here unless there are two records, since view(2) below needs the second one; records are
  // numbered from 1.
  ASSERT_EQ(data.ap_listc->count(), 2u);
  const tables::RecordView h = data.ap_listc->view(2);
  EXPECT_EQ(h.integer("list_no"), 2);
  EXPECT_EQ(h.integer("coninstype"), 2);
  EXPECT_EQ(h.trimmed("contndsmt"), "N");
  EXPECT_EQ(data.ap_listm->count(), 2u); // the line went along: catastrophic containers insure catalog plants
  EXPECT_EQ(data.ap_listn->count(), 2u);
}

} // namespace
