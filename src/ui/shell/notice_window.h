#pragma once

#include <QFrame>

class QEventLoop;
class QLabel;

namespace ui {

// The small message window of transient notices: it waits a number of seconds or for a key, or
// stands without waiting while work goes on.
class NoticeWindow : public QFrame {
  Q_OBJECT

public:
  explicit NoticeWindow(QWidget *anchor);

  // Shows the text and returns when `seconds` have passed or a key or click came; `seconds` 0 waits
  // for the key alone.
  void wait(const QString &text, int seconds);
  // Shows the text and returns at once; it stays until dismiss().
  void stand(const QString &text);
  void dismiss();

  // Tests shorten every wait by this factor.
  static inline double timeScale = 1.0;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void present(const QString &text);

  QWidget *anchor_;
  QLabel *label_;
  QEventLoop *waiting_ = nullptr;
};

} // namespace ui
