#pragma once

#include "core/reports/calibration.h"
#include "core/catalog/name_composition.h"
#include "core/shell/program_values.h"
#include "core/shell/ui.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// `REPORT`, the report destination screen: every report reaches the user through it, as a preview,
// on the current printer or as a PDF file, as often as wanted until Exit.
namespace core::reports {

inline constexpr const char *kReportTopic = "REPORTS";
inline constexpr const char *kNoPrinter =
    "No printer is installed on this computer.;Preview and PDF still work.";

inline constexpr const char *kPrintToFile = "Print to File";
inline constexpr const char *kFileNotCalibrated =
    "Print to File writes the report with the font's own widths;there is no printer to calibrate.";

struct PrinterDescription {
  std::string name; // as the platform reports it, in Windows-1252
  std::string port;
  bool file = false; // "Print to File": output to a file named by `port`, not to a printer
};

// What the platform's printing does for the screen. The layout and its data are the device's.
class ReportDevice {
public:
  virtual ~ReportDevice() = default;
  // The current printer; none when no printer is installed.
  virtual std::optional<PrinterDescription> currentPrinter() = 0;
  // Makes the printer of that name current, when it is still installed; false when it is not.
  virtual bool usePrinter(const std::string &name) = 0;
  // The counting pass: lays the report out without output and returns its number of pages.
  virtual int countPages() = 0;
  virtual void preview(int max_pageno) = 0;
  // On the current printer, without a dialog, from the first record of the report.
  virtual void print(int max_pageno) = 0;
  // Asks for a file name (proposing one) and writes the report there.
  virtual void savePdf(int max_pageno) = 0;
  // The platform's printer setup dialog; false when it was cancelled.
  virtual bool printerSetup() = 0;
  // Positioned printing on the current printer for the calibration.
  virtual std::unique_ptr<CalibrationPrinter> calibrationPrinter() = 0;
  // Prints the page the last calibration laid out, as a record of it.
  virtual void printCalibrationPage() = 0;
};

enum class ReportCommand { preview = 1, print, printerSetup, calibrate, exit, pdf };

class ReportScreen {
public:
  ReportScreen(shell::ProgramValues &g, catalog::PrinterWidths &widths, Ui &ui, ReportDevice &device, std::string report,
               std::string title);

  const std::string &report() const { return report_; }
  const std::string &title() const { return title_; }     // `txtTitle1`
  const std::string &lcprintmsg() const { return lcprintmsg_; } // `txtLcprintmsg4`
  int max_pageno() const { return max_pageno_; }
  bool hasPrinter() const { return printer_.has_value(); }
  bool closed() const { return closed_; }

  // The screen became active again: the printer text follows the current printer.
  void activated();
  void press(ReportCommand command);

  // `getptr`: the current printer, its widths loaded; returns its name (empty without a printer).
  std::string getptr();

private:
  void countPages();
  void calibrate();
  bool printerReady();

  shell::ProgramValues &g_;
  catalog::PrinterWidths &widths_; // the current printer's, loaded here
  Ui &ui_;
  ReportDevice &device_;
  std::string report_, title_;
  HelpTopicScope topic_;
  std::optional<PrinterDescription> printer_;
  std::string lcprinter_, lcprintmsg_;
  int max_pageno_ = 0;
  bool closed_ = false;
};

// `reporti`: runs the destination screen for a report until Exit; `show` runs the view modally.
void reporti(shell::ProgramValues &g, catalog::PrinterWidths &widths, Ui &ui, ReportDevice &device, const std::string &report, const std::string &title,
             const std::function<void(ReportScreen &)> &show);

} // namespace core::reports
