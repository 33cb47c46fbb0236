// The program on a real X display under a window manager (run by scripts/with-window-manager.sh):
// the frame the window manager draws, the boxes it offers and where it sends the keyboard are
// checked as a user meets them, with keys typed through the X server.
#include "core/app/menu.h"
#include "support/one_line_claim.h"
#include "tables/text.h"
#include "support/temp_dir.h"
#include "ui/app/application.h"
#include "ui/shell/main_window.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/notice_window.h"
#include "ui/app/program.h"

#include <QApplication>
#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <deque>
#include <map>

namespace {

using core::shell::Command;

// Keys typed through the X server, to whichever window the window manager gave the keyboard.
// The program goes on taking its events meanwhile, as it would while a user types.
void typeKeys(const QStringList &keys) {
  QProcess xdotool;
  xdotool.start("xdotool", QStringList{"key", "--clearmodifiers"} + keys);
  ASSERT_TRUE(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000)) << "xdotool";
  EXPECT_EQ(xdotool.exitCode(), 0) << "xdotool " << keys.join(' ').toStdString();
}

bool holdsTheKeyboard(QWidget *w) {
  return QTest::qWaitFor([&] { return w && QApplication::activeWindow() == w && w->windowHandle()->isExposed(); });
}

// What the window asks of the window manager in _MOTIF_WM_HINTS, the hints every X window manager
// reads for the boxes of a frame: the functions it may offer and the decorations it may draw.
struct Boxes {
  bool minimise = false, maximise = false, close = false; // functions
  bool minimiseBox = false, maximiseBox = false;          // decorations
};

Boxes boxesOf(QWidget *w) {
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(w->winId()), "_MOTIF_WM_HINTS"});
  xprop.waitForFinished();
  const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
  const QStringList fields = out.section('=', 1).split(',', Qt::SkipEmptyParts);
  EXPECT_EQ(fields.size(), 5) << out.toStdString();
  if (fields.size() < 3) return {};
  bool ok = false;
  const unsigned flags = fields[0].trimmed().toUInt(&ok, 16), functions = fields[1].trimmed().toUInt(&ok, 16),
                 decorations = fields[2].trimmed().toUInt(&ok, 16);
  const bool allFunctions = !(flags & 1) || (functions & 1), allDecorations = !(flags & 2) || (decorations & 1);
  return {allFunctions || (functions & 0x08), allFunctions || (functions & 0x10), allFunctions || (functions & 0x20),
          allDecorations || (decorations & 0x20), allDecorations || (decorations & 0x40)};
}

// The actions the window manager allows on a window (_NET_WM_ACTION_MAXIMIZE_VERT and the like).
QString allowedActions(QWidget *w) {
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(w->winId()), "_NET_WM_ALLOWED_ACTIONS"});
  xprop.waitForFinished();
  return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

// Whether a window and its frame lie on its screen's free area once the window manager has framed
// it (a window that never gets a frame is judged as it stands).
bool fits(QWidget *w) {
  const QRect avail = w->screen()->availableGeometry();
  QTest::qWaitFor([&] { return !w || w->frameGeometry() != w->geometry(); }, 2000);
  if (!w) return true;
  const bool on = QTest::qWaitFor([&] { return !w || avail.contains(w->frameGeometry()); }, 2000);
  if (!on && w)
    ADD_FAILURE() << w->objectName().toStdString() << " at " << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
                  << w->frameGeometry().width() << "x" << w->frameGeometry().height() << " on " << avail.width() << "x"
                  << avail.height();
  return on;
}

// Answers each modal window once the window manager has given it the keyboard.
class User : public QObject {
public:
  std::map<QString, std::function<void(QWidget *)>> on;
  // Answers for windows that come more than once, taken in turn after `on`.
  std::map<QString, std::deque<std::function<void(QWidget *)>>> then;
  QStringList shown;
  // When set, every window shown (messages and the program's own windows alike) is checked to lie
  // on the screen's free area, frame and all, once the window manager has framed it.
  bool checkFit = false;
  QStringList offScreen;
  // Messages no one waits for get their default answer.
  bool answerMessages = false;
  QStringList messages;

