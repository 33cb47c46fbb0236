#include "core/app/menu.h"
#include "support/temp_dir.h"
#include "ui/catalog/lookup_dialog.h"
#include "ui/shell/help_viewer.h"
#include "ui/shell/main_window.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/notice_window.h"
#include "ui/app/program.h"
#include "ui/shell/qt_ui.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using core::shell::Command;

// The window itself holds the keyboard (QWindow counts a dialog active while its owner is).
bool becomesActive(QWidget *w) {
  return QTest::qWaitFor([&] { return w && QApplication::activeWindow() == w; });
}

// Plays the user: every window that opens is noted as it is shown, and a modal one is answered from
// inside its own event loop once it is the active window. Nothing here waits for time.
class User : public QObject {
public:
  QStringList modal;    // object names of the modal windows, in order
  QStringList messages; // title and text of each message box
  QStringList notices;
  // "screen: control" for each control of a modal window that reaches the accessibility bus without
  // a name, or without its hint as its description.
  QStringList unnamed;
  QString stateOffered;
  bool stillChoosing = false;
  // What to do on the next showing of the window with this object name, in place of the default.
  std::map<QString, std::function<void(QWidget *)>> next;

  User() { qApp->installEventFilter(this); }
  ~User() override { qApp->removeEventFilter(this); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *w = qobject_cast<QWidget *>(watched);
    if (event->type() != QEvent::Show || !w || !w->isWindow()) return false;
    if (w->objectName() == "notice") {
      notices << w->findChild<QLabel *>("lblNotice")->text();
    } else if (w->isModal()) {
      modal << w->objectName();
      QPointer<QWidget> shown = w;
      QTimer::singleShot(0, this, [this, shown] {
        if (!shown) return;
        EXPECT_TRUE(becomesActive(shown)) << shown->objectName().toStdString();
        answer(shown);
      });
    }
    return false;
  }

private:
  void noteUnnamed(QWidget *window) {
    for (QWidget *w : window->findChildren<QWidget *>()) {
      if (w->window() != window || !(w->focusPolicy() & Qt::TabFocus) || qobject_cast<QMenuBar *>(w)) continue;
      QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
      const QString where = window->objectName() + ": " + w->objectName();
      if (!a || a->text(QAccessible::Name).trimmed().isEmpty()) unnamed << where;
      else if (!w->statusTip().isEmpty() && a->text(QAccessible::Description) != w->statusTip()) unnamed << where + " (hint)";
    }
  }

  void answer(QWidget *w) {
    noteUnnamed(w);
    if (auto it = next.find(w->objectName()); it != next.end()) {
      auto run = std::move(it->second);
      next.erase(it);
      run(w);
    } else if (w->objectName() == "VX_CAT") {
      QTest::keyClick(w, Qt::Key_Return);
    } else if (w->objectName() == "VX_RSO") {
      auto *list = w->findChild<QListWidget *>("lstState");
      // A first start offers no state: Enter alone picks none.
      stateOffered = list->selectedItems().value(0) ? list->selectedItems().value(0)->text() : QString();
      QTest::keyClick(list, Qt::Key_Return);
      stillChoosing = w->isVisible();
      list->setCurrentItem(list->findItems("Florida", Qt::MatchExactly).value(0));
      QTest::keyClick(list, Qt::Key_Return);
    } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
      messages << box->windowTitle() + "|" + box->text();
      QTest::keyClick(box, Qt::Key_Return); // the default button
    } else {
      ADD_FAILURE() << "no one answers " << w->objectName().toStdString();
      w->close();
    }
  }
};

// The program started on the sample catalog in a folder of its own, Florida chosen.
class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ui::NoticeWindow::timeScale = 0.01;
    ASSERT_TRUE(std::filesystem::exists(kCatalog + "Botnical.dbf")) << "the sample catalog is built with the tests";
    ASSERT_EQ(program.start(), core::shell::StartResult::running);
    ASSERT_TRUE(becomesActive(&program.window()));
  }

  // A menu's entry chosen as the user does: Alt and the title's hot key, then the entry's hot key.
  void chooseFromMenu(QWidget *window, Qt::Key title, Qt::Key entry) {
    QTest::keyClick(window, title, Qt::AltModifier);
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "the menu opens";
    QTest::keyClick(popup, entry);
  }

  const std::string kCatalog = APPRAISAL_BINARY_DIR "/catalog/";
  testing_support::TempDir dir;
  User user;
  ui::Program program{{dir.folder() + "home/", kCatalog, dir.folder() + "clients/"}};
};

