#pragma once

#include "core/catalog/name_composition.h"
#include "core/shell/ui.h"

#include <optional>
#include <string_view>

// `prtcalib`: every sample character printed in Arial 8 to 11, upright and italic, and the distance
// each one moves the print column recorded as the printer's width tables.
namespace core::reports {

inline constexpr const char *kCalibrationHeading = "CALIBRATING FOR NEW PRINTER FOR THE VERDEX UTILITY";
inline constexpr const char *kNotReady = "Your printer is not ready! ; Would you like to try again?  ";
inline constexpr const char *kOperatorAbort = "Operator abort:  No calibration performed";

// Positioned printing on the printer being calibrated, in its own column units.
class CalibrationPrinter {
public:
  virtual ~CalibrationPrinter() = default;
  virtual bool offline() = 0;
  // Prints `text` in Arial of `size` at (row, column) and returns the print column reached after it.
  virtual double say(int row, double column, std::string_view text, int size, bool italic) = 0;
  // Ends the printer output.
  virtual void end() = 0;
};

// Runs the calibration and returns the eight measured tables, or nothing when the user gave up on
// a printer that stayed off line (after the notice that nothing was measured).
std::optional<catalog::PrinterWidths> prtcalib(CalibrationPrinter &printer, Ui &ui);

} // namespace core::reports
