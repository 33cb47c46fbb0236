/*
 * Checks that a restore dialog worked by keys alone brings back the older of two backups. A backup
 * is taken before each of two clients is added, so the number of clients tells the states apart:
 * none in the older, one in the newer, two when the restore begins. A timer sends the keys,
 * because exec blocks until the dialog closes.
 */
#include "core/store/client_tables.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "ui/maintenance/restore_dialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The screen by keyboard: the list has the focus, Down moves to the older backup, Enter restores it.
TEST(RestoreDialog, DownAndEnterRestoreTheOlderBackup) {
  testing_support::TempDir dir;
  const std::string data = dir.folder() + "clients/", backups = dir.folder() + "backups/";
  core::store::createClientTables(data);
  auto add = [&](const char *name) {
    auto t = core::store::openClientTable(data, "client");
    tables::Record r = t->blank();
    r.setNum("client_id", t->physicalCount() + 1);
    r.set("name", name);
    t->append(r);
  };
  core::maintenance::takeBackup(data, backups, 10);
  add("Ash");
  core::maintenance::takeBackup(data, backups, 10);
  add("Birch");

  testing_support::FakeUi fake;
  // One answer for the one question the restore is expected to ask; the questions are counted
  // below.
  fake.answers = {true};
  core::maintenance::RestoreScreen screen(fake, {data, backups, 10, nullptr});
  ui::RestoreDialog dialog(screen);
  auto *list = dialog.findChild<QTableWidget *>("lstBackups");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(list->item(0, 1)->text(), "1");
  EXPECT_EQ(list->item(1, 1)->text(), "0");
  ASSERT_NE(dialog.findChild<QPushButton *>("cmdRestore"), nullptr);

  int result = -1;
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_EQ(dialog.focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(screen.current(), 1);
    QTest::keyClick(list, Qt::Key_Return);
  });
  QTimer::singleShot(5000, &dialog, [&] { dialog.reject(); }); // gives up rather than hangs
  result = dialog.exec();
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(fake.questions.size(), 1u);
  EXPECT_EQ(core::store::openClientTable(data, "client", tables::OpenMode::ReadOnly)->count(), 0u);
  // The older backup was row 1 in the dialog but is index 2 here: the list is read after the
  // restore, when one more backup stands ahead of it.
  EXPECT_EQ(screen.restoredFrom() + "/", core::maintenance::listBackups(backups, data)[2].folder);
}

} // namespace
