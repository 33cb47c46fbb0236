#pragma once

#include "core/catalog/name_composition.h"
#include "core/shell/ui.h"

#include <cstddef>
#include <string>
#include <string_view>

// `PADFACT`: the printers' measured character widths, one record per printer, kept in the program
// folder. Each of its eight memo fields holds one width table as `catalog::PrinterWidths` reads it.
namespace core::reports {

inline constexpr std::size_t kPrinterFieldWidth = 60;
inline constexpr const char *kPadfactFile = "padfact.dbf";
inline constexpr const char *kNewPrinterMessage = "New Printer Driver Calibration Recommended";

// One width table entry: five characters with three decimals ("1.000"). A width beyond what five
// characters hold is kept at 9.999 and a negative one at 0.000, so an entry never shifts its neighbours.
std::string widthEntry(double columns);

// The eight tables of a set of widths in field order, with their field names.
struct WidthField {
  const char *name;
  std::string catalog::PrinterWidths::*table;
};
const WidthField (&widthFields())[8];

// The name as the `printer` field holds it: cut to the field's width, blank-filled.
std::string printerKey(std::string_view name);

// `getpadfactor`: the printer's widths from its record. A printer without a record gets one with
// the neutral widths, and the user is told that calibrating it is recommended. A blank name gets
// the neutral widths and no record.
catalog::PrinterWidths getpadfactor(const std::string &g_home, std::string_view name, Ui &ui);

// Stores measured widths in the printer's record, replacing its eight tables, or appends a record
// for a printer that has none. Nothing is stored under a blank name.
void storePadfactor(const std::string &g_home, std::string_view name, const catalog::PrinterWidths &widths);

} // namespace core::reports
