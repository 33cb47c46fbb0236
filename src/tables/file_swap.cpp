/*
 * Replaces and removes a group of files in one folder so that an interrupted run can be finished
 * later. FileSwap collects the steps in memory, and commit writes them to a checksummed journal
 * before apply touches a target. The journal is deleted once the steps are made. If it is left
 * behind, recover locks it, parses it and runs the same apply, which accepts steps that were
 * already made.
 */
#include "tables/file_swap.h"

#include "tables/file_lock.h"
#include "tables/journal_file.h"
#include "tables/table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tables {
namespace {

using detail::syncFolder;

// A journal is this line, then one line per step, "R", staged and target or "X" and target, parted
// by tabs, and last "end " with the checksum in hex.
constexpr char kMagic[] = "XSWAP1\n";
constexpr char kPrefix[] = ".swap-";
constexpr char kSuffix[] = ".jnl";
constexpr char kPartSuffix[] = ".part";
// 1,048,576 bytes; recover sets a larger journal aside without reading it.
constexpr off_t kLargest = 1 << 20;

std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool plainName(const std::string &name) {
  // A slash would lead out of the folder, and a tab or newline would break the journal's lines.
  // The explicit length 4 keeps the null character in the searched set.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\t\n\0", 4)) == std::string::npos;
}

std::string hexOf(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::uint64_t fnv1a(const std::string &s) {
  std::uint64_t h = 1469598103934665603ULL;
  // The product wraps modulo 2^64. Changing either constant would make recover reject journals
  // already on disk.
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}


bool endsWith(const std::string &name, const std::string &end) {
  return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

using Steps = std::vector<std::pair<std::string, std::string>>;

// The steps of a journal when it is whole, its checksum holds and it names files of its folder only.
bool parse(const std::string &file, Steps &steps, std::string &why) {
  const std::size_t m = sizeof kMagic - 1;
  // The last "end " is the trailer, so a file name holding the same text does not cut the body
  // short.
  const std::size_t end = file.rfind("end ");
  // The magic is compared first, so an empty file fails there and back() is not called on it.
  if (file.compare(0, m, kMagic) != 0 || end == std::string::npos || end < m || file.back() != '\n')
    return why = "it is cut short or not a file swap journal", false;
  const std::string body = file.substr(m, end - m);
  // Takes what lies between "end " and the final newline, 4 and 1 characters, hence the 5.
  if (file.substr(end + 4, file.size() - end - 5) != hexOf(fnv1a(body)))
    return why = "its checksum does not match its contents", false;
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t nl = body.find('\n', at);
    if (nl == std::string::npos) return why = "its contents are malformed", false;
    std::string line = body.substr(at, nl - at);
    at = nl + 1;
    std::size_t tab = line.find('\t');
    if (line.size() < 3 || line[1] != '\t' || (line[0] != 'R' && line[0] != 'X'))
      return why = "its contents are malformed", false;
    std::string rest = line.substr(2);
    std::string staged, target = rest;
    if (line[0] == 'R') {
      tab = rest.find('\t');
      if (tab == std::string::npos) return why = "its contents are malformed", false;
      staged = rest.substr(0, tab), target = rest.substr(tab + 1);
      if (!plainName(staged)) return why = "it names a file outside its folder (" + staged + ")", false;
    }
    if (!plainName(target)) return why = "it names a file outside its folder (" + target + ")", false;
    // An empty staged name marks a removal, as in FileSwap::remove. On a later bad line the steps
    // gathered so far stay in the vector, so the caller must heed the result.
    steps.emplace_back(staged, target);
  }
  return true;
}

// Makes the steps; a rename whose staged file is gone was made already.
void apply(const std::string &folder, const Steps &steps, const std::function<void(std::size_t)> &hook) {
  // Counts across both loops, so the hook sees 1, 2, 3 and so on. Replacements go first and
  // removals last, whatever order they were added in.
  std::size_t made = 0;
  for (const auto &[staged, target] : steps) {
    if (staged.empty()) continue;
    const std::string from = folder + staged, to = folder + target;
    struct stat st {};
    if (::lstat(from.c_str(), &st) == 0) {
      // lstat does not follow links, so a symbolic link under the staged name is refused too.
      if (!S_ISREG(st.st_mode)) throw TableError(from + " is not a regular file");
      if (::rename(from.c_str(), to.c_str()) != 0)
        throw TableError("Cannot put " + from + " in place of " + to + ": " + std::strerror(errno));
    }
    if (hook) hook(++made);
  }
  for (const auto &[staged, target] : steps) {
    if (!staged.empty()) continue;
    const std::string path = folder + target;
    // A file already gone counts as removed, which lets a repeated run get past this step.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      throw TableError("Cannot remove " + path + ": " + std::strerror(errno));
    if (hook) hook(++made);
  }
  // Comes before the callers delete the journal, which is the record needed to repeat these steps.
  syncFolder(folder);
}

std::string readWhole(int fd, off_t size) {
  std::string data(std::size_t(size), '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ::pread(fd, data.data() + got, data.size() - got, off_t(got));
    // An early end leaves a shorter string, which parse then judges by its trailer and checksum.
    if (n <= 0) break;
    got += std::size_t(n);
  }
  data.resize(got);
  return data;
}

} // namespace

FileSwap::FileSwap(std::string folder) : folder_(withSlash(std::move(folder))) {}

void FileSwap::replace(const std::string &staged, const std::string &target) {
  // Refused while the steps are being collected, so a bad name throws before commit has written
  // anything.
  if (!plainName(staged) || !plainName(target) || staged == target)
    throw TableError("A file swap of " + folder_ + " names " + staged + " and " + target);
  steps_.emplace_back(staged, target);
}

void FileSwap::remove(const std::string &target) {
  if (!plainName(target)) throw TableError("A file swap of " + folder_ + " names " + target);
  steps_.emplace_back(std::string(), target);
}

void FileSwap::commit() {
  if (steps_.empty()) return;
  std::string body;
  for (const auto &[staged, target] : steps_)
    body += staged.empty() ? "X\t" + target + "\n" : "R\t" + staged + "\t" + target + "\n";
  const std::string file = kMagic + body + "end " + hexOf(fnv1a(body)) + "\n";

  std::random_device rd;
  // Process number and random number keep the journals of several swaps in one folder apart;
  // recover finds them by prefix and suffix.
  const std::string path = folder_ + kPrefix + std::to_string(::getpid()) + "-" + std::to_string(rd()) + kSuffix;
  // Must precede apply: if this throws, no target has been touched and the steps are still held.
  int fd = detail::putJournal(folder_, path, file);
  try {
    apply(folder_, steps_, hook_);
  } catch (...) {
    ::close(fd); // the journal stays; the next recover() finishes the swap
    // The journal now carries the steps, so another commit on this object does not repeat them.
    steps_.clear();
    throw;
  }
  ::unlink(path.c_str());
  syncFolder(folder_);
  ::close(fd);
  steps_.clear();
}

// Returns messages for the user, one for each journal completed, set aside or left unfinished; a
// folder that cannot be opened gives none.
std::vector<std::string> FileSwap::recover(const std::string &folderIn) {
  const std::string folder = withSlash(folderIn);
  std::vector<std::string> said, journals, parts;
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return said;
  while (dirent *e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.rfind(kPrefix, 0) != 0) continue;
    // A journal renamed to end in ".damaged" matches neither suffix, so later runs pass it over.
    if (endsWith(name, kSuffix)) journals.push_back(folder + name);
    else if (endsWith(name, std::string(kSuffix) + kPartSuffix)) parts.push_back(folder + name);
  }
  ::closedir(dir);
  // Getting the lock shows that no other open holds it, and it stays held until the descriptor is
  // closed, which keeps a second recover off the same journal.
  auto deadOwner = [](int fd) { return file_lock::tryLock(fd, 0, file_lock::Kind::Write); };
  // A journal its writer did not live to put in place: the swap had not begun.
  for (const std::string &path : parts) {
    // A write lock needs a descriptor open for writing. O_NOFOLLOW refuses a symbolic link, and
    // O_NONBLOCK keeps a special file such as a pipe from stalling the open.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    if (deadOwner(fd)) ::unlink(path.c_str());
    ::close(fd);
  }
  std::sort(journals.begin(), journals.end());
  for (const std::string &path : journals) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {}, now {};
    // Checked after the lock is taken, because the owner may have finished between the listing and
    // the lock. A link count of 0 or another inode at the path means that this descriptor is no
    // longer the listed journal.
    if (!deadOwner(fd) || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0 ||
        ::lstat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino) {
      ::close(fd);
      continue;
    }
    Steps steps;
    std::string why;
    if (st.st_size > kLargest || !parse(readWhole(fd, st.st_size), steps, why)) {
      // parse gives a reason whenever it fails, so an empty one means that the size test refused
      // the file.
      if (why.empty()) why = "it is far too large";
      const std::string to = path + ".damaged";
      const bool moved = ::rename(path.c_str(), to.c_str()) == 0;
      said.push_back("The file swap journal " + path + " could not be used: " + why + ". " +
                     (moved ? "It was set aside as " + to + "." : "Remove it once its folder is checked."));
      ::close(fd);
      continue;
    }
    try {
      apply(folder, steps, {});
    } catch (const TableError &e) {
      // The journal stays in place for a later recover, and the loop goes on with the others.
      said.push_back("The interrupted replacement of files in " + folder + " could not be finished: " + e.what());
      ::close(fd);
      continue;
    }
    ::unlink(path.c_str());
    // The lock is given up after the journal is gone, so another recover that opened it earlier
    // sees a link count of 0.
    syncFolder(folder);
    ::close(fd);
    said.push_back(path + ": an interrupted replacement of files was completed");
  }
  return said;
}

} // namespace tables
