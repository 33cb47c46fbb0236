#include "core/reports/report_screen.h"

#include "core/reports/padfact.h"
#include "tables/table.h"

namespace core::reports {

ReportScreen::ReportScreen(shell::ProgramValues &g, catalog::PrinterWidths &widths, Ui &ui, ReportDevice &device,
                           std::string report, std::string title)
    : g_(g), widths_(widths), ui_(ui), device_(device), report_(std::move(report)), title_(std::move(title)), topic_(ui, kReportTopic) {
  // The printer chosen in Printer Setup stays current for the session; one removed since falls back.
  if (!g_.lcprinter.empty() && !device_.usePrinter(g_.lcprinter)) g_.lcprinter.clear();
  getptr();
}

std::string ReportScreen::getptr() {
  printer_ = device_.currentPrinter();
  if (!printer_) {
    // Nothing to calibrate for: reports are laid out with equal widths.
    lcprinter_.clear();
    lcprintmsg_ = "No printer installed";
    g_.printer.clear();
    widths_ = catalog::PrinterWidths::neutral();
    return {};
  }
  if (printer_->file) {
    // A file has no calibration record: names are composed with the font's own widths.
    lcprinter_.clear();
    lcprintmsg_ = printer_->port.empty() ? kPrintToFile : std::string(kPrintToFile) + " on " + printer_->port;
    g_.printer.clear();
    widths_ = catalog::PrinterWidths::neutral();
    return {};
  }
  lcprinter_ = printer_->name;
  lcprintmsg_ = printer_->port.empty() ? printer_->name : printer_->name + " on " + printer_->port;
  try {
    widths_ = getpadfactor(g_.g_home, lcprinter_, ui_);
  } catch (const tables::TableError &e) {
    // The report still prints, with equal widths, when the calibration table cannot be read.
    ui_.alert(e.what());
    widths_ = catalog::PrinterWidths::neutral();
  }
  g_.printer = printerKey(lcprinter_);
  return lcprinter_;
}

// Only a change of printer is looked up again: activation follows every message box.
void ReportScreen::activated() {
  const auto now = device_.currentPrinter();
  // Name and port both have to match. With no printer before and none now, nothing is looked up
  // either.
  const bool same = now && printer_ && now->name == printer_->name && now->port == printer_->port;
  if (!same && (now || printer_)) getptr();
}

void ReportScreen::countPages() {
  // Cleared first, so during the counting pass `max_pageno()` gives 0 and not an earlier run's
  // total.
  max_pageno_ = 0;
  max_pageno_ = device_.countPages();
}

bool ReportScreen::printerReady() {
  if (printer_) return true;
  ui_.alert(kNoPrinter);
  return false;
}

void ReportScreen::press(ReportCommand command) {
  switch (command) {
  case ReportCommand::preview:
    countPages();
    device_.preview(max_pageno_);
    break;
  case ReportCommand::print:
    if (!printerReady()) break;
    countPages();
    device_.print(max_pageno_);
    break;
  case ReportCommand::pdf:
    countPages();
    device_.savePdf(max_pageno_);
    break;
  case ReportCommand::printerSetup:
    if (!printerReady()) break;
    if (device_.printerSetup()) {
      const auto chosen = device_.currentPrinter();
      if (chosen && !chosen->file) g_.lcprinter = chosen->name;
    }
    getptr();
    break;
  case ReportCommand::calibrate:
    getptr();
    if (!printerReady()) break;
    if (printer_->file) ui_.alert(kFileNotCalibrated);
    else calibrate();
    break;
  case ReportCommand::exit:
    closed_ = true;
    break;
  }
}

void ReportScreen::calibrate() {
  auto printer = device_.calibrationPrinter();
  const auto measured = prtcalib(*printer, ui_);
  if (!measured) return;
  widths_ = *measured;
  g_.printer = printerKey(lcprinter_);
  try {
    storePadfactor(g_.g_home, lcprinter_, *measured);
  } catch (const tables::TableError &e) {
    ui_.alert(e.what());
    return;
  }
  if (ui_.yesno("The printer is calibrated.;Print the calibration page as a record?")) device_.printCalibrationPage();
}

void reporti(shell::ProgramValues &g, catalog::PrinterWidths &widths, Ui &ui, ReportDevice &device, const std::string &report, const std::string &title,
             const std::function<void(ReportScreen &)> &show) {
  ReportScreen screen(g, widths, ui, device, report, title);
  show(screen);
}

} // namespace core::reports
