#pragma once

#include <string>
#include <string_view>

// Help is a folder of HTML pages in the catalog folder, one page per topic.
namespace core::shell {

inline constexpr const char *kStartTopic = "OVERVIEW";

// The folder of the help pages within a catalog folder.
std::string helpFolder(const std::string &g_data1);
// The page of a topic: its letters and digits in lower case, every other run of characters one "-",
// then ".html" ("Storage Key A1" gives "storage-key-a1.html").
std::string helpPage(std::string_view topic);
// Help is on when the catalog folder holds the page of the start-up topic.
bool helpPresent(const std::string &g_data1);

} // namespace core::shell
