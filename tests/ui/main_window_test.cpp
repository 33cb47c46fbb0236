#include "core/shell/menu.h"
#include "support/temp_dir.h"
#include "ui/shell/help_viewer.h"
#include "ui/shell/main_window.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/notice_window.h"
#include "ui/shell/program.h"
#include "ui/shell/qt_ui.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using core::shell::Command;

// Plays the user: answers each modal window as it comes up, and notes what it saw.
struct User {
  QTimer timer;
  QStringList modal;    // object names of the modal windows, in order
  QStringList messages; // title and text of each message box
  QStringList notices;
  std::function<void(QWidget *)> onCalculator, onLookup;

  User() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] { step(); });
    timer.start();
  }
  void note(QWidget *w) {
    if (modal.isEmpty() || modal.back() != w->objectName()) modal << w->objectName();
  }
  void step() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->objectName() == "notice" && w->isVisible()) {
        QString text = w->findChild<QLabel *>("lblNotice")->text();
        if (notices.isEmpty() || notices.back() != text) notices << text;
      }
    QWidget *w = QApplication::activeModalWidget();
    if (!w) return;
    note(w);
    if (w->objectName() == "VX_CAT") {
      w->findChild<QPushButton *>("cmdOK")->click();
    } else if (w->objectName() == "VX_RSO") {
      auto *list = w->findChild<QListWidget *>("lstState");
      list->setCurrentItem(list->findItems("Florida", Qt::MatchExactly).value(0));
      w->findChild<QPushButton *>("cmdOK")->click();
    } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
      messages << box->windowTitle() + "|" + box->text();
      QTest::keyClick(box, Qt::Key_Return); // the default button
    } else if (w->objectName() == "VX_LOOK" && onLookup) {
      auto run = std::move(onLookup);
      onLookup = nullptr;
      run(w);
    } else if (w->findChild<QWidget *>("txtUpperdiam7") && onCalculator) {
      auto run = std::move(onCalculator);
      onCalculator = nullptr;
      run(w);
    }
  }
};

TEST(MainWindow, StartsOnTheSampleCatalogAndWorksThroughTheMenu) {
  ui::NoticeWindow::timeScale = 0.01;
  const std::string catalog = APPRAISAL_BINARY_DIR "/catalog/";
  ASSERT_TRUE(std::filesystem::exists(catalog + "Botnical.dbf")) << "the sample catalog is built with the tests";
  testing_support::TempDir dir;
  ui::Program program({dir.folder() + "home/", catalog, dir.folder() + "clients/"});
  User user;

  ASSERT_EQ(program.start(), core::shell::StartResult::running);
  EXPECT_EQ(user.modal, (QStringList{"VX_CAT", "VX_RSO"}));

  ui::MainWindow &window = program.window();
  EXPECT_TRUE(window.panel()->isVisible());
  EXPECT_EQ(window.windowTitle(), "Loamwise Software for TALMA 2008 Insurance Program");
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_GE(window.minimumHeight(), 421);
  QStringList titles;
  for (QAction *a : window.menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Options", "&Help"}));
  EXPECT_EQ(program.ui().statusText(), "Click on File, Options or Help");
  EXPECT_EQ(program.shell().globals().g_state, "Florida");
  EXPECT_FALSE(program.shell().globals().region.rso_bot.empty());
  EXPECT_GT(program.shell().globals().gakeyword.size(), 1u);

  // The close box does nothing.
  window.close();
  EXPECT_TRUE(window.isVisible());

  // Entries follow the open screens. Pack asks first, and Enter answers No: nothing is done.
  ui::MenuView &menu = program.menu();
  menu.refresh();
  EXPECT_TRUE(menu.action(Command::pack)->isEnabled());
  EXPECT_FALSE(menu.action(Command::import)->isEnabled());
  menu.action(Command::pack)->trigger();
  EXPECT_EQ(user.messages.value(0), "Yes or No|Backing up your files before packing is recommended.\nDo you still wish to "
                                    "proceed with the pack?");
  EXPECT_TRUE(program.shell().screens().empty());
  user.messages.clear();

  // Over a calculator the menu is installed on the screen, and Exit closes only the screen.
  bool sawCalculator = false;
  user.onCalculator = [&](QWidget *screen) {
    sawCalculator = true;
    // Edit, Copy and Paste work on the field that has the focus.
    auto *upper = screen->findChild<QLineEdit *>("txtUpperdiam7");
    auto *height = screen->findChild<QLineEdit *>("txtHeight11");
    upper->setFocus();
    upper->setText("12.50");
    upper->selectAll();
    menu.action(Command::copy)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "12.50");
    height->setFocus();
    height->selectAll();
    menu.action(Command::paste)->trigger();
    EXPECT_EQ(height->text(), "12.50");
    EXPECT_TRUE(program.shell().screens().onTop("VX_POT"));
    EXPECT_NE(screen->findChild<QMenuBar *>(), nullptr);
    EXPECT_FALSE(menu.action(Command::changeState)->isEnabled());
    menu.action(Command::exit)->trigger();
  };
  menu.action(Command::volumeRound)->trigger();
  EXPECT_TRUE(sawCalculator);
  EXPECT_TRUE(program.shell().screens().empty());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(program.ui().statusText(), "Click on File, Options or Help");

  // The plant lookup opens from the menu, and File, Exit closes it.
  user.onLookup = [&](QWidget *) {
    EXPECT_TRUE(program.shell().screens().onTop("VX_LOOK"));
    EXPECT_FALSE(menu.action(Command::plantLookup)->isEnabled());
    menu.action(Command::exit)->trigger();
  };
  menu.action(Command::plantLookup)->trigger();
  EXPECT_TRUE(user.modal.contains("VX_LOOK"));
  EXPECT_TRUE(program.shell().screens().empty());

  // F1 opens the help at the current topic.
  QTest::keyClick(&window, Qt::Key_F1);
  ASSERT_NE(program.ui().helpViewer(), nullptr);
  EXPECT_EQ(program.ui().helpViewer()->currentPage(), "overview.html");
  program.ui().helpViewer()->close();
  QTest::keyClick(&window, Qt::Key_F7);
  EXPECT_TRUE(user.notices.contains("F7 not available."));

  // The message dialogs: ";" breaks the line, and Enter on a question answers No.
  program.ui().alert("You already have this program open!;Closing this instance.");
  EXPECT_FALSE(program.ui().yesno("Proceed?"));
  EXPECT_EQ(user.messages, (QStringList{"Attention|You already have this program open!\nClosing this instance.",
                                        "Yes or No|Proceed?"}));

  if (qEnvironmentVariableIsSet("APPRAISAL_SCREENSHOT")) window.grab().save(qEnvironmentVariable("APPRAISAL_SCREENSHOT"));
}

} // namespace
