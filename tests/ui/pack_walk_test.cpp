// The Pack command in the real program on a client data folder large enough to be watched: the
// progress window names the table and how far it is, and its Cancel leaves every file as it was.
#include "core/app/menu.h"
#include "core/store/client_tables.h"
#include "support/temp_dir.h"
#include "ui/app/program.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/notice_window.h"
#include "ui/shell/qt_ui.h"
#include "scripted_user.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {
using core::shell::Command;

const std::string kCatalog = APPRAISAL_BINARY_DIR "/catalog/";

using testing_support::filesOf;

// The program's first questions, at its start.
std::vector<ui_test::ScriptedUser::Step> region() {
  return {
      {"VX_CAT", [](QWidget *w) { w->findChild<QPushButton *>("cmdOK")->click(); }},
      {"VX_RSO", [](QWidget *w) {
         auto *list = w->findChild<QListWidget *>("lstState");
         list->setCurrentItem(list->findItems("Florida", Qt::MatchExactly).value(0));
         w->findChild<QPushButton *>("cmdOK")->click();
       }},
  };
}

// Watches the progress window at each of its paintings (the work runs between them): keeps each
// text it shows and presses its Cancel once `cancelWhen` says so of a text that offers it.
struct ProgressWatch {
  QStringList texts, offered; // every text; those shown with Cancel
  std::function<bool(const QString &)> cancelWhen;
  QTimer timer;
  ProgressWatch() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      // Looked for among all windows: which modal window is active depends on the window system.
      QProgressDialog *progress = nullptr;
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "workProgress" && w->isVisible()) progress = qobject_cast<QProgressDialog *>(w);
      if (!progress) return;
      if (texts.isEmpty() || texts.back() != progress->labelText()) texts << progress->labelText();
      auto *cancel = progress->findChild<QPushButton *>();
      if (cancel && cancel->isVisible() && (offered.isEmpty() || offered.back() != progress->labelText()))
        offered << progress->labelText();
      if (cancelWhen && cancel && cancel->isVisible() && cancelWhen(progress->labelText())) cancel->click();
    });
    timer.start(0);
  }
};

TEST(PackWalk, TheProgressWindowNamesTheTableAndItsCountsAndItsCancelChangesNothing) {
  ui::NoticeWindow::timeScale = 0.01;
  const int minimum = ui::QtUi::minimumProgressMs, paint = ui::QtUi::progressPaintMs;
  ui::QtUi::minimumProgressMs = ui::QtUi::progressPaintMs = 0;
  testing_support::TempDir dir;
  const std::string clients = dir.folder() + "clients/";
  core::store::createClientTables(clients);
  {
    auto lines = core::store::openClientTable(clients, "ap_listm");
    for (int k = 1; k <= 30000; ++k) {
      tables::Record r = lines->blank();
      r.setNum("client_id", 1 + k / 1000);
      r.setNum("line_no", k);
      std::uint32_t recno = lines->append(r);
      if (k % 10 == 0) lines->remove(recno);
    }
  }
  // A catalog of its own: the pack holds the catalog alone, which other tests running beside it
  // would refuse by having the shared one open.
  const std::string catalog = dir.folder() + "catalog/";
  std::filesystem::copy(kCatalog, catalog, std::filesystem::copy_options::recursive);
  ui::Program program({dir.folder() + "home/", catalog, clients});
  ui_test::ScriptedUser user;
  user.answers = {{"Make a backup copy", QMessageBox::No}, {"proceed with the pack", QMessageBox::Yes}};
  user.steps = region();
  ASSERT_EQ(program.start(), core::shell::StartResult::running);
  const auto before = filesOf(clients);
  {
    ProgressWatch watch;
    watch.cancelWhen = [](const QString &text) { return text.contains("Packing ap_listm: 12,288 of 30,000 records"); };
    program.menu().action(Command::pack)->trigger();
    EXPECT_TRUE(watch.texts.contains("Packing the client data\n\nPacking ap_listm: 12,288 of 30,000 records"))
        << watch.texts.join(" | ").toStdString();
    EXPECT_EQ(watch.texts.filter("Putting the packed tables in place").size(), 0) << watch.texts.join(" | ").toStdString();
  }
  EXPECT_FALSE(user.stuck) << user.report();
  EXPECT_TRUE(filesOf(clients) == before) << "a cancel before the tables are replaced changes nothing";

  // Once more, to the end: every table in its turn, then the replacement, which offers no Cancel.
  ProgressWatch watch;
  program.menu().action(Command::pack)->trigger();
  EXPECT_FALSE(user.stuck) << user.report();
  QStringList packed;
  for (const QString &text : watch.texts)
    if (text.contains("\n\nPacking ")) packed << text.section('\n', -1).section(':', 0, 0);
  packed.removeDuplicates();
  EXPECT_EQ(packed.join(", ").toStdString(), "Packing client, Packing ap_listc, Packing ap_listm, Packing ap_lists, Packing ap_listn")
      << watch.texts.join(" | ").toStdString();
  EXPECT_TRUE(watch.texts.contains("Packing the client data\n\nPacking ap_listm: 20,480 of 30,000 records"))
      << watch.texts.join(" | ").toStdString();
  EXPECT_EQ(watch.texts.back(), "Packing the client data\n\nPutting the packed tables in place") << watch.texts.join(" | ").toStdString();
  EXPECT_EQ(core::store::openClientTable(clients, "ap_listm", tables::OpenMode::ReadOnly)->physicalCount(), 27000u);

  // Painted seldom, the window still shows at once when its Cancel comes and goes: none stands over
  // the replacement of the tables.
  ui::QtUi::progressPaintMs = 60000;
  ProgressWatch seldom;
  program.menu().action(Command::pack)->trigger();
  ui::QtUi::minimumProgressMs = minimum, ui::QtUi::progressPaintMs = paint;
  EXPECT_EQ(seldom.texts.join(" | ").toStdString(),
            "Making a backup of the client data\n\nWriting client.dbf | Packing the client data\n\nOpening client | "
            "Packing the client data\n\nPacking client | Packing the client data\n\nPutting the packed tables in place");
  EXPECT_EQ(seldom.offered.join(" | ").toStdString(), "Packing the client data\n\nPacking client");
}

} // namespace
