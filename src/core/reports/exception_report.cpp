/*
 * Splits the text at carriage returns and drops line feeds: "A\r\n\r\nB" gives "A", a blank line
 * and "B", which needs no return after it.
 */
#include "core/reports/exception_report.h"

namespace core::reports {

std::vector<std::string> exceptionFindings(const std::string &info) {
  std::vector<std::string> lines;
  std::string current;
  for (char ch : info) {
    if (ch == '\r') {
      lines.push_back(current);
      current.clear();
    } else if (ch != '\n') {
      current += ch;
    }
  }
  if (!current.empty()) lines.push_back(current);
  if (info.empty()) lines.push_back("No exceptions were found.");
  return lines;
}

} // namespace core::reports
