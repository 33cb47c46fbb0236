// The worksheet in the real program: File, Appraisal Worksheet, a claim selected on the client
// screen, a plant added through the lookup, saved, the screen left, the plant found stored.
#include "core/store/client_data.h"
#include "core/shell/lookups.h"
#include "core/app/menu.h"
#include "support/temp_dir.h"
#include "tables/text.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/notice_window.h"
#include "ui/app/program.h"
#include "scripted_user.h"
#include "ui/shell/qt_ui.h"
#include "ui/worksheet/worksheet_dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using core::shell::Command;

using Script = ui_test::ScriptedUser;

// Clicks the given button of a message box. The box must really have that button, as the pointer
// is used unchecked; the cast holds because the script calls these steps only for windows it has
// recognised as message boxes.
void answer(QWidget *box, QMessageBox::StandardButton b) { static_cast<QMessageBox *>(box)->button(b)->click(); }

TEST(WorksheetView, SelectsAClaimAddsAPlantThroughTheLookupSavesAndFindsItStored) {
  ui::NoticeWindow::timeScale = 0.01;
  const std::string catalog = APPRAISAL_BINARY_DIR "/catalog/";
  ASSERT_TRUE(std::filesystem::exists(catalog + "Botnical.dbf")) << "the sample catalog is built with the tests";
  testing_support::TempDir dir;
  const std::string clients = dir.folder() + "clients/";
  ui::Program program({dir.folder() + "home/", catalog, clients});
  Script script;
  // Answers the two windows that come up during program.start(); without them the start would wait
  // for a user. Florida is looked up by its exact name, and a list without it gives a null item
  // instead of reading past the end.
  script.steps = {{"VX_CAT", [](QWidget *w) { w->findChild<QPushButton *>("cmdOK")->click(); }},
                  {"VX_RSO", [](QWidget *w) {
                     auto *list = w->findChild<QListWidget *>("lstState");
                     list->setCurrentItem(list->findItems("Florida", Qt::MatchExactly).value(0));
                     w->findChild<QPushButton *>("cmdOK")->click();
                   }}};
  ASSERT_EQ(program.start(), core::shell::StartResult::running);

  {
    // The inner block closes these tables again before the worksheet is opened on the same folder.
    core::store::ClientData data(clients);
    tables::Record c = data.client->blank();
    c.setNum("client_id", 1), c.set("name", "GREEN ACRES NURSERY"), c.set("policy", "FL-1001");
    data.client->append(c);
    tables::Record h = data.ap_listc->blank();
    // The claim belongs to the client above through client_id 1; together with list_no 1 this is
    // the key by which the stored plant is found at the end.
    h.setNum("client_id", 1), h.setNum("list_no", 1), h.setNum("claim_no", 7), h.set("loc_state", "FL");
    h.set("zone", "09A"), h.setNum("coninstype", 3), h.setNum("fginstype", 1), h.set("loss_code", "01");
    data.ap_listc->append(h);
  }

  ui::MenuView &menu = program.menu();
  QString picked, current;
  bool exportOnTop = false, clientReportOff = false, lineScreenOpened = false;
  // Starts at a count the test cannot reach, so that a step that never ran is not taken for the
  // expected 0.
  std::size_t rowsAfterCancel = 99;
  auto worksheet = [](QWidget *w) { return static_cast<ui::WorksheetDialog *>(w); };
  script.steps.push_back({"AP_CLIS", [](QWidget *w) {
                            auto *search = w->findChild<QLineEdit *>("txtClient_search");
                            search->setFocus(Qt::TabFocusReason);
                            QTest::keyClicks(search, "green acres nursery");
                            QTest::keyClick(search, Qt::Key_Tab);
                            // Leaving the search box loads the one client of that name.
                            ASSERT_TRUE(QTest::qWaitFor([w] { return !w->findChild<QLineEdit *>("txtName")->text().isEmpty(); }, 5000));
                            w->findChild<QPushButton *>("cmdSelect")->click();
                          }});
  script.steps.push_back({"AP_BUIL", [&](QWidget *w) {
                            menu.refresh();
                            // Export is expected on and the client report off while the worksheet
                            // is the screen on top.
                            exportOnTop = menu.action(Command::exportClaim)->isEnabled();
                            clientReportOff = !menu.action(Command::printClientReport)->isEnabled();
                            EXPECT_EQ(w->windowTitle(), "Plant Name Screen");
                            EXPECT_EQ(w->findChild<QLineEdit *>("txtClientname")->text(), "GREEN ACRES NURSERY");
                            // The text comes from the coninstype of 3 stored with the claim above,
                            // which shows that the claim's own record was loaded.
                            EXPECT_EQ(w->findChild<QLineEdit *>("txtConinstype")->text(), "Container:  Buy-Up by Share");
                            // With no plant on the list there is nothing to edit; the button is
                            // checked again after a plant has been added.
                            EXPECT_FALSE(w->findChild<QPushButton *>("cmgEditline")->isEnabled());
                            w->findChild<QPushButton *>("cmgNewline")->click();
                          }});
  // Escape in the lookup cancels the add; the second time the plant shown is selected.
  script.steps.push_back({"VX_LOOK", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }});
  script.steps.push_back({"AP_BUIL", [&](QWidget *w) {
                            // Read before New is clicked again, so it shows what the cancelled
                            // lookup left behind.
                            rowsAfterCancel = std::size_t(worksheet(w)->plantList()->model()->rowCount());
                            w->findChild<QPushButton *>("cmgNewline")->click();
                          }});
  script.steps.push_back({"VX_LOOK", [&](QWidget *w) {
                            // Read before the click, which closes the lookup and takes its search
                            // box with it.
                            picked = w->findChild<QLineEdit *>("txtTxtsearch37")->text();
                            w->findChild<QPushButton *>("cmgLb_exit40")->click();
                          }});
  script.steps.push_back({"AP_BUIL", [&](QWidget *w) {
                            EXPECT_EQ(worksheet(w)->plantList()->model()->rowCount(), 1);
                            current = w->findChild<QLineEdit *>("txtCurplant")->text();
                            EXPECT_TRUE(w->findChild<QPushButton *>("cmgEditline")->isEnabled());
                            // Alt+E is Edit Plant here, though the menu over the screen has an Edit menu.
                            worksheet(w)->plantList()->setFocus();
                            QTest::keyClick(worksheet(w)->plantList(), Qt::Key_E, Qt::AltModifier);
                          }});
  // This step is reached only if Alt+E opened the line screen. Had the key gone to the menu, the
  // script would wait here until it gave up.
  script.steps.push_back({"AP_PLIN", [&](QWidget *w) {
                            lineScreenOpened = true;
                            w->findChild<QPushButton *>("cmgChoice")->click();
                          }});
  script.steps.push_back({"AP_BUIL", [&](QWidget *w) {
                            w->findChild<QPushButton *>("cmgSavenow")->click();
                            // The question on leaving may come up while this key press is still
                            // being handled. The script can answer it all the same, because it
                            // holds back only further steps on the window being worked on.
                            QTest::keyClick(w, Qt::Key_Escape);
                          }});
  script.steps.push_back({"message", [](QWidget *box) { answer(box, QMessageBox::Yes); }});
  // The second message gets No, yet the plant has to be in the table afterwards, since it was
  // stored by the Save button before the screen was left.
  script.steps.push_back({"message", [](QWidget *box) { answer(box, QMessageBox::No); }});

  // Comes back once the worksheet and all it opened are closed; until then the steps run from the
  // script's timer.
  menu.action(Command::appraisalWorksheet)->trigger();
  EXPECT_FALSE(script.stuck) << "the script waited in vain at step " << script.next;
  EXPECT_EQ(script.next, script.steps.size()) << "the script stopped at step " << script.next;
  EXPECT_TRUE(exportOnTop);
  EXPECT_TRUE(lineScreenOpened);
  EXPECT_TRUE(clientReportOff);
  EXPECT_EQ(rowsAfterCancel, 0u);
  EXPECT_TRUE(script.messages.contains("Do you want to exit the Appraisal Worksheet?"));
  // Leaving must also take the worksheet off the shell's own list of screens, not just close its
  // window; the status line is back to its idle text.
  EXPECT_TRUE(program.shell().screens().empty());
  EXPECT_EQ(program.ui().statusText(), "Click on File, Options or Help");

  // Opens the tables afresh from the folder, so that the check rests on what was stored and not on
  // what the worksheet held.
  core::store::ClientData data(clients);
  std::vector<std::int64_t> serials;
  data.ap_listn->scan([&](const tables::RecordView &r) {
    if (r.integer("client_id") == 1 && r.integer("list_no") == 1) serials.push_back(r.integer("serial"));
    return true;
  });
  // Exactly one: the first lookup was cancelled and must have stored nothing, the second stored
  // its plant once. The assertion is fatal because serials[0] is read below.
  ASSERT_EQ(serials.size(), 1u);
  // The plant stored is the one the lookup showed, named as the worksheet names it.
  EXPECT_FALSE(picked.isEmpty());
  tables::Table &botnical = program.shell().globals().catalog->botnical();
  EXPECT_EQ(current.toStdString(), core::shell::bcom_name(botnical, serials[0]));
  // The lookup's text and the worksheet's name need not be the same, so only the first four
  // letters are compared, without regard to case.
  EXPECT_TRUE(picked.toUpper().startsWith(current.left(4).toUpper())) << picked.toStdString();
}

} // namespace