TEST_F(MainWindowTest, StartsOnTheSampleCatalogWithItsMenuAndHints) {
  EXPECT_EQ(user.modal, (QStringList{"VX_CAT", "VX_RSO"}));
  EXPECT_EQ(user.stateOffered, "");
  EXPECT_TRUE(user.stillChoosing);
  ui::MainWindow &window = program.window();
  user.notices.clear(); // those of the region's work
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

  // Entries follow the open screens. Pack asks first, and Enter answers No: nothing is done.
  ui::MenuView &menu = program.menu();
  menu.refresh();
  EXPECT_TRUE(menu.action(Command::pack)->isEnabled());
  EXPECT_FALSE(menu.action(Command::import)->isEnabled());
  menu.action(Command::pack)->trigger();
  EXPECT_EQ(user.messages, QStringList{"Yes or No|Backing up your files before packing is recommended.\nDo you still "
                                       "wish to proceed with the pack?"});
  EXPECT_TRUE(program.shell().screens().empty());
  user.messages.clear();
  EXPECT_TRUE(becomesActive(&window)) << "a question leaves the keyboard where it was";
  QTest::keyClick(&window, Qt::Key_F7);
  EXPECT_EQ(user.notices, (QStringList{"F7 not available."}));
  EXPECT_TRUE(becomesActive(&window)) << "a notice leaves the keyboard where it was";
}

TEST_F(MainWindowTest, TheCloseBoxDoesWhatExitDoes) {
  ui::MainWindow &window = program.window();
  EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  bool quit = false;
  program.shell().menu().quit = [&] { quit = true; };
  window.close();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return quit; }));
}

TEST_F(MainWindowTest, EditCopyAndPasteFromTheMenuActOnTheSelectionOfTheFocusedField) {
  bool sawCalculator = false;
  user.next["VX_POT"] = [&](QWidget *screen) {
    sawCalculator = true;
    auto *upper = screen->findChild<QLineEdit *>("txtUpperdiam7");
    auto *height = screen->findChild<QLineEdit *>("txtHeight11");
    EXPECT_NE(screen->findChild<QMenuBar *>(), nullptr) << "the menu works over the screen";
    EXPECT_TRUE(program.shell().screens().onTop("VX_POT"));
    EXPECT_FALSE(program.menu().action(Command::changeState)->isEnabled());


    QTest::keyClicks(upper, "12.5");

    upper->setSelection(1, 3); // "2.5"
    chooseFromMenu(screen, Qt::Key_E, Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), "2.5");
    EXPECT_EQ(upper->text(), "12.5") << "opening the menu is not leaving the box";
    EXPECT_EQ(upper->selectedText(), "2.5");

    QTest::keyClick(upper, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != upper; }));
    height->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(height, "10");
    height->setSelection(0, 1); // "1"
    chooseFromMenu(screen, Qt::Key_E, Qt::Key_P);
    EXPECT_EQ(height->text(), "2.50") << "Paste replaces the selection";

    // File, Exit closes only the screen.
    chooseFromMenu(screen, Qt::Key_F, Qt::Key_X);
  };
  program.menu().action(Command::volumeRound)->trigger();
  EXPECT_TRUE(sawCalculator);
  EXPECT_TRUE(program.shell().screens().empty());
  EXPECT_TRUE(program.window().isVisible());
  EXPECT_EQ(program.ui().statusText(), "Click on File, Options or Help");
}

TEST_F(MainWindowTest, F4OpensTheCalculatorSubmenuOnItsFirstEntry) {
  bool sawCalculator = false;
  user.next["VX_POT"] = [&](QWidget *screen) {
    sawCalculator = true;
    QTest::keyClick(screen, Qt::Key_Escape);
  };
  QTest::keyClick(&program.window(), Qt::Key_F4);
  auto *sub = qobject_cast<QMenu *>(QApplication::activePopupWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->objectName(), "mnu_Volume_Calculator");
  ASSERT_NE(sub->activeAction(), nullptr);
  EXPECT_EQ(sub->activeAction(), program.menu().action(Command::volumeRound));
  QTest::keyClick(sub, Qt::Key_Return);
  EXPECT_TRUE(sawCalculator);
}

TEST_F(MainWindowTest, TheLookupOpensFromTheMenuAndAMenuOverAPendingSearchOpensNoList) {
  bool sawLookup = false, sawCalculator = false;
  QString hintAfterCalculator;
  user.next["VX_LOOK"] = [&](QWidget *screen) {
    sawLookup = true;
    EXPECT_TRUE(program.shell().screens().onTop("VX_LOOK"));
    EXPECT_FALSE(program.menu().action(Command::plantLookup)->isEnabled());
    auto *lookup = static_cast<ui::LookupDialog *>(screen);
    auto *search = screen->findChild<QLineEdit *>("txtTxtsearch37");
    // The first name is shown selected, so that typing replaces it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasFocus() && !search->text().isEmpty() && search->selectedText() == search->text(); }));
    QTest::keyClicks(search, "acer");

    // The File menu opens, and closes again, without the search's leaving rules.
    QTest::keyClick(screen, Qt::Key_F, Qt::AltModifier);
    auto *file = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->objectName(), "mnu_File");
    QTest::keyClick(file, Qt::Key_Escape);
    QTest::keyClick(screen->findChild<QMenuBar *>(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(lookup->browse(), nullptr) << "no name list";
    EXPECT_EQ(search->text(), "acer");
    // Nor when the menu is opened with the mouse and closed again.
    auto *bar = screen->findChild<QMenuBar *>();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().value(0)).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(lookup->browse(), nullptr) << "no name list after the mouse";
    EXPECT_EQ(search->text(), "acer");

    // A calculator over the lookup gives the status bar back when it closes.
    const QString hint = program.ui().statusText();
    user.next["VX_POT"] = [&](QWidget *calculator) {
      sawCalculator = true;
      QTest::keyClick(calculator, Qt::Key_Escape);
    };
    program.menu().action(Command::volumeRound)->trigger();
    hintAfterCalculator = program.ui().statusText();
    EXPECT_EQ(hintAfterCalculator, hint);
    EXPECT_TRUE(becomesActive(screen)) << "the keyboard is back with the lookup";

    chooseFromMenu(screen, Qt::Key_F, Qt::Key_X);
  };
  program.menu().action(Command::plantLookup)->trigger();
  EXPECT_TRUE(sawLookup);
  EXPECT_TRUE(sawCalculator);
  EXPECT_FALSE(hintAfterCalculator.isEmpty());
  EXPECT_TRUE(program.shell().screens().empty());
}

