#pragma once

#include <string>
#include <string_view>

// CSV as the tools write it: a value is quoted only when it holds a comma, a quote or a line end,
// and a quote inside is doubled.
namespace tools_csv {

inline void appendCsv(std::string &row, std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
    row += value;
    return;
  }
  row += '"';
  for (char c : value) {
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

} // namespace tools_csv
