#include "core/shell/files.h"

#include "tables/text.h"

#include <filesystem>
#include <system_error>

namespace core::shell {

namespace fs = std::filesystem;

std::string findFile(const std::string &folder, std::string_view name) {
  std::string joined = folder + std::string(name);
  std::size_t slash = joined.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : joined.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? joined : joined.substr(slash + 1);
  std::error_code ec;
  if (fs::is_regular_file(joined, ec)) return joined;
  const std::string wanted = tables::text::upper(base);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (tables::text::upper(entry) == wanted && it->is_regular_file(ec)) return dir + entry;
  }
  return {};
}

bool fileExists(const std::string &folder, std::string_view name) { return !findFile(folder, name).empty(); }

std::string folderOf(const std::string &path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string asFolder(std::string_view folder) {
  std::string f(folder);
  if (f.empty()) return f;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  if (f != "/") f += '/';
  return f;
}

bool makeFolder(const std::string &folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec);
}

} // namespace core::shell