TEST_F(MainWindowTest, HelpOpensBesideTheScreensAtTheTopicWithAFreshHistoryAndIsNotModal) {
  QTest::keyClick(&program.window(), Qt::Key_F1);
  ui::HelpViewer *help = program.ui().helpViewer();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->currentPage(), "overview.html");
  EXPECT_EQ(help->windowModality(), Qt::NonModal);
  EXPECT_FALSE(help->canGoBack());
  EXPECT_FALSE(QApplication::activeModalWidget());

  // Over a modal screen, help opens at that screen's topic and still takes input.
  bool sawCalculator = false;
  user.next["VX_POT"] = [&](QWidget *screen) {
    sawCalculator = true;
    QTest::keyClick(screen, Qt::Key_F1);
    EXPECT_NE(help->currentPage(), "overview.html");
    EXPECT_FALSE(help->canGoBack()) << "each topic starts a fresh history";
    // A click that comes through the window system, where a modal screen would block it.
    auto *contents = help->findChild<QPushButton *>("cmdContents");
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, contents->mapTo(help, contents->rect().center()));
    EXPECT_EQ(help->currentPage(), "contents.html") << "help takes input while the screen is open";
    screen->activateWindow();
    ASSERT_TRUE(becomesActive(screen));
    QTest::keyClick(screen, Qt::Key_Escape);
  };
  program.menu().action(Command::volumeRound)->trigger();
  EXPECT_TRUE(sawCalculator);
  EXPECT_TRUE(help->isVisible()) << "help stays open beside the screens";
  help->close();
}

TEST_F(MainWindowTest, MessagesBreakLinesAtSemicolonsAndEnterOnAQuestionAnswersNo) {
  program.ui().alert("You already have this program open!;Closing this instance.");
  EXPECT_FALSE(program.ui().yesno("Proceed?"));
  EXPECT_EQ(user.messages, (QStringList{"Attention|You already have this program open!\nClosing this instance.",
                                        "Yes or No|Proceed?"}));
  EXPECT_TRUE(becomesActive(&program.window()));
}

} // namespace

namespace {

// Every control of every screen reaches the accessibility bus with its caption as its name and its
// hint as its description.
TEST_F(MainWindowTest, EveryControlOfTheScreensHasANameAndItsHint) {
  const struct {
    Command command;
    const char *screen;
  } screens[] = {{Command::plantLookup, "VX_LOOK"},
                 {Command::volumeRound, "VX_POT"},
                 {Command::volumeRectangular, "VX_RECT"},
                 {Command::clientMaintenance, "AP_CLIS"}};
  for (const auto &s : screens) {
    user.next[s.screen] = [](QWidget *screen) { QTest::keyClick(screen, Qt::Key_Escape); };
    program.menu().action(s.command)->trigger();
    EXPECT_FALSE(user.next.count(s.screen)) << s.screen << " was shown";
    EXPECT_TRUE(program.shell().screens().empty()) << s.screen;
  }
  EXPECT_EQ(user.modal, (QStringList{"VX_CAT", "VX_RSO", "VX_LOOK", "VX_POT", "VX_RECT", "AP_CLIS"}));
  EXPECT_EQ(user.unnamed, QStringList{});

  // A few names as a screen reader says them.
  const struct {
    const char *screen, *control, *name;
  } spoken[] = {{"VX_LOOK", "txtTxtsearch37", "Find Name"},
                {"VX_POT", "txtUpperdiam7", "Upper diameter"},
                {"AP_CLIS", "txtName", "Name"},
                {"AP_CLIS", "txtPolicy", "Policy"}};
  for (const auto &w : spoken) {
    user.next[w.screen] = [&w](QWidget *screen) {
      auto *control = screen->findChild<QWidget *>(w.control);
      ASSERT_NE(control, nullptr) << w.control;
      EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name), w.name) << w.control;
      QTest::keyClick(screen, Qt::Key_Escape);
    };
    const Command c = std::string(w.screen) == "VX_LOOK" ? Command::plantLookup
                      : std::string(w.screen) == "VX_POT" ? Command::volumeRound
                                                          : Command::clientMaintenance;
    program.menu().action(c)->trigger();
  }
}

} // namespace
