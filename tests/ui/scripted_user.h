#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace ui_test {

// Plays the user of the real program: each step runs once the modal window it waits for ("message",
// "file" or an object name) is on top; messages it does not wait for get their default answer. A
// script that waits in vain fails instead of hanging: after a long stillness the open windows are
// closed one by one until the program is back at its menu, and `stuck` tells the test.
struct ScriptedUser {
  struct Step {
    QString window;
    std::function<void(QWidget *)> act;
  };
  std::vector<Step> steps;
  std::size_t next = 0;
  QStringList messages; // the text of each message box shown, once
  bool stuck = false;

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

private:
  void step() {
    QWidget *w = QApplication::activeModalWidget();
    if (!w) return;
    if (next != lastNext_) lastNext_ = next, still_.restart();
    if (still_.elapsed() > 30000) {
      stuck = true;
      if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
      else w->close();
      return;
    }
    auto *box = qobject_cast<QMessageBox *>(w);
    if (box && box != lastBox_) messages << box->text(), lastBox_ = box;
    if (next < steps.size() && steps[next].window == kind(w)) {
      // Acted on from a call of its own: what it opens runs its own loop while this timer goes on.
      QTimer::singleShot(0, w, [act = steps[next++].act, w] { act(w); });
    } else if (box) {
      QTest::keyClick(w, Qt::Key_Return);
    }
  }

  QTimer timer_;
  QElapsedTimer still_;
  std::size_t lastNext_ = 0;
  QWidget *lastBox_ = nullptr;
};

} // namespace ui_test
