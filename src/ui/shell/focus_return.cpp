#include "ui/shell/focus_return.h"

#include <QApplication>
#include <QTimer>

namespace ui {

namespace {

// A window the user can be in: not a menu, not a notice, not one on its way out.
bool holdsTheUser(const QWidget *w) {
  return w && w->isVisible() && !(w->windowType() == Qt::Popup) && !w->testAttribute(Qt::WA_ShowWithoutActivating);
}

QWidget *windowOfTheUser(QWidget *fallback) {
  if (QWidget *active = QApplication::activeWindow(); holdsTheUser(active)) return active;
  if (QWidget *modal = QApplication::activeModalWidget()) return modal;
  return fallback ? fallback->window() : nullptr;
}

} // namespace

FocusReturn::FocusReturn(QWidget *fallback) : window_(windowOfTheUser(fallback)) {
  if (QWidget *f = QApplication::focusWidget(); f && f->window() == window_) focus_ = f;
}

FocusReturn::~FocusReturn() {
  if (!window_) return;
  // Once the window that closed has given up the keyboard; only when no window of the program
  // took it, so that a screen opened meanwhile keeps it.
  QTimer::singleShot(0, window_, [window = window_, focus = focus_] {
    if (!window || !window->isVisible()) return;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window && !modal->isAncestorOf(window))
      return;
    QWidget *active = QApplication::activeWindow();
    const bool lost = !holdsTheUser(active);
    // The window system may hand the keyboard to the owner of the window that closed, behind the
    // modal screen the user was in.
    const bool behind = active != window && QApplication::activeModalWidget() == window;
    if (lost || behind) {
      window->raise();
      window->activateWindow();
    }
    if (focus && focus->window() == window && !window->focusWidget()) focus->setFocus(Qt::ActiveWindowFocusReason);
  });
}

} // namespace ui
