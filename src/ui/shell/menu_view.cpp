/*
 * Builds the menus from the core's layout and keeps their enabling and marks in step with the
 * model. The constructor makes the actions once; installOn() builds fresh menus around those same
 * actions for each window, so one refresh() shows in every bar. A triggered action goes through
 * choose(), which passes the command to the model, refreshes, and may open the Options menu again
 * on the bar it came from. Bars and windows are not kept alive here: their records are swept at a
 * later install once they are gone.
 */
#include "ui/shell/menu_view.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace ui {

using core::shell::Command;
using core::shell::MenuItem;

// The text's own ampersands are doubled before the mark goes in, else the mark would be doubled
// too: "A & B" with hot key B gives "A && &B". The search is case-sensitive, and a hot key not
// found in the text leaves the label unmarked.
QString menuText(const std::string &text, char hotKey) {
  QString label = QString::fromStdString(text).replace('&', "&&");
  if (hotKey) {
    int at = label.indexOf(QChar(hotKey));
    if (at >= 0) label.insert(at, '&');
  }
  return label;
}

MenuView::MenuView(core::shell::MainMenu &menu, QObject *parent) : QObject(parent), menu_(menu) {
  // A std::function rather than a plain lambda, because it calls itself for nested items. Submenus
  // get no action here, only their entries do.
  std::function<void(const std::vector<MenuItem> &)> make = [&](const std::vector<MenuItem> &items) {
    for (const MenuItem &item : items) {
      if (item.kind == MenuItem::Kind::entry) {
        // Shortcuts are shown after a tab; the keys themselves are bound where they belong (the
        // function keys by the program's key handler, the others here).
        auto *a = new QAction(menuText(item.text, item.hotKey) +
                                  (item.shortcut.empty() ? QString() : "\t" + QString::fromStdString(item.shortcut)),
                              this);
        a->setObjectName(QString::fromStdString("act_" + item.text).simplified().replace(' ', '_'));
        a->setCheckable(item.checkable);
        // Goes by the first letter alone: "F4" is only shown, while "Ctrl+C" is bound as well.
        if (!item.shortcut.empty() && item.shortcut[0] != 'F') {
          a->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
          a->setShortcutContext(Qt::WindowShortcut);
        }
        const Command c = item.command;
        connect(a, &QAction::triggered, this, [this, c, a] {
          // The action is shared by all bars, so the one in use is looked up at the moment of the
          // choice; it stays null when the active window has none.
          QMenuBar *bar = nullptr;
          for (auto &i : installed_)
            if (i.window && i.window == QApplication::activeWindow()) bar = i.bar;
          choose(c, bar);
        });
        actions_[c] = a;
      }
      make(item.items);
    }
  };
  for (const auto &title : core::shell::menuLayout()) make(title.items);
}

QAction *MenuView::action(Command command) const {
  auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

// Writes submenus into the last record of installed_, so installOn() has to add that record before
// calling this.
QMenu *MenuView::buildMenu(QWidget *owner, const std::vector<MenuItem> &items, QMenu *menu) {
  for (const MenuItem &item : items) {
    switch (item.kind) {
    case MenuItem::Kind::separator: menu->addSeparator(); break;
    // at() throws for a command the constructor made no action for, so both must walk the same
    // layout.
    case MenuItem::Kind::entry: menu->addAction(actions_.at(item.command)); break;
    case MenuItem::Kind::submenu: {
      QMenu *sub = menu->addMenu(menuText(item.text, item.hotKey) +
                                 (item.shortcut.empty() ? QString() : "\t" + QString::fromStdString(item.shortcut)));
      sub->setObjectName(QString::fromStdString("mnu_" + item.text).replace(' ', '_'));
      buildMenu(owner, item.items, sub);
      connect(sub, &QMenu::aboutToShow, this, &MenuView::refresh);
      installed_.back().submenus[item.command] = sub;
      break;
    }
    }
  }
  connect(menu, &QMenu::aboutToShow, this, &MenuView::refresh);
  return menu;
}

QMenuBar *MenuView::installOn(QWidget *window) {
  for (auto &i : installed_)
    if (i.window == window && i.bar) return i.bar;
  installed_.erase(std::remove_if(installed_.begin(), installed_.end(), [](const Installed &i) { return !i.window || !i.bar; }),
                   installed_.end());

  QMenuBar *bar = nullptr;
  if (auto *main = qobject_cast<QMainWindow *>(window)) {
    bar = main->menuBar();
    // The bar may hold menus from before; without this they would stand beside the new ones.
    bar->clear();
  } else {
    bar = new QMenuBar(window);
    if (window->layout()) window->layout()->setMenuBar(bar);
    bar->show();
  }
  bar->setObjectName("menuBar");
  installed_.push_back({window, bar, {}, {}});
  for (const auto &title : core::shell::menuLayout()) {
    QMenu *menu = bar->addMenu(menuText(title.text, title.hotKey));
    menu->setObjectName(QString::fromStdString("mnu_" + title.text));
    buildMenu(window, title.items, menu);
    if (title.text == "Options") installed_.back().options = menu;
  }
  refresh();
  return bar;
}

void MenuView::installOnActiveScreen() {
  if (QWidget *screen = QApplication::activeModalWidget()) installOn(screen);
}

// Submenus have no entry in actions_, so each bar's own copy is enabled separately. setChecked()
// does not emit triggered, so setting a mark here cannot run a command.
void MenuView::refresh() {
  for (auto &[command, a] : actions_) {
    a->setEnabled(menu_.enabled(command));
    if (a->isCheckable()) a->setChecked(menu_.checked(command));
  }
  for (auto &i : installed_)
    for (auto &[command, sub] : i.submenus)
      if (sub) sub->menuAction()->setEnabled(menu_.enabled(command));
}

void MenuView::choose(Command command, QMenuBar *bar) {
  const auto after = menu_.choose(command);
  refresh();
  if (after != core::shell::MainMenu::After::reopenOptions || !bar) return;
  // The Options menu opens again, so that several options can be set in a row.
  QPointer<QMenuBar> target = bar;
  // Waits until the menu that was just used has closed; the bar may be gone by then, hence the
  // guarded pointer.
  QTimer::singleShot(0, this, [this, target] {
    if (!target) return;
    for (auto &i : installed_)
      if (i.bar == target && i.options) target->setActiveAction(i.options->menuAction());
  });
}

void MenuView::popupVolumeCalculator() {
  QWidget *active = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
  for (auto &i : installed_) {
    if (i.window != active || !i.submenus.count(Command::volumeCalculator)) continue;
    QMenu *sub = i.submenus[Command::volumeCalculator];
    if (!sub) return;
    // Has to come before the search below, which goes by the enabled state; the refresh on
    // aboutToShow would be too late for it.
    refresh();
    // Opened on its first entry that can be chosen, so that Enter chooses it.
    QAction *first = nullptr;
    for (QAction *a : sub->actions())
      if (!first && a->isEnabled() && !a->isSeparator()) first = a;
    sub->popup(i.bar ? i.bar->mapToGlobal(QPoint(0, i.bar->height())) : QCursor::pos(), first);
    if (first) sub->setActiveAction(first);
    return;
  }
}

} // namespace ui
