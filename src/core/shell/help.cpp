/*
 * Maps help topics to page file names and detects help by looking for the start topic's page.
 */
#include "core/shell/help.h"

#include "core/shell/files.h"

#include <cctype>

namespace core::shell {

std::string helpFolder(const std::string &g_data1) { return g_data1 + "help/"; }

std::string helpPage(std::string_view topic) {
  std::string page;
  bool gap = false;
  for (char c : topic) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 0x80) {
      // The "-" waits for the next kept character, so runs at either end of the topic add none.
      if (gap && !page.empty()) page += '-';
      page += char(std::tolower(u));
      gap = false;
    } else {
      gap = true;
    }
  }
  return page + ".html";
}

bool helpPresent(const std::string &g_data1) { return fileExists(helpFolder(g_data1), helpPage(kStartTopic)); }

} // namespace core::shell
