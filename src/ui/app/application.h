#pragma once

#include <QApplication>

#include <cstdio>
#include <optional>

namespace ui {

// The Qt application of the program: an error that escapes an event's handling is shown in a warning
// dialog and the program goes on, with every screen and its entries as they were.
class AppraisalApplication : public QApplication {
  Q_OBJECT

public:
  AppraisalApplication(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;

  // The warning for an error nothing else caught; `ending` when the program ends after it (the
  // text then says so instead of promising that work can go on).
  static void reportUnexpected(const char *what, bool ending = false);
};

// `--help` and `--version` print their text to `out` and give the exit code; any other command line
// starts the program (Qt takes its own options such as -platform).
std::optional<int> answerCommandLine(int argc, char **argv, std::FILE *out);

// Builds the desktop program and runs its event loop; returns the exit code.
int runApplication(int argc, char **argv);

} // namespace ui
