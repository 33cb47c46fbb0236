/*
 * Watches all events of the application through one filter and brings a modal window back when it
 * is minimised.
 */
#include "ui/shell/modal_screens.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ui {
namespace {

class Unminimiser : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::WindowStateChange || !watched->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(watched);
    if (!w->isWindow() || !w->isModal() || !(w->windowState() & Qt::WindowMinimized)) return false;
    QPointer<QWidget> screen = w;
    // After the window manager has finished minimising it.
    QTimer::singleShot(0, w, [screen] {
      if (!screen || !screen->isVisible()) return;
      screen->setWindowState(screen->windowState() & ~Qt::WindowMinimized);
      screen->show();
      screen->raise();
      screen->activateWindow();
    });
    // The event still reaches the window, which needs it to keep its own state right.
    return false;
  }
};

} // namespace

void keepModalScreensShown() {
  // Further calls find the filter and do nothing; the pointer clears itself when the application
  // deletes the filter.
  static QPointer<Unminimiser> filter;
  if (filter || !qApp) return;
  filter = new Unminimiser(qApp);
  qApp->installEventFilter(filter);
}

} // namespace ui
