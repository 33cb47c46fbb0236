/*
 * Runs dialogs as named screens: `execScreen` registers each one with `escapeActiveScreen` as its
 * way out, so a screen closed from outside still goes through its own Escape handling.
 */
#include "ui/shell/app_context.h"

#include "core/maintenance/auto_backup.h"
#include "ui/shell/focus_return.h"
#include "ui/shell/main_window.h"
#include "ui/shell/menu_view.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

namespace ui {

using core::shell::ScreenStack;

void escapeActiveScreen() {
  QWidget *screen = QApplication::activeModalWidget();
  if (!screen) return;
  // A focused control gets the key first, as from the keyboard; what it leaves unhandled travels
  // up to the dialog.
  QWidget *target = screen->focusWidget() ? screen->focusWidget() : screen;
  // Posted, so that the menu that asked has closed before the screen acts.
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
}

int execScreen(AppContext &app, std::string_view name, QDialog &dialog, bool withMenu) {
  ScreenStack::Scope registered(app.shell.screens(), {std::string(name), escapeActiveScreen, {}});
  // Made before the dialog shows, while the window and control to return to still have the
  // keyboard.
  FocusReturn back(&app.window);
  if (withMenu) QTimer::singleShot(0, &dialog, [&app, &dialog] { app.menu.installOn(&dialog); });
  return dialog.exec();
}

core::maintenance::BackupPlace AppContext::backupPlace() const {
  const core::shell::Globals &g = globals();
  return core::maintenance::backupPlace(g.g_data2, g.g_home, g.g_backups, g.g_keep);
}

} // namespace ui
