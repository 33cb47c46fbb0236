#pragma once

#include "core/shell/screens.h"
#include "core/app/startup.h"

#include <string_view>

class QDialog;

namespace core::worksheet {
class BuilScreen;
}
namespace core::maintenance {
class ClientFolderLock;
struct BackupPlace;
}

namespace ui {

class MainWindow;
class MenuView;
class QtUi;

// What every screen of the desktop program is given: the program (its values, open screens and
// menu), the Ui, the menu bar view and the main window.
struct AppContext {
  core::shell::Shell &shell;
  QtUi &ui;
  MenuView &menu;
  MainWindow &window;
  // The worksheet while it is open: the commands that work on the open claim (Export, the
  // worksheet prints) take it from here.
  core::worksheet::BuilScreen *worksheet = nullptr;
  // This program's mark on the client data folder, which a restore on another desktop waits for.
  core::maintenance::ClientFolderLock *folderLock = nullptr;

  core::shell::Globals &globals() const { return shell.globals(); }
  // Where the client data's backups go, as the settings say.
  core::maintenance::BackupPlace backupPlace() const;
};

// Sends Escape to the innermost modal screen, which then does what its Escape does.
void escapeActiveScreen();

// Runs `dialog` modally as the screen `name`: registered on the screen stack while it is open (so
// Exit sends it Escape and the menu follows it), with the menu installed on it the first time it is
// shown when `withMenu`. Returns the dialog's result.
int execScreen(AppContext &app, std::string_view name, QDialog &dialog, bool withMenu);

} // namespace ui
