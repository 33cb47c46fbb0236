#pragma once

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPrinter;

namespace ui::reports {

// One print job on a printer, sent whole or not at all: the pages are drawn into a file of their
// own first, so that the user can still cancel while they are drawn and the printer never receives
// part of a report. `draw` draws every page on the device it is given and returns false to stop
// (cancelled, or the device refused a page).
struct PrintJob {
  enum class Outcome { printed, cancelled, failed };
  Outcome outcome = Outcome::failed;
  QString error; // why a job failed, in the print system's words
};

PrintJob printWhole(QPrinter &printer, const QString &title, const std::function<bool(QPagedPaintDevice &)> &draw);

// Whether `printWhole` sends finished files to the print system (else it draws on the printer).
bool printsWholeJobs();

} // namespace ui::reports
