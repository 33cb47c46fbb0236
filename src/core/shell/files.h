#pragma once

#include <string>
#include <string_view>

// File names as the program looks for them: table files come from installations that wrote their
// names in any case, so a name is found in its folder whatever the case of its letters.
namespace core::shell {

// The path of the file `name` in `folder` (the folder text taken as it stands, so a folder value
// without its trailing "/" finds nothing), matched without regard to case; empty when there is none.
std::string findFile(const std::string &folder, std::string_view name);
bool fileExists(const std::string &folder, std::string_view name);

// The folder of a chosen file, with its trailing "/".
std::string folderOf(const std::string &path);

// A folder value with exactly one trailing "/".
std::string asFolder(std::string_view folder);

// Creates the folder and the folders above it when missing; false when that fails.
bool makeFolder(const std::string &folder);

} // namespace core::shell
