/*
 * Sends a report to a printer as one job. With CUPS, the pages are drawn into a PDF in a temporary
 * folder, which is handed over with the printer's settings only after the drawing has succeeded.
 * Without it, `draw` works directly on the printer.
 */
#include "ui/reports/print_job.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#if APPRAISAL_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace ui::reports {

#if APPRAISAL_HAVE_CUPS

bool printsWholeJobs() { return true; }

namespace {

// The settings Printer Setup made on the printer, as the print system's job options.
cups_option_t *jobOptions(const QPrinter &printer, int &count) {
  // cupsAddOption may move the array, so the pointer and the count are both replaced at each call.
  // The caller frees them with cupsFreeOptions.
  cups_option_t *options = nullptr;
  count = 0;
  auto add = [&](const char *name, const QByteArray &value) { count = cupsAddOption(name, value.constData(), count, &options); };
  if (printer.copyCount() > 1) {
    add("copies", QByteArray::number(printer.copyCount()));
    if (printer.collateCopies()) add("collate", "true");
  }
  switch (printer.duplex()) {
  case QPrinter::DuplexNone: add("sides", "one-sided"); break;
  case QPrinter::DuplexLongSide: add("sides", "two-sided-long-edge"); break;
  case QPrinter::DuplexShortSide: add("sides", "two-sided-short-edge"); break;
  // No option is sent here, which leaves the choice of sides to the queue's default.
  case QPrinter::DuplexAuto: break;
  }
  if (printer.colorMode() == QPrinter::GrayScale) add("print-color-mode", "monochrome");
  return options;
}

} // namespace

PrintJob printWhole(QPrinter &printer, const QString &title, const std::function<bool(QPagedPaintDevice &)> &draw) {
  PrintJob job;
  QTemporaryDir folder;
  if (!folder.isValid()) {
    job.error = QStringLiteral("no room for the pages in the temporary folder");
    return job;
  }
  const QString file = folder.filePath(QStringLiteral("job.pdf"));
  {
    // The writer lives only in this block, so the file is closed before CUPS reads it.
    QPdfWriter pages(file);
    pages.setTitle(title);
    pages.setCreator(QStringLiteral("Nursery Appraisal"));
    pages.setResolution(1200);
    if (!draw(pages)) {
      job.outcome = PrintJob::Outcome::cancelled;
      return job; // the folder and the pages drawn so far go; nothing reached the printer
    }
  }
  int count = 0;
  cups_option_t *options = jobOptions(printer, count);
  // The result is the job's number, or 0 on failure. CUPS has taken over the file's contents by
  // the time this returns, so the temporary folder may then be removed.
  const int id = cupsPrintFile(printer.printerName().toLocal8Bit().constData(), file.toLocal8Bit().constData(),
                               title.toLocal8Bit().constData(), count, options);
  cupsFreeOptions(count, options);
  if (id > 0) job.outcome = PrintJob::Outcome::printed;
  else job.error = QString::fromLocal8Bit(cupsLastErrorString());
  return job;
}

#else

bool printsWholeJobs() { return false; }

// Without CUPS the platform's print engine takes the pages as they are drawn.
PrintJob printWhole(QPrinter &printer, const QString &title, const std::function<bool(QPagedPaintDevice &)> &draw) {
  // The outcome starts as failed, so only success has to be set.
  PrintJob job;
  printer.setDocName(title);
  if (draw(printer)) job.outcome = PrintJob::Outcome::printed;
  else job.error = QStringLiteral("the printer refused a page");
  return job;
}

#endif

} // namespace ui::reports
