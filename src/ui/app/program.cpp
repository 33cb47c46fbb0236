#include "ui/app/program.h"

#include "ui/app/commands.h"

#include "build_info.h"
#include "core/maintenance/auto_backup.h"
#include "core/shell/files.h"
#include "ui/shell/catalog_notice.h"
#include "ui/shell/focus_return.h"
#include "ui/shell/main_window.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"
#include "ui/shell/state_dialog.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

namespace ui {

using core::shell::StartResult;

Program::Program(core::shell::StartPaths paths)
    : window_(std::make_unique<MainWindow>()), ui_(std::make_unique<QtUi>(window_.get())),
      shell_(std::make_unique<core::shell::Shell>(*ui_, std::move(paths))),
      menu_(std::make_unique<MenuView>(shell_->menu())),
      context_(std::make_unique<AppContext>(AppContext{*shell_, *ui_, *menu_, *window_})) {
  registerCommands(*context_);
  shell_->menu().quit = [this] {
    ended_ = true;
    QCoreApplication::exit(0);
  };
  shell_->screens().changed = [this] { menu_->refresh(); };
  window_->onClose = [this] { shell_->menu().choose(core::shell::Command::exit); };
  // Focus that only comes back to where it was (a message or a file dialog closed) leaves the
  // status line with what was said meanwhile ("The report is saved as …").
  connect(qApp, &QApplication::focusChanged, this, [this, hinted = QPointer<QWidget>()](QWidget *old, QWidget *now) mutable {
    if (!now || now->statusTip().isEmpty() || (now == hinted && (!old || old->window() != now->window()))) return;
    hinted = now;
    ui_->status(fromQt(now->statusTip()));
  });
  qApp->installEventFilter(this);
}

Program::~Program() {
  qApp->removeEventFilter(this);
  if (shell_) shell_->shutdown();
}

core::shell::StartPaths Program::defaultPaths() {
  const QString home = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const QString catalog = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../" + appraisal::kCatalogFolder);
  using core::shell::asFolder;
  return {asFolder(pathFromQt(home)), asFolder(pathFromQt(catalog)), asFolder(pathFromQt(home + "/clients"))};
}

StartResult Program::start() {
  window_->show();
  window_->applySizingRules();
  const StartResult result = shell_->start(*this);
  if (result == StartResult::running && !enterClientFolder()) return StartResult::cannotStart;
  return result;
}

// The program's mark on its client data folder, for as long as it runs: a restore on another
// desktop waits for every program on the folder to end. A folder where no lock file can be made
// (read-only) carries no mark, and no restore can be made there either.
bool Program::enterClientFolder() {
  try {
    folderLock_ = std::make_unique<core::maintenance::ClientFolderLock>(shell_->globals().g_data2);
  } catch (const tables::TableError &) {
    return true;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (folderLock_->enter()) {
      context_->folderLock = folderLock_.get();
      return true;
    }
    QThread::msleep(100);
  }
  ui_->alert("The client data is being restored on another desktop.;Start the program again in a moment.");
  return false;
}

int Program::run() {
  const int code = QApplication::exec();
  if (ended_) core::maintenance::autoBackup(context_->backupPlace(), *ui_);
  shell_->shutdown();
  window_->hide();
  return code;
}

void Program::setHelpFolder(const std::string &folder) { ui_->setHelpFolder(pathToQt(folder)); }

void Program::paintStartupPanel() { window_->panel()->show(); }

void Program::showCatalogNotice(core::shell::VxCat &screen) {
  FocusReturn back(window_.get());
  CatalogNotice dialog(screen, window_.get());
  dialog.exec();
}

void Program::showStateSelection(core::shell::VxRso &screen) {
  FocusReturn back(window_.get());
  StateDialog dialog(screen, window_.get());
  dialog.exec();
}

void Program::installMenu() { menu_->installOn(window_.get()); }

// F1 opens help at the current topic; F4 opens the Volume Calculator submenu while that entry can be
// chosen; F5 is left alone; the others only say they are not available.
void Program::functionKey(int number) {
  using core::shell::Command;
  if (number == 1) {
    shell_->menu().choose(Command::help);
  } else if (number == 4 && shell_->menu().enabled(Command::volumeCalculator) &&
             !window_->menuBar()->actions().isEmpty()) { // the menu is installed once a state is chosen
    menu_->popupVolumeCalculator();
  } else if (number != 5) {
    ui_->notice("F" + std::to_string(number) + " not available.", 2);
  }
}

bool Program::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  if (key->key() < Qt::Key_F1 || key->key() > Qt::Key_F12 || (key->modifiers() & ~Qt::KeypadModifier)) return false;
  if (!watched->isWidgetType()) return false;
  functionKey(key->key() - Qt::Key_F1 + 1);
  return true;
}

} // namespace ui
