/*
 * Picks the heading for plants left out of the insurance and cuts a findings text into report
 * lines, in two functions that share no state.
 */
#include "core/reports/exception_report.h"

namespace core::reports {

const char *notInsuredHeading(bool writtenAgreement, bool container, Wording wording) {
  if (writtenAgreement && container && wording == Wording::copy)
    return "The following written agreement plants are not insured in container due to insurance type selected. ";
  static const char *const headings[2][2] = {
      {"The following plants are not insured as field grown due to insurance type selected. ",
       "The following plants are not insured in containers due to insurance type selected. "},
      {"The following written agreement plants are not insured as field grown due to insurance type selected. ",
       "The following written agreement plants are not insured in containers due to insurance type selected. "},
  };
  // The flags index as 0 or 1: writtenAgreement true with container false gives row 1, column 0,
  // the written agreement heading for field grown plants.
  return headings[writtenAgreement][container];
}

std::vector<std::string> exceptionFindings(const std::string &info) {
  std::vector<std::string> lines;
  std::string current;
  for (char ch : info) {
    // A carriage return closes the line even when nothing was collected, so "A\r\n\r\nB" gives
    // "A", an empty line and "B".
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