  User() { qApp->installEventFilter(this); }
  ~User() override { qApp->removeEventFilter(this); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *w = qobject_cast<QWidget *>(watched);
    if (event->type() != QEvent::Show || !w || !w->isWindow() || !w->isModal()) return false;
    if (w->property("answered").toBool()) return false; // shown again after a minimise
    w->setProperty("answered", true);
    QPointer<QWidget> window = w;
    QTimer::singleShot(0, this, [this, window] {
      if (!window) return;
      shown << window->objectName();
      EXPECT_TRUE(holdsTheKeyboard(window)) << window->objectName().toStdString() << " has the keyboard";
      if (checkFit && !fits(window)) offScreen << window->objectName();
      std::function<void(QWidget *)> answer;
      if (auto it = on.find(window->objectName()); it != on.end()) {
        answer = std::move(it->second);
        on.erase(it);
      } else if (auto more = then.find(window->objectName()); more != then.end() && !more->second.empty()) {
        answer = std::move(more->second.front());
        more->second.pop_front();
      } else if (auto *box = qobject_cast<QMessageBox *>(window.data()); box && answerMessages) {
        messages << box->text();
        answer = [](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); };
      }
      if (!answer) {
        ADD_FAILURE() << "no one answers " << window->objectName().toStdString();
        window->close();
        return;
      }
      answer(window);
    });
    return false;
  }
};

TEST(Desktop, TheProgramFitsTheScreenOffersItsBoxesAndKeepsTheKeyboard) {
  ui::NoticeWindow::timeScale = 0.01;
  const std::string catalog = APPRAISAL_BINARY_DIR "/catalog/";
  ASSERT_TRUE(std::filesystem::exists(catalog + "Botnical.dbf")) << "the sample catalog is built with the tests";
  testing_support::TempDir dir;
  User user;
  Boxes catalogBoxes{true, true, true, true, true};
  bool catalogCameBack = false;
  QString catalogActions;
  user.on["VX_CAT"] = [&](QWidget *w) {
    catalogBoxes = boxesOf(w);
    catalogActions = allowedActions(w);
    // Minimised through the window manager, it comes straight back with the keyboard.
    QProcess::execute("xdotool", {"windowminimize", QString::number(w->winId())});
    catalogCameBack = QTest::qWaitFor([&] { return w->windowState() & Qt::WindowMinimized; }, 2000) &&
                      QTest::qWaitFor([&] { return !(w->windowState() & Qt::WindowMinimized); }) && holdsTheKeyboard(w);
    typeKeys({"Return"});
  };
  user.on["VX_RSO"] = [&](QWidget *) { typeKeys({"F", "Return"}); };

  ui::Program program({dir.folder() + "home/", catalog, dir.folder() + "clients/"});
  ASSERT_EQ(program.start(), core::shell::StartResult::running);
  EXPECT_EQ(user.shown, (QStringList{"VX_CAT", "VX_RSO"}));
  EXPECT_EQ(program.shell().globals().g_state, "Florida");

  // The catalog notice can be neither minimised nor maximised.
  EXPECT_TRUE(catalogCameBack);
  EXPECT_TRUE(catalogActions.contains("_NET_WM_ACTION_MOVE")) << catalogActions.toStdString();
  EXPECT_FALSE(catalogActions.contains("_NET_WM_ACTION_MAXIMIZE")) << catalogActions.toStdString();
  EXPECT_FALSE(catalogBoxes.minimise || catalogBoxes.minimiseBox);
  EXPECT_FALSE(catalogBoxes.maximise || catalogBoxes.maximiseBox);

  // After the state is chosen the keyboard is the main window's: Alt+F opens the File menu.
  ui::MainWindow &window = program.window();
  ASSERT_TRUE(holdsTheKeyboard(&window));
  typeKeys({"alt+f"});
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
  EXPECT_EQ(QApplication::activePopupWidget()->objectName(), "mnu_File");
  typeKeys({"Escape", "Escape"});
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));

  // The window and its frame fit the screen's free area, the status bar with them.
  const QRect avail = window.screen()->availableGeometry();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); })) << "the frame is drawn";
  ASSERT_TRUE(QTest::qWaitFor([&] { return avail.contains(window.frameGeometry()); }))
      << "frame " << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " at "
      << window.frameGeometry().x() << "," << window.frameGeometry().y();
  const QRect status(window.statusBar()->mapToGlobal(QPoint(0, 0)), window.statusBar()->size());
  EXPECT_TRUE(window.statusBar()->isVisible());
  EXPECT_TRUE(avail.contains(status));
  const int frameWidth = window.frameGeometry().width() - window.geometry().width();
  EXPECT_LE(window.minimumWidth() + frameWidth, avail.width());
  EXPECT_GE(window.geometry().height(), avail.height() - (window.frameGeometry().height() - window.geometry().height()) - 4);

  const Boxes mainBoxes = boxesOf(&window);
  EXPECT_TRUE(mainBoxes.minimise && mainBoxes.minimiseBox);
  EXPECT_TRUE(mainBoxes.maximise && mainBoxes.maximiseBox);
  EXPECT_FALSE(mainBoxes.close) << "the program is left through File, Exit";

  // The plant lookup: no minimise or maximise box; a notice over it leaves it the keyboard, and
  // so does a calculator opened and closed over it.
  Boxes lookupBoxes{true, true, true, true, true};
  bool calculatorSeen = false;
  user.on["VX_LOOK"] = [&](QWidget *lookup) {
    lookupBoxes = boxesOf(lookup);
    user.on["VX_POT"] = [&](QWidget *) {
      calculatorSeen = true;
      typeKeys({"Escape"});
    };
    typeKeys({"F4"});
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    typeKeys({"Return"}); // the submenu opens on its first entry, the round pot
    ASSERT_TRUE(QTest::qWaitFor([&] { return calculatorSeen && QApplication::activeModalWidget() == lookup; }));
    EXPECT_TRUE(holdsTheKeyboard(lookup)) << "back to the lookup";
    typeKeys({"F7"}); // "F7 not available."
    EXPECT_TRUE(holdsTheKeyboard(lookup)) << "after the notice";
    typeKeys({"alt+f", "x"});
  };
  QTimer::singleShot(0, [&] { typeKeys({"alt+f", "p"}); });
  const bool closed = QTest::qWaitFor([&] { return user.shown.contains("VX_LOOK") && program.shell().screens().empty(); }, 20000);
  while (QWidget *w = QApplication::activeModalWidget()) w->close(); // after a failure, not for ever
  ASSERT_TRUE(closed);
  EXPECT_TRUE(calculatorSeen);
  EXPECT_FALSE(lookupBoxes.minimise || lookupBoxes.minimiseBox);
  EXPECT_FALSE(lookupBoxes.maximise || lookupBoxes.maximiseBox);
  EXPECT_TRUE(holdsTheKeyboard(&window));
}


