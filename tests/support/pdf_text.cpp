/*
 * Runs pdftotext through the shell and turns its output into text, pages or positioned words. Both
 * readers go through one helper, which returns an empty string if the pipe cannot be opened; a
 * nonzero exit fails the running test without stopping it, and whatever was read is still
 * returned.
 */
#include "support/pdf_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

namespace testing_support {

namespace {

// Closes the quote, adds an escaped one and reopens it, so it's becomes 'it'\''s' and the shell
// sees a single argument.
std::string quoted(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string run(const std::string &options, const std::string &pdf) {
  const std::string command = "pdftotext " + options + " " + quoted(pdf) + " - 2>/dev/null";
  std::FILE *out = ::popen(command.c_str(), "r");
  if (!out) return {};
  std::string text;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  const int status = ::pclose(out);
  EXPECT_EQ(status, 0) << "pdftotext could not read " << pdf << " (poppler-utils: scripts/install-deps.sh installs it)";
  return text;
}

// &amp; is replaced last: done earlier, &amp;lt; would become &lt; and then <, where the text
// holds a literal &lt;.
std::string unescaped(std::string s) {
  for (const auto &[from, to] : {std::pair<const char *, const char *>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                 {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}})
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::string(from).size(), to);
  return s;
}

} // namespace

std::string pdfText(const std::string &pdf) { return run("-layout", pdf); }

std::vector<std::string> printedPages(const std::string &text) {
  std::vector<std::string> pages;
  std::stringstream all(text);
  for (std::string page; std::getline(all, page, '\f');)
    if (page.find_first_not_of(" \n") != std::string::npos) pages.push_back(page);
  return pages;
}

std::vector<PdfWord> pdfWords(const std::string &pdf) {
  static const std::regex word(
      R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*)</word>)re");
  std::vector<PdfWord> words;
  std::stringstream lines(run("-bbox-layout", pdf));
  int page = 0, textLine = 0;
  for (std::string line; std::getline(lines, line);) {
    // Words carry no page or line number of their own, so both counters advance on the opening
    // tags that precede them; textLine is not reset at a new page.
    if (line.find("<page ") != std::string::npos) ++page;
    if (line.find("<line") != std::string::npos) ++textLine;
    std::smatch m;
    if (std::regex_search(line, m, word))
      words.push_back({page, textLine, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), unescaped(m[5])});
  }
  return words;
}

} // namespace testing_support
