#include "ui/shell/screen_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ui {
namespace {

QScreen *screenOf(const QWidget *w) {
  if (QScreen *s = w->screen()) return s;
  if (w->parentWidget() && w->parentWidget()->screen()) return w->parentWidget()->screen();
  return QGuiApplication::primaryScreen();
}

QMargins frameOf(const QWidget *w) {
  if (w->windowHandle() && w->isVisible()) {
    const QMargins m = w->windowHandle()->frameMargins();
    if (!m.isNull()) return m;
  }
  // Not drawn yet: the frame of the window it stands over is the best guess.
  for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
    if (p->isWindow() && p->windowHandle() && p->isVisible()) return p->windowHandle()->frameMargins();
  return {};
}

bool managed(const QWidget *w) {
  if (!w->isWindow()) return false;
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

// A small dialog (a policy box, a message) is made wide enough for its title, which the window
// manager would otherwise cut short; the title bar's icon and buttons take about 120 pixels.
void roomForTitle(QWidget *w) {
  if (w->windowTitle().isEmpty() || w->windowState() != Qt::WindowNoState) return;
  QFont bold = w->font();
  bold.setBold(true);
  const int need = QFontMetrics(bold).horizontalAdvance(w->windowTitle()) + 120;
  if (w->width() < need && w->maximumWidth() >= need) w->resize(need, w->height());
}

// Shrinks a window to the room and moves it inside, frame and all; a window that fits is left where
// it is. What a layout cannot give up stays, pushed to the top-left corner so that its title shows.
void fit(QWidget *w) {
  const QRect room = roomOnScreen(w);
  if (room.isEmpty()) return;
  const QMargins f = frameOf(w);
  const QRect outer = w->geometry().marginsAdded(f);
  if (room.marginsAdded(f).contains(outer)) return;
  const QSize size = w->size().boundedTo(room.size()).expandedTo(w->minimumSize());
  if (size != w->size()) w->resize(size);
  QPoint at = w->pos() + QPoint(f.left(), f.top()); // the inside's place
  at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
  at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
  w->move(at - QPoint(f.left(), f.top()));
}

class OnScreen : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    const auto type = event->type();
    if ((type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) || !watched->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(watched);
    if (!managed(w) || !w->isVisible() || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return false;
    // On its first showing, and when the window manager's frame arrives or changes.
    const QMargins f = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
    const QVariant seen = w->property("fittedFrame");
    const QRect frameKey(f.left(), f.top(), f.right(), f.bottom());
    if (type != QEvent::Show && seen.isValid() && seen.toRect() == frameKey) return false;
    w->setProperty("fittedFrame", frameKey);
    if (type == QEvent::Show) roomForTitle(w);
    QPointer<QWidget> window = w;
    QTimer::singleShot(0, w, [window] {
      if (window && window->isVisible()) fit(window);
    });
    return false;
  }
};

} // namespace

QRect roomOnScreen(const QWidget *window) {
  QScreen *screen = screenOf(window);
  if (!screen) return {};
  return screen->availableGeometry().marginsRemoved(frameOf(window));
}

void fillTheScreen(QWidget *window) {
  const QRect room = roomOnScreen(window);
  if (room.isEmpty()) return;
  window->resize(room.size().expandedTo(window->minimumSize()));
  window->move(screenOf(window)->availableGeometry().topLeft()); // a window's place is its frame's

}

void keepWindowsOnScreen() {
  static QPointer<OnScreen> filter;
  if (filter || !qApp) return;
  filter = new OnScreen(qApp);
  qApp->installEventFilter(filter);
}

} // namespace ui
