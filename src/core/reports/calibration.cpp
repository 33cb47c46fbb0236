/*
 * Measures a printer by printing the sample text one character at a time and taking the column
 * reached minus the column started from as the character's width. Upright and italic alternate
 * along the same running row and column, and each width is appended to the table of its size and
 * style, so a table's entries follow the order of the sample text.
 */
#include "core/reports/calibration.h"

#include "core/reports/padfact.h"

#include <algorithm>
#include <array>

namespace core::reports {

namespace {

constexpr double kLeftColumn = 5;
constexpr double kLastStartColumn = 60;

// Where the next character goes: the print column, at least the left column, and back to the left
// column of the next row once it is past the last start column.
double startColumn(int &row, double printColumn) {
  // Column 60 still prints on the same row; 60.5 moves to column 5 of the next.
  const double start = std::max(printColumn, kLeftColumn);
  if (start <= kLastStartColumn) return start;
  ++row;
  return kLeftColumn;
}

} // namespace

std::optional<catalog::PrinterWidths> prtcalib(CalibrationPrinter &printer, Ui &ui) {
  // Asks again for as long as the user says yes; a no ends the output and returns nothing.
  while (printer.offline()) {
    if (ui.yesno(kNotReady)) continue;
    ui.notice(kOperatorAbort, 5);
    printer.end();
    return std::nullopt;
  }
  printer.say(5, kLeftColumn, kCalibrationHeading, 10, false);
  int row = 6;
  double column = kLeftColumn;

  catalog::PrinterWidths widths;
  using T = std::string catalog::PrinterWidths::*;
  const std::array<std::pair<T, T>, 4> bySize = {{{&catalog::PrinterWidths::arial8r, &catalog::PrinterWidths::arial8i},
                                                  {&catalog::PrinterWidths::arial9r, &catalog::PrinterWidths::arial9i},
                                                  {&catalog::PrinterWidths::arial10r, &catalog::PrinterWidths::arial10i},
                                                  {&catalog::PrinterWidths::arial11r, &catalog::PrinterWidths::arial11i}}};
  for (int size = 8; size <= 11; ++size) {
    const auto [upright, italic] = bySize[std::size_t(size - 8)];
    for (char c : catalog::kSampleText) {
      const std::string_view one(&c, 1);
      double start = startColumn(row, column);
      column = printer.say(row, start, one, size, false);
      // The width is taken from start, not from the previous column: after a wrap from 61 to 5, a
      // character ending at 6.2 measures 1.2.
      widths.*upright += widthEntry(column - start);
      start = startColumn(row, column);
      column = printer.say(row, start, one, size, true);
      widths.*italic += widthEntry(column - start);
    }
  }
  printer.end();
  return widths;
}

} // namespace core::reports
