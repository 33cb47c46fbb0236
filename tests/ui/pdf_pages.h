#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace ui_test {

// The pages of a PDF's extracted text (pdftotext ends each with a form feed), blank ones left out.
inline std::vector<std::string> printedPages(const std::string &text) {
  std::vector<std::string> pages;
  std::stringstream all(text);
  for (std::string page; std::getline(all, page, '\f');)
    if (page.find_first_not_of(" \n") != std::string::npos) pages.push_back(page);
  return pages;
}

} // namespace ui_test
