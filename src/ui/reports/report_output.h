#pragma once

#include "core/reports/report_screen.h"
#include "core/shell/ui.h"
#include "ui/reports/calibration_printer.h"
#include "ui/reports/page_frame.h"
#include "ui/reports/report_document.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace ui::reports {

// The report's outputs through Qt: the preview, the current printer (the system's default until
// Printer Setup picks another) and PDF files.
class QtReportDevice : public core::reports::ReportDevice {
public:
  // `pdfName` is the file name the save dialog proposes.
  QtReportDevice(QWidget *parent, core::Ui &ui, const ReportDocument &doc, QString pdfName);
  ~QtReportDevice() override;

  std::optional<core::reports::PrinterDescription> currentPrinter() override;
  bool usePrinter(const std::string &name) override;
  int countPages() override;
  void preview(int max_pageno) override;
  void print(int max_pageno) override;
  void savePdf(int max_pageno) override;
  bool printerSetup() override;
  std::unique_ptr<core::reports::CalibrationPrinter> calibrationPrinter() override;
  void printCalibrationPage() override;

  // Writes the report to a PDF file; false, with the user told why, when it cannot be written.
  bool writePdf(const QString &path);
  const PageFrame &frame() const { return frame_; }

private:
  QPrinter *printer(); // null when no printer is installed
  // Sends what `draw` draws to the current printer as one job, with a progress window that can
  // cancel it while the pages are drawn; the user is told when nothing was printed. `pages` is the
  // number of pages `draw` reports to `next`.
  bool sendToPrinter(const QString &title, int pages, const std::function<bool(QPagedPaintDevice &, const std::function<bool(int)> &)> &draw);

  QWidget *parent_;
  core::Ui &ui_;
  const ReportDocument &doc_;
  PageFrame frame_;
  QString pdfName_;
  std::unique_ptr<QPrinter> printer_;
  std::vector<DeviceCalibrationPrinter::Say> calibrationPage_;
  double calibrationColumn_ = 0; // the calibration's column unit in points
};

// A file name from the report's title and what it is about ("Client Information Report.pdf").
QString proposedPdfName(const QString &title, const QString &about = {});

} // namespace ui::reports
