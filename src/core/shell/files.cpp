/*
 * Finds files whatever the case of their names, and creates folders and sets permissions for what
 * the program stores. `findFile` serves the other functions that look up names in a folder. It
 * joins folder and name as plain text, so folder values need the trailing "/" that `asFolder` and
 * `folderOf` supply.
 */
#include "core/shell/files.h"

#include "tables/text.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace core::shell {

namespace fs = std::filesystem;

std::string findFile(const std::string &folder, std::string_view name) {
  std::string joined = folder + std::string(name);
  std::size_t slash = joined.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : joined.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? joined : joined.substr(slash + 1);
  std::error_code ec;
  // The exact spelling wins over other spellings and saves reading the directory.
  if (fs::is_regular_file(joined, ec)) return joined;
  const std::string wanted = tables::text::upper(base);
  // Only the last part of the path is matched without case; the folder must be spelled exactly. An
  // unreadable folder ends the loop and counts as not found.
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
  // An empty value stays empty, since adding "/" would turn it into the root folder.
  if (f.empty()) return f;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  if (f != "/") f += '/';
  return f;
}

bool makeFolder(const std::string &folder, FolderAccess access) {
  const mode_t mode = access == FolderAccess::user ? 0700 : 0770;
  std::string path;
  std::size_t at = 0;
  while (at <= folder.size()) {
    std::size_t slash = folder.find('/', at);
    path = folder.substr(0, slash == std::string::npos ? folder.size() : slash);
    at = slash == std::string::npos ? folder.size() + 1 : slash + 1;
    if (path.empty()) continue;
    // `EEXIST` lets existing folders pass with their permissions kept, including one another
    // process has just made.
    if (::mkdir(path.c_str(), mode) == 0) ::chmod(path.c_str(), mode); // the umask may have taken the group's bits
    else if (errno != EEXIST) return false;
  }
  std::error_code ec;
  // `EEXIST` is also given for a plain file of that name, so the end result is tested.
  return fs::is_directory(folder, ec);
}

void makePrivate(const std::string &folder, const std::vector<std::string> &files) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(folder.c_str(), st.st_mode & 0700);
  for (const std::string &name : files) {
    std::string path = findFile(folder, name);
    // Bits are only taken away: 0644 becomes 0600, but 0444 becomes 0400. `lstat` leaves out
    // symbolic links, which `chmod` would follow to their target.
    if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
      ::chmod(path.c_str(), st.st_mode & 0600);
  }
}

unsigned privateFileMode() {
  // The umask can be read only by setting it, so the second call puts it back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0600u & ~unsigned(mask);
}

// Drops the file type bits too: 0664 gives 0660, 0644 gives 0640.
unsigned replacedFileMode(unsigned existing) { return existing & 07770u & ~0007u; }

void shareWithGroup(const std::string &folder, const std::vector<std::string> &files) {
  struct stat st {};
  for (const std::string &name : files) {
    std::string path = findFile(folder, name);
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // Unlike `makePrivate` this also adds rights: 0600 becomes 0660.
    if ((st.st_mode & 0777) != 0660) ::chmod(path.c_str(), 0660);
  }
}

} // namespace core::shell
