#pragma once

#include <string>
#include <vector>

// A PDF read back as poppler's pdftotext reads it (poppler-utils: scripts/install-deps.sh installs it).
namespace testing_support {

// The text of `pdf` as laid out on its pages (`pdftotext -layout`), each page ended by a form feed;
// empty when the file cannot be read.
std::string pdfText(const std::string &pdf);

// The pages of such a text, blank ones left out.
std::vector<std::string> printedPages(const std::string &text);

// The words of `pdf` in reading order with their boxes in points (`pdftotext -bbox-layout`), page
// by page from 1; `line` numbers the text lines of the whole file from 1.
struct PdfWord {
  int page, line;
  double xMin, yMin, xMax, yMax;
  std::string text;
};
std::vector<PdfWord> pdfWords(const std::string &pdf);

} // namespace testing_support
