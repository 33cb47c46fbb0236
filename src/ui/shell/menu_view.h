#pragma once

#include "core/app/menu.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace ui {

// The menu bar over the menu model. One set of actions serves every bar installed: the main window's
// and those the modal screens install again so that the menu works over them. Enabling and marks are
// read from the model each time a menu opens.
class MenuView : public QObject {
public:
  explicit MenuView(core::shell::MainMenu &menu, QObject *parent = nullptr);

  // Puts the menu bar on `window`: a main window's own bar, or a bar at the top of a screen's layout.
  // Installing twice on one window does nothing.
  QMenuBar *installOn(QWidget *window);
  // On the innermost modal screen, as screens ask when they first take the focus.
  void installOnActiveScreen();

  // Enabling and marks of every action, from the model.
  void refresh();
  QAction *action(core::shell::Command command) const;
  // Opens the Volume Calculator submenu where the user is working (F4).
  void popupVolumeCalculator();

private:
  QMenu *buildMenu(QWidget *owner, const std::vector<core::shell::MenuItem> &items, QMenu *menu);
  void choose(core::shell::Command command, QMenuBar *bar);

  core::shell::MainMenu &menu_;
  std::map<core::shell::Command, QAction *> actions_;
  struct Installed {
    QPointer<QWidget> window;
    QPointer<QMenuBar> bar;
    std::map<core::shell::Command, QPointer<QMenu>> submenus;
    QPointer<QMenu> options;
  };
  std::vector<Installed> installed_;
};

// The label of an entry with its hot key marked for Qt ("E&xit").
QString menuText(const std::string &text, char hotKey);

} // namespace ui
