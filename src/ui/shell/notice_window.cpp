#include "ui/shell/notice_window.h"

#include "ui/shell/focus_return.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

NoticeWindow::NoticeWindow(QWidget *anchor)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      anchor_(anchor), label_(new QLabel(this)) {
  setObjectName("notice");
  // The keyboard stays with the window the user is in; the key that ends a wait is caught on its way there.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFrameStyle(QFrame::Box | QFrame::Raised);
  setLineWidth(2);
  setAutoFillBackground(true);
  label_->setObjectName("lblNotice");
  label_->setAlignment(Qt::AlignCenter);
  label_->setMargin(16);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(label_);
}

void NoticeWindow::present(const QString &text) {
  label_->setText(text);
  adjustSize();
  QWidget *over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : anchor_;
  QRect area = over && over->isVisible() ? over->frameGeometry()
                                         : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect());
  move(area.center() - rect().center());
  show();
  raise();
  // Work that follows keeps the event loop busy; paint the notice before it starts.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void NoticeWindow::wait(const QString &text, int seconds) {
  FocusReturn back(anchor_);
  present(text);
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  // In tests no one presses a key, so even a notice that waits for one ends by itself.
  const int ms = timeScale < 1.0 ? int((seconds > 0 ? seconds : 5) * 1000 * timeScale) : seconds * 1000;
  if (ms > 0) timer.start(ms);
  waiting_ = &loop;
  qApp->installEventFilter(this);
  loop.exec();
  qApp->removeEventFilter(this);
  waiting_ = nullptr;
  hide();
}

void NoticeWindow::stand(const QString &text) { present(text); }

void NoticeWindow::dismiss() {
  FocusReturn back(anchor_);
  hide();
}

bool NoticeWindow::eventFilter(QObject *, QEvent *event) {
  if (!waiting_) return false;
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::MouseButtonPress:
    waiting_->quit();
    return true; // the key closes the notice and does nothing else
  case QEvent::KeyRelease:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::Shortcut:
  case QEvent::ShortcutOverride:
    return true;
  default:
    return false;
  }
}

} // namespace ui
