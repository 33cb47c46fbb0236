#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace ui_test {

// Plays the user of the real program: each step runs once the modal window it waits for ("message",
// "file" or an object name) is on top; messages it does not wait for get their default answer (a
// calibration recommendation on a machine with a printer, say). A script that waits in vain fails
// instead of hanging: after a long stillness the open windows are closed one by one until the
// program is back at its menu, `stuck` is set and `report` says where it waited.
struct ScriptedUser {
  struct Step {
    QString window;
    std::function<void(QWidget *)> act;
  };
  std::vector<Step> steps;
  std::size_t next = 0;
  QStringList messages; // the text of each message box shown, once
  QStringList seen;     // the windows that came on top, in order, repeats left out
  // Messages not waited for by a step, answered by a button of their own: the first whose text
  // holds the key; all others get their default answer.
  std::vector<std::pair<QString, QMessageBox::StandardButton>> answers;
  bool stuck = false;
  int patienceMs = 30000;

  ScriptedUser() {
    still_.start();
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { step(); });
    timer_.start();
  }

  static QString kind(QWidget *w) {
    if (qobject_cast<QMessageBox *>(w)) return QStringLiteral("message");
    if (qobject_cast<QFileDialog *>(w)) return QStringLiteral("file");
    return w->objectName();
  }

  // Waits, with the events going on, until the window `window` is on top; false after `ms`.
  static bool waitForWindow(const QString &window, int ms = 10000) {
    return QTest::qWaitFor(
        [&] {
          QWidget *w = QApplication::activeModalWidget();
          return w && w->isVisible() && kind(w) == window;
        },
        ms);
  }

  // Where the script is, for a failure message.
  std::string report() const {
    QString r = QStringLiteral("%1 of %2 steps done").arg(next).arg(steps.size());
    if (next < steps.size()) r += QStringLiteral("; waiting for \"%1\"").arg(steps[next].window);
    if (stuck) r += QStringLiteral(" in vain, gave up");
    r += QStringLiteral("; windows seen: ") + seen.join(QStringLiteral(", "));
    if (!messages.isEmpty()) r += QStringLiteral("; messages: ") + messages.join(QStringLiteral(" | "));
    return r.toStdString();
  }

private:
  void step() {
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    if (seen.isEmpty() || seen.back() != kind(w)) seen << kind(w);
    if (next != lastNext_) lastNext_ = next, still_.restart();
    if (still_.elapsed() > patienceMs) {
      stuck = true;
      if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
      else w->close();
      if (w->isVisible()) w->hide(); // a screen that holds on to Escape still goes
      return;
    }
    auto *box = qobject_cast<QMessageBox *>(w);
    if (box && box != lastBox_) messages << box->text(), lastBox_ = box;
    if (w == acting_) return; // the step on it is still at work
    if (next < steps.size() && steps[next].window == kind(w)) {
      // Acted on from a call of its own: what it opens runs its own loop while this timer goes on.
      acting_ = w;
      QTimer::singleShot(0, w, [this, act = steps[next++].act, w] {
        act(w);
        if (acting_ == w) acting_ = nullptr;
      });
    } else if (box) {
      for (const auto &[text, button] : answers)
        if (box->text().contains(text) && box->button(button)) {
          acting_ = w;
          QTimer::singleShot(0, box, [this, box, b = button] {
            box->button(b)->click();
            if (acting_ == box) acting_ = nullptr;
          });
          return;
        }
      QTest::keyClick(w, Qt::Key_Return);
    }
  }

  QTimer timer_;
  QElapsedTimer still_;
  std::size_t lastNext_ = 0;
  QWidget *lastBox_ = nullptr;
  QWidget *acting_ = nullptr;
};

} // namespace ui_test
