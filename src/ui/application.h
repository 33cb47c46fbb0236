#pragma once

#include <QApplication>

namespace ui {

// The Qt application of the program: an error that escapes an event's handling is shown in a warning
// dialog and the program goes on, with every screen and its entries as they were.
class AppraisalApplication : public QApplication {
  Q_OBJECT

public:
  AppraisalApplication(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;

  // The warning for an error nothing else caught.
  static void reportUnexpected(const char *what);
};

// Builds the desktop program and runs its event loop; returns the exit code.
int runApplication(int argc, char **argv);

} // namespace ui
