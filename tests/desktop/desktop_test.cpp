// The program on a real X display under a window manager (run by scripts/with-window-manager.sh):
// the frame the window manager draws, the boxes it offers and where it sends the keyboard are
// checked as a user meets them, with keys typed through the X server.
#include "core/app/menu.h"
#include "support/temp_dir.h"
#include "ui/app/application.h"
#include "ui/shell/main_window.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/notice_window.h"
#include "ui/app/program.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

// Answers each modal window once the window manager has given it the keyboard.
class User : public QObject {
public:
  std::map<QString, std::function<void(QWidget *)>> on;
  QStringList shown;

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
      auto it = on.find(window->objectName());
      if (it == on.end()) {
        ADD_FAILURE() << "no one answers " << window->objectName().toStdString();
        window->close();
        return;
      }
      auto answer = std::move(it->second);
      on.erase(it);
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
