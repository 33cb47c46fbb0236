/*
 * Answers the command line, starts the program and turns escaped exceptions into a warning.
 * runApplication() deals with help and version first, then creates the Qt application and, inside
 * a try block, the program. While events run, notify() catches what a handler throws and the loop
 * goes on. What is thrown outside event handling, such as while the program is being built,
 * reaches the catch in runApplication(), which shows the ending form of the warning and returns 1.
 */
#include "ui/app/application.h"

#include "build_info.h"
#include "ui/shell/accessible_names.h"
#include "ui/shell/modal_screens.h"
#include "ui/shell/pictures.h"
#include "ui/app/program.h"
#include "ui/shell/screen_fit.h"

#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <string_view>

namespace ui {

AppraisalApplication::AppraisalApplication(int &argc, char **argv) : QApplication(argc, argv) {
  setApplicationName("nursery-appraisal");
  setDesktopFileName(appraisal::kDesktopEntry);
  setWindowIcon(treeIcon());
  nameControlsOfEveryWindow();
  keepModalScreensShown();
  keepWindowsOnScreen();
}

bool AppraisalApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception &e) {
    reportUnexpected(e.what());
  } catch (...) {
    reportUnexpected("an unknown error");
  }
  // The event counts as not handled; the exception has stopped here instead of unwinding through
  // Qt's event loop.
  return false;
}

void AppraisalApplication::reportUnexpected(const char *what, bool ending) {
  // Static because box.exec() runs a nested event loop, in which another event can fail and come
  // back here through notify().
  static bool reporting = false;
  std::fprintf(stderr, "appraisal: %s\n", what);
  if (reporting) return; // an error while the last one is shown goes to the log line alone
  reporting = true;
  const QString text = ending ? QString("The program could not start:\n%1\n\nIt ends now. Put right what this names "
                                        "(or restore the file from a backup), then start it again.")
                              : QString("The action could not be completed:\n%1\n\nNothing was changed by it; you can go on working.");
  // The parent is the modal screen on top, else the active window; during start-up both can be
  // null, and the box then stands alone.
  QMessageBox box(QMessageBox::Warning, "Attention", text.arg(QString::fromLocal8Bit(what)),
                  QMessageBox::Ok, QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow());
  box.setObjectName("unexpectedError");
  box.exec();
  reporting = false;
}

std::optional<int> answerCommandLine(int argc, char **argv, std::FILE *out) {
  // Starts past the program's name. The first known option wins, so "-v --help" prints only the
  // version, and unknown arguments are passed over.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fprintf(out,
                   "Usage: appraisal [--help | --version]\n"
                   "Appraise a plant nursery's inventory after a loss: clients and claims, the plant catalog,\n"
                   "worksheets and reports, claim transfer files. Without an option the program starts on the\n"
                   "desktop; its folders are kept in its settings (Help, About shows them).\n\n"
                   "  -h, --help     print this text and exit\n"
                   "  -v, --version  print the version and exit\n");
      return 0;
    }
    if (arg == "--version" || arg == "-v") {
      std::fprintf(out, "appraisal (nursery-appraisal) %s, %s\n", appraisal::kVersion, appraisal::kReleaseDate);
      return 0;
    }
  }
  return std::nullopt;
}

int runApplication(int argc, char **argv) {
  // Answered before Qt starts, so that they need no display and never open the program.
  if (const std::optional<int> answered = answerCommandLine(argc, argv, stdout)) return *answered;
  // Declared outside the try block so that it still exists when the catch below shows its message
  // box.
  AppraisalApplication app(argc, argv);
  try {
    Program program(Program::defaultPaths());
    if (program.start() != core::shell::StartResult::running) return 1;
    return program.run();
  } catch (const std::exception &e) {
    AppraisalApplication::reportUnexpected(e.what(), true);
    return 1;
  }
}

} // namespace ui