// Every window of the program, met on the road of a claim, lies on a small screen's free area with
// its frame; the report preview takes all of it.
TEST(Desktop, EveryWindowFitsTheScreen) {
  ui::NoticeWindow::timeScale = 0.01;
  const std::string catalog = APPRAISAL_BINARY_DIR "/catalog/";
  testing_support::TempDir dir;
  const std::string clients = dir.folder() + "clients/";
  User user;
  user.checkFit = true;
  user.answerMessages = true;
  user.on["VX_CAT"] = [](QWidget *) { typeKeys({"Return"}); };
  user.on["VX_RSO"] = [](QWidget *) { typeKeys({"F", "Return"}); };
  ui::Program program({dir.folder() + "home/", catalog, clients});
  ASSERT_EQ(program.start(), core::shell::StartResult::running);
  EXPECT_TRUE(fits(&program.window()));

  core::shell::Globals &g = program.shell().globals();
  tables::Cursor office(g.catalog->rsozone(), "store_code");
  ASSERT_TRUE(office.seek(tables::text::pad(g.g_rso, 2)));
  testing_support::storeOneLineClaim(clients, office.view().integer("serial"));

  ui::MenuView &menu = program.menu();
  auto run = [&menu](Command c) {
    menu.refresh();
    QAction *a = menu.action(c);
    EXPECT_TRUE(a && a->isEnabled()) << int(c);
    if (a) a->trigger();
  };
  auto press = [](QWidget *w, const char *name) {
    auto *b = w->findChild<QAbstractButton *>(name);
    EXPECT_NE(b, nullptr) << name << " on " << w->objectName().toStdString();
    if (b) b->click();
  };
  auto findClient = [](QWidget *w) {
    auto *search = w->findChild<QLineEdit *>("txtClient_search");
    search->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(search, "green acres nursery");
    QTest::keyClick(search, Qt::Key_Tab);
    QTest::qWait(50);
  };
  QSize previewSize, previewRoom;
  auto report = [&](QWidget *w) {
    press(w, "cmdPreview");
    press(w, "cmdExit");
  };
  user.then["REPORT"] = {report, report};
  auto preview = [&](QWidget *w) {
    previewSize = w->frameGeometry().size();
    previewRoom = w->screen()->availableGeometry().size();
    typeKeys({"End", "Home"});
    static_cast<QDialog *>(w)->accept();
  };
  user.then["REPORT_PREVIEW"] = {preview, preview};

  // The client screen, its list, the import and the client report over it.
  user.on["IMPORT"] = [&](QWidget *w) { press(w, "cmdCancel"); };
  user.on["AP_REPC"] = [&](QWidget *w) {
    press(w, "cmdGenerate");
    press(w, "cmdExit");
  };
  user.on["brwClientList"] = [](QWidget *w) { static_cast<QDialog *>(w)->reject(); };
  user.then["AP_CLIS"].push_back([&](QWidget *w) {
    findClient(w);
    run(Command::import);
    run(Command::printClientReport);
    press(w, "cmgClientlist"); // the list opens once the press is over
    QTest::qWaitFor([&] { return user.shown.contains("brwClientList") && QApplication::activeModalWidget() == w; });
    press(w, "cmdExit");
  });
  QTimer::singleShot(0, [&] { run(Command::clientMaintenance); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return user.shown.contains("AP_CLIS") && program.shell().screens().empty(); }, 30000));

  // The worksheet, its line screen, the partial worksheet's selection, the export and a worksheet report.
  user.then["AP_CLIS"].push_back([&](QWidget *w) {
    findClient(w);
    press(w, "cmdSelect");
  });
  user.on["AP_PLIN"] = [&](QWidget *w) { press(w, "cmgChoice"); };
  user.on["AP_REP2"] = [&](QWidget *w) { press(w, "cmgChoice8_2"); };
  user.on["QFileDialog"] = [&](QWidget *w) { // the export's file, in the test's folder
    auto *files = static_cast<QFileDialog *>(w);
    files->findChild<QLineEdit *>("fileNameEdit")->setText(QString::fromStdString(dir.file("claim.XC4")));
    static_cast<QDialog *>(files)->accept();
  };
  user.on["AP_XPRT"] = [&](QWidget *w) { press(w, "cmdExit"); };
  user.on["AP_BUIL"] = [&](QWidget *w) {
    press(w, "cmgEditline");
    run(Command::printPartialWorksheet);
    run(Command::exportClaim);
    run(Command::printContainerWorksheet);
    press(w, "cmgChoice"); // exit, without saving
  };
  auto answer = [](QMessageBox::StandardButton b) {
    return [b](QWidget *w) { static_cast<QMessageBox *>(w)->button(b)->click(); };
  };
  user.then["yesno"] = {answer(QMessageBox::Yes), answer(QMessageBox::No)};
  QTimer::singleShot(0, [&] { run(Command::appraisalWorksheet); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return user.shown.contains("AP_BUIL") && program.shell().screens().empty(); }, 30000));

  // The calculators, the state choice and About, from the main window.
  user.on["VX_POT"] = [](QWidget *) { typeKeys({"Escape"}); };
  user.then["VX_RSO"].push_back([](QWidget *) { typeKeys({"F", "Return"}); });
  user.on["about"] = [](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); };
  QTimer::singleShot(0, [&] {
    run(Command::volumeRound);
    run(Command::changeState);
    run(Command::about);
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return user.shown.contains("about") && !QApplication::activeModalWidget(); }, 30000));
  while (QWidget *w = QApplication::activeModalWidget()) w->close(); // after a failure, not for ever

  for (const char *name : {"AP_CLIS", "IMPORT", "QFileDialog", "AP_REPC", "REPORT", "REPORT_PREVIEW", "brwClientList", "AP_BUIL", "AP_PLIN",
                           "AP_REP2", "AP_XPRT", "VX_POT", "about"})
    EXPECT_TRUE(user.shown.contains(name)) << name << " was not met; met: " << user.shown.join(",").toStdString();
  EXPECT_TRUE(user.offScreen.isEmpty()) << user.offScreen.join(",").toStdString();
  EXPECT_EQ(previewSize, previewRoom) << "the preview takes the free area";
  EXPECT_TRUE(fits(&program.window()));
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    fprintf(stderr, "needs an X display: run it through scripts/with-window-manager.sh\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  ui::AppraisalApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
