/*
 * Shows an empty 800 by 600 main window and returns the exit code of Qt's event loop.
 */
#include "ui/application.h"

#include <QApplication>
#include <QMainWindow>

namespace ui {

int runApplication(int argc, char **argv) {
  QApplication app(argc, argv);
  app.setApplicationName("NurseryAppraisal");
  QMainWindow window;
  window.setWindowTitle("Nursery Appraisal");
  window.resize(800, 600);
  window.show();
  return app.exec();
}

} // namespace ui
