#include "core/maintenance/backup.h"

#include "core/maintenance/ap_rndx.h"
#include "core/shell/files.h"
#include "tables/file_lock.h"
#include "tables/file_swap.h"
#include "tables/journal.h"
#include "tables/table.h"
#include "tables/table_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace core::maintenance {

namespace fs = std::filesystem;
using tables::TableError;

namespace {

constexpr const char *kList = "backup.txt";
constexpr const char *kListHead = "client data backup";
constexpr const char *kNamePrefix = "client data ";
constexpr const char *kPartialPrefix = ".partial-";
constexpr const char *kWriting = ".writing";
constexpr const char *kStagedPrefix = ".restore-";
constexpr const char *kLockFile = ".appraisal.lck";
constexpr const char *kExtensions[] = {".dbf", ".fpt", ".dbt", ".cdx", ".mdx", ".idx"};
constexpr std::int64_t kInUseByte = 0, kBackupByte = 1;
// How long a backup waits for a unit of work under way, or a pack, before it gives up.
constexpr auto kBusyWait = std::chrono::seconds(20);

std::string errnoText() { return std::strerror(errno); }

void syncFolder(const std::string &folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) ::fsync(fd), ::close(fd);
}

std::string lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string tableOfFile(const std::string &path) { return lower(fs::path(path).stem().string()); }

// A name a backup's list may carry: a file of one of the five tables, in the folder itself. A list
// is outside input (a backup folder may lie on a share), and a restore writes what it names.
bool clientDataFileName(const std::string &name) {
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return false;
  const std::string stem = tableOfFile(name), ext = lower(fs::path(name).extension().string());
  return std::any_of(std::begin(kRndxTables), std::end(kRndxTables), [&](const char *t) { return stem == t; }) &&
         std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char *e) { return ext == e; });
}
bool isTableFile(const std::string &path) { return lower(fs::path(path).extension().string()) == ".dbf"; }

// A file made for a backup or a restore: made afresh, never through a link, read and write for the
// owner and the group only, whatever the umask.
int createPrivate(const std::string &path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd < 0) throw TableError("Cannot create " + path + ": " + errnoText());
  ::fchmod(fd, 0660);
  return fd;
}

void makePrivateFolder(const std::string &folder) {
  if (::mkdir(folder.c_str(), 0770) != 0) throw TableError("Cannot create " + folder + ": " + errnoText());
  ::chmod(folder.c_str(), 0770);
}

// Copies `length` bytes of `from` into the new file `to` (all of it when `length` is -1), adding
// `tail` after them. Returns the open copy, not yet durable.
// Where a table's records lie in its file, to count the visible ones as they are copied.
struct Visible {
  std::int64_t header = 0, length = 1;
  std::uint32_t count = 0;
};

// What a copy says of itself while a large file goes: "Copying ap_listm.dbf: 96 of 1,024 MB".
using CopyStep = std::function<void(const std::string &step)>;

std::string megabytes(std::int64_t bytes) {
  std::string s = std::to_string((bytes + (1 << 19)) >> 20);
  for (int i = int(s.size()) - 3; i > 0; i -= 3) s.insert(std::size_t(i), ",");
  return s;
}

int copyInto(int from, const std::string &fromPath, const std::string &to, std::int64_t length = -1,
             const std::string &tail = {}, Visible *visible = nullptr, const CopyStep &step = {}) {
  int out = createPrivate(to);
  try {
    if (length < 0) {
      struct stat st {};
      if (::fstat(from, &st) != 0) throw TableError("Cannot read " + fromPath + ": " + errnoText());
      length = st.st_size;
    }
    std::vector<char> buf(std::size_t(1) << 20);
    off_t at = 0;
    while (at < length) {
      const std::size_t want = std::size_t(std::min<std::int64_t>(std::int64_t(buf.size()), length - at));
      const ssize_t n = ::pread(from, buf.data(), want, at);
      if (n < 0) throw TableError("Cannot read " + fromPath + ": " + errnoText());
      if (n == 0) throw TableError(fromPath + " ended while it was copied");
      if (visible)
        for (std::int64_t r = std::max(visible->header, visible->header + (at - visible->header + visible->length - 1) /
                                                                                 visible->length * visible->length);
             r < at + n; r += visible->length)
          visible->count += buf[std::size_t(r - at)] != '*';
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::pwrite(out, buf.data() + done, std::size_t(n - done), at + done);
        if (w <= 0) throw TableError("Cannot write " + to + ": " + errnoText());
        done += w;
      }
      at += n;
      // Between chunks, now and then: the window stays painted while one large file is copied.
      if (step && at < length && at / kCopyStepBytes != (at - n) / kCopyStepBytes)
        step("Copying " + fs::path(fromPath).filename().string() + ": " + megabytes(at) + " of " + megabytes(length) + " MB");
    }
    if (!tail.empty() && ::pwrite(out, tail.data(), tail.size(), at) != ssize_t(tail.size()))
      throw TableError("Cannot write " + to + ": " + errnoText());
    // The disk starts on it now; the fsync that makes it durable later finds less to wait for.
    ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
  } catch (...) {
    ::close(out);
    throw;
  }
  return out;
}

void syncAndClose(int fd, const std::string &path) {
  const bool ok = ::fsync(fd) == 0;
  const std::string why = errnoText();
  ::close(fd);
  if (!ok) throw TableError("Cannot write " + path + ": " + why);
}

std::string nowText(const char *format) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char text[40];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

std::uint32_t le32(const unsigned char *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

// A table's header as the copy needs it: records counted and where they end.
struct Shape {
  std::uint32_t count = 0;
  std::int64_t header = 0, length = 1;
  std::int64_t end = 0; // header and counted records
};

Shape shapeOf(int fd, const std::string &path) {
  unsigned char h[12];
  if (::pread(fd, h, sizeof h, 0) != ssize_t(sizeof h)) throw TableError(path + " has no whole header");
  Shape s;
  s.count = le32(h + 4);
  s.header = std::int64_t(h[8] | (h[9] << 8));
  s.length = std::max<std::int64_t>(1, h[10] | (h[11] << 8));
  s.end = s.header + std::int64_t(s.count) * std::int64_t(h[10] | (h[11] << 8));
  // A header that reaches past the file is damage, not a file cut while it was copied: say so.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && s.end > st.st_size)
    throw TableError(path + " is damaged: its header counts more than the file holds");
  return s;
}

bool unitsUnderWay(const std::string &folder) {
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent *e = ::readdir(dir)) {
    std::string name = e->d_name;
    if ((name.rfind(".unit-", 0) == 0 || name.rfind(".swap-", 0) == 0) && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".jnl") == 0)
      found = true;
  }
  ::closedir(dir);
  return found;
}

// The source files open, their tables' header locks held: no write can be made meanwhile.
struct Held {
  std::vector<int> fds;
  ~Held() {
    for (int fd : fds) ::close(fd);
  }
};

struct Copy {
  std::string path;
  int fd;
  std::uint32_t visible = 0; // a table's records not deleted
};

// Copies the client data files into `to` at a moment when no write and no unit of work is under
// way, each table cut to the records its header counts. Returns the copies, open, and each table's
// record count.
std::vector<Copy> copyConsistent(const std::string &src, const std::string &to,
                                 std::map<std::string, std::uint32_t> &records, const CopyStep &step) {
  const auto giveUp = std::chrono::steady_clock::now() + kBusyWait;
  for (;;) {
    const bool late = std::chrono::steady_clock::now() > giveUp;
    try {
      tables::UnitOfWork::recover(src); // what a desktop that died in the middle left is finished first
    } catch (const tables::LockRefused &) {
      if (late) throw TableError("The client data tables in " + src + " are held by a pack; no backup was made now.");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    const std::vector<std::string> files = clientDataFiles(src);
    for (const char *name : kRndxTables)
      if (std::none_of(files.begin(), files.end(), [&](const std::string &f) { return isTableFile(f) && tableOfFile(f) == name; }))
        throw TableError("The client data folder " + src + " holds no " + name + " table");
    Held held;
    bool refused = false;
    for (const std::string &f : files) {
      const bool table = isTableFile(f);
      int fd = ::open(f.c_str(), (table ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) throw TableError("Cannot open " + f + ": " + errnoText());
      held.fds.push_back(fd);
      // As a shared open does, so that a pack's exclusive hold keeps the copy out; then the header
      // lock every write of the table takes.
      if (table && (!tables::file_lock::tryLock(fd, tables::file_lock::kOpenMode, tables::file_lock::Kind::Read) ||
                    !tables::file_lock::tryLock(fd, tables::file_lock::kHeader, tables::file_lock::Kind::Write)))
        refused = true;
      if (refused) break;
    }
    // A unit journalled before the locks were taken may have made some of its changes: the copy
    // waits until it is finished. One journalled after cannot make any while the locks are held.
    if (!refused && !unitsUnderWay(src)) {
      std::vector<Copy> copies;
      try {
        for (std::size_t i = 0; i < files.size(); ++i) {
          const std::string out = to + fs::path(files[i]).filename().string();
          if (isTableFile(files[i])) {
            const Shape s = shapeOf(held.fds[i], files[i]);
            records[tableOfFile(files[i])] = s.count;
            Visible v{s.header, s.length};
            const int fd = copyInto(held.fds[i], files[i], out, s.end, "\x1A", &v, step);
            copies.push_back({out, fd, v.count});
          } else {
            copies.push_back({out, copyInto(held.fds[i], files[i], out, -1, {}, nullptr, step)});
          }
        }
      } catch (...) {
        for (const Copy &c : copies) ::close(c.fd);
        throw;
      }
      return copies;
    }
    if (late) throw TableError("The client data tables in " + src + " stayed busy; no backup was made now.");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::uint32_t visibleRecords(const std::string &table) {
  std::uint32_t n = 0;
  tables::Table::scanFileWith(table, [&](const tables::RecordView &) {
    ++n;
    return true;
  });
  return n;
}

// A backup folder being written: removed again unless it was put in place.
class Partial {
public:
  explicit Partial(const std::string &root) {
    std::random_device rd;
    path_ = root + kPartialPrefix + nowText("%Y%m%d%H%M%S") + "-" + std::to_string(::getpid()) + "-" +
            std::to_string(rd()) + "/";
    makePrivateFolder(path_);
    // Held while it is written: a backup that finds it unlocked knows its writer is gone.
    lock_ = createPrivate(path_ + kWriting);
    tables::file_lock::tryLock(lock_, 0, tables::file_lock::Kind::Write);
  }
  ~Partial() {
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
    ::close(lock_);
  }
  const std::string &path() const { return path_; }
  // Renamed to `final`; the lock file goes once it no longer stands for an unfinished backup.
  void putInPlace(const std::string &final) {
    if (::rename(path_.c_str(), final.c_str()) != 0) throw TableError("Cannot rename " + path_ + " to " + final + ": " + errnoText());
    ::unlink((final + kWriting).c_str());
    path_.clear();
  }

private:
  std::string path_;
  int lock_ = -1;
};

void clearDeadPartials(const std::string &root) {
  DIR *dir = ::opendir(root.c_str());
  if (!dir) return;
  std::vector<std::string> dead;
  while (dirent *e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.rfind(kPartialPrefix, 0) != 0) continue;
    int fd = ::open((root + name + "/" + kWriting).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || tables::file_lock::tryLock(fd, 0, tables::file_lock::Kind::Write)) dead.push_back(root + name);
    if (fd >= 0) ::close(fd);
  }
  ::closedir(dir);
  for (const std::string &d : dead) {
    std::error_code ec;
    fs::remove_all(d, ec);
  }
}

std::string finalName(const std::string &root) {
  const std::string base = root + kNamePrefix + nowText("%Y-%m-%d %H%M%S");
  std::string name = base;
  // Two in one second: a number that keeps the names in the order they were taken.
  for (int n = 2; fs::exists(name); ++n) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, " (%03d)", n);
    name = base + suffix;
  }
  return name + "/";
}

void writeList(const std::string &folder, const BackupEntry &e, const std::vector<Copy> &copies,
               const std::map<std::string, std::uint32_t> &records, const std::map<std::string, std::uint32_t> &visible) {
  std::ostringstream out;
  out << kListHead << "\n";
  out << "taken\t" << e.taken << "\n";
  out << "from\t" << e.from << "\n";
  for (const Copy &c : copies) {
    const std::string file = fs::path(c.path).filename().string();
    out << "file\t" << file << "\t" << fs::file_size(c.path) << "\n";
    if (isTableFile(c.path)) {
      const std::string t = tableOfFile(c.path);
      out << "table\t" << t << "\t" << file << "\t" << records.at(t) << "\t" << visible.at(t) << "\n";
    }
  }
  const std::string text = out.str();
  int fd = createPrivate(folder + kList);
  if (::pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size())) {
    ::close(fd);
    throw TableError("Cannot write " + folder + kList + ": " + errnoText());
  }
  syncAndClose(fd, folder + kList);
}

struct ListLine {
  std::string kind;
  std::vector<std::string> parts;
};

std::vector<ListLine> readListLines(const std::string &folder) {
  std::ifstream in(folder + kList, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line != kListHead)
    throw TableError(folder + " is not a backup of the client data (it has no " + kList + ")");
  std::vector<ListLine> lines;
  while (std::getline(in, line)) {
    ListLine l;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) l.parts.push_back(line.substr(at, tab - at));
    l.parts.push_back(line.substr(at));
    l.kind = l.parts.front();
    l.parts.erase(l.parts.begin());
    if ((l.kind == "file" || l.kind == "table") && l.parts.size() >= 2 &&
        !clientDataFileName(l.parts[l.kind == "file" ? 0 : 1]))
      throw TableError("The list " + folder + kList + " names \"" + l.parts[l.kind == "file" ? 0 : 1] +
                       "\", which is no client data file");
    lines.push_back(std::move(l));
  }
  return lines;
}

std::uint64_t number(const std::string &s, const std::string &folder) {
  try {
    std::size_t used = 0;
    const unsigned long long v = std::stoull(s, &used);
    if (used == s.size()) return v;
  } catch (const std::exception &) {
  }
  throw TableError("The list " + folder + kList + " holds \"" + s + "\" where a number belongs");
}

} // namespace

std::string defaultBackupFolder(const std::string &g_home) { return shell::asFolder(g_home) + "backups/"; }

std::vector<std::string> clientDataFiles(const std::string &folder) {
  std::vector<std::string> files;
  for (const char *name : kRndxTables)
    for (const char *ext : kExtensions) {
      std::string path = shell::findFile(folder, std::string(name) + ext);
      if (!path.empty()) files.push_back(path);
    }
  return files;
}

std::vector<std::string> copyFiles(const std::vector<std::string> &files, const std::string &to,
                                   const std::function<void(const std::string &step)> &step) {
  std::vector<std::string> copies;
  for (const std::string &from : files) {
    const std::string out = shell::asFolder(to) + fs::path(from).filename().string();
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw TableError("Cannot copy " + from + ": " + errnoText());
    int fd = -1;
    try {
      fd = copyInto(in, from, out, -1, {}, nullptr, step);
    } catch (...) {
      ::close(in);
      throw;
    }
    ::close(in);
    syncAndClose(fd, out);
    copies.push_back(out);
  }
  syncFolder(to);
  return copies;
}

void verifyCopies(const std::vector<std::string> &copies,
                  const std::function<std::uint32_t(const std::string &table)> &recordsOf,
                  const std::function<void(const std::string &step)> &step) {
  for (const std::string &copy : copies) {
    if (!isTableFile(copy)) continue;
    if (step) step("Checking the copy of " + tableOfFile(copy));
    // A copy only counts when it reads whole, memos included, with as many records as the table.
    tables::CheckReport report = tables::checkTable(copy);
    if (!report.ok())
      throw TableError("The copy " + copy + " does not read back whole" +
                       (report.problems.empty() ? std::string() : ": " + report.problems.front()));
    const std::uint32_t expected = recordsOf(tableOfFile(copy));
    if (report.records != expected)
      throw TableError("The copy " + copy + " holds " + std::to_string(report.records) + " records instead of " +
                       std::to_string(expected));
  }
}

std::string takeBackup(const std::string &g_data2, const std::string &backups, int keep, const BackupHook &hook,
                       const std::function<void(const std::string &step)> &step) {
  const std::string src = shell::asFolder(g_data2), root = shell::asFolder(backups);
  ClientFolderLock lock(src);
  if (!lock.backupTurn(60))
    throw TableError("Another desktop has been making a backup of " + src + " for a minute; no backup was made now.");
  if (!shell::makeFolder(root, shell::FolderAccess::group)) throw TableError("Cannot create " + root + ": " + errnoText());
  clearDeadPartials(root);
  Partial partial(root);
  std::map<std::string, std::uint32_t> records, visible;
  std::vector<Copy> copies = copyConsistent(src, partial.path(), records, step);
  try {
    for (Copy &c : copies) {
      if (step) step("Writing " + fs::path(c.path).filename().string());
      const int fd = c.fd;
      c.fd = -1;
      syncAndClose(fd, c.path);
    }
  } catch (...) {
    for (const Copy &c : copies)
      if (c.fd >= 0) ::close(c.fd);
    throw;
  }
  syncFolder(partial.path());
  if (hook) hook("copied");
  std::vector<std::string> paths;
  for (const Copy &c : copies) paths.push_back(c.path);
  verifyCopies(paths, [&](const std::string &t) { return records.at(t); }, step);
  for (const Copy &c : copies)
    if (isTableFile(c.path)) visible[tableOfFile(c.path)] = c.visible;
  BackupEntry entry;
  entry.taken = nowText("%Y-%m-%d %H:%M:%S");
  entry.from = src;
  writeList(partial.path(), entry, copies, records, visible);
  syncFolder(partial.path());
  // Another desktop with another client data folder may take the same name at the same moment.
  std::string final;
  for (int attempt = 0;; ++attempt) {
    final = finalName(root);
    try {
      partial.putInPlace(final);
      break;
    } catch (const TableError &) {
      if (attempt == 20 || !fs::exists(final)) throw;
    }
  }
  syncFolder(root);
  if (keep > 0) pruneBackups(root, src, keep);
  return final;
}

BackupEntry readBackup(const std::string &folderIn) {
  const std::string folder = shell::asFolder(folderIn);
  BackupEntry e;
  e.folder = folder;
  for (const ListLine &l : readListLines(folder)) {
    if (l.kind == "taken" && l.parts.size() == 1) e.taken = l.parts[0];
    else if (l.kind == "from" && l.parts.size() == 1) e.from = l.parts[0];
    else if (l.kind == "table" && l.parts.size() == 4) {
      const auto n = std::uint32_t(number(l.parts[3], folder));
      if (l.parts[0] == "client") e.clients = n;
      else if (l.parts[0] == "ap_listc") e.claims = n;
      else if (l.parts[0] == "ap_listm") e.lines = n;
    }
  }
  return e;
}

std::vector<BackupEntry> listBackups(const std::string &backups, const std::string &g_data2) {
  const std::string root = shell::asFolder(backups);
  std::vector<BackupEntry> found;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kNamePrefix, 0) != 0 || !it->is_directory(ec)) continue;
    try {
      BackupEntry e = readBackup(root + name);
      if (g_data2.empty() || e.from == shell::asFolder(g_data2)) found.push_back(std::move(e));
    } catch (const TableError &) {
    }
  }
  // Folder names carry the time the backup was taken, so their order is the backups' order.
  std::sort(found.begin(), found.end(), [](const BackupEntry &a, const BackupEntry &b) {
    return std::string_view(a.folder).substr(0, a.folder.size() - 1) > std::string_view(b.folder).substr(0, b.folder.size() - 1);
  });
  return found;
}

std::vector<std::string> verifyBackup(const std::string &folderIn) {
  const std::string folder = shell::asFolder(folderIn);
  std::vector<std::string> problems;
  std::vector<ListLine> lines;
  try {
    lines = readListLines(folder);
  } catch (const TableError &e) {
    return {e.what()};
  }
  std::map<std::string, std::pair<std::string, std::uint32_t>> tablesListed; // table: file, records
  std::map<std::string, std::uint32_t> visibleListed;
  for (const ListLine &l : lines) {
    try {
      if (l.kind == "file" && l.parts.size() == 2) {
        const std::string path = folder + l.parts[0];
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (ec) problems.push_back(path + " is missing");
        else if (size != number(l.parts[1], folder))
          problems.push_back(path + " holds " + std::to_string(size) + " bytes instead of " + l.parts[1]);
      } else if (l.kind == "table" && l.parts.size() == 4) {
        tablesListed[l.parts[0]] = {l.parts[1], std::uint32_t(number(l.parts[2], folder))};
        visibleListed[l.parts[0]] = std::uint32_t(number(l.parts[3], folder));
      }
    } catch (const TableError &e) {
      problems.push_back(e.what());
    }
  }
  for (const char *name : kRndxTables) {
    auto it = tablesListed.find(name);
    if (it == tablesListed.end()) {
      problems.push_back(folder + " holds no " + name + " table");
      continue;
    }
    const std::string path = folder + it->second.first;
    try {
      verifyCopies({path}, [&](const std::string &) { return it->second.second; });
      const std::uint32_t visible = visibleRecords(path);
      if (visible != visibleListed[name])
        problems.push_back(path + " shows " + std::to_string(visible) + " records instead of " +
                           std::to_string(visibleListed[name]));
    } catch (const TableError &e) {
      problems.push_back(e.what());
    }
  }
  return problems;
}

void pruneBackups(const std::string &backups, const std::string &g_data2, int keep) {
  const std::vector<BackupEntry> all = listBackups(backups, g_data2);
  for (std::size_t i = std::size_t(std::max(keep, 0)); i < all.size(); ++i) {
    std::error_code ec;
    // The list goes first: a removal cut short leaves a folder that no longer counts as a backup.
    ::unlink((all[i].folder + kList).c_str());
    fs::remove_all(all[i].folder, ec);
  }
}

ClientFolderLock::ClientFolderLock(const std::string &g_data2) {
  const std::string path = shell::asFolder(g_data2) + kLockFile;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd_ < 0) throw TableError("Cannot open " + path + ": " + errnoText());
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0777) != 0660) ::fchmod(fd_, 0660);
}

ClientFolderLock::~ClientFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool ClientFolderLock::enter() { return tables::file_lock::tryLock(fd_, kInUseByte, tables::file_lock::Kind::Read); }
bool ClientFolderLock::alone() { return tables::file_lock::tryLock(fd_, kInUseByte, tables::file_lock::Kind::Write); }
void ClientFolderLock::share() { tables::file_lock::tryLock(fd_, kInUseByte, tables::file_lock::Kind::Read); }

bool ClientFolderLock::backupTurn(int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!tables::file_lock::tryLock(fd_, kBackupByte, tables::file_lock::Kind::Write)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void ClientFolderLock::endBackupTurn() { tables::file_lock::unlock(fd_, kBackupByte); }

Restored restoreBackup(const std::string &g_data2, const std::string &folderIn, const std::string &backups, int keep) {
  const std::string src = shell::asFolder(g_data2), folder = shell::asFolder(folderIn);
  if (std::vector<std::string> problems = verifyBackup(folder); !problems.empty())
    throw TableError("The backup " + folder + " does not read back whole:;" + problems.front());
  Restored done;
  done.from = folder;
  done.before = takeBackup(src, backups, 0);

  // Held alone until the files are replaced: nobody reads a mixture or writes to the old tables.
  std::vector<std::unique_ptr<tables::Table>> held;
  for (const std::string &f : clientDataFiles(src))
    if (isTableFile(f)) held.push_back(tables::Table::open(f, tables::OpenMode::Exclusive));
  tables::UnitOfWork::recover(src);

  // Files a restore killed before its swap left behind.
  std::error_code ec;
  for (fs::directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(kStagedPrefix, 0) == 0) fs::remove(it->path(), ec);

  std::vector<std::string> files;
  for (const ListLine &l : readListLines(folder))
    if (l.kind == "file" && l.parts.size() == 2) files.push_back(l.parts[0]);
  tables::FileSwap swap(src);
  std::vector<std::string> targets;
  for (const std::string &name : files) {
    const std::string staged = kStagedPrefix + name;
    int in = ::open((folder + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw TableError("Cannot read " + folder + name + ": " + errnoText());
    int out = -1;
    try {
      out = copyInto(in, folder + name, src + staged);
    } catch (...) {
      ::close(in);
      throw;
    }
    ::close(in);
    syncAndClose(out, src + staged);
    // The current file of that name keeps its spelling, so that a folder on a share that ignores
    // case never holds two of them.
    const std::string current = shell::findFile(src, name);
    const std::string target = current.empty() ? name : fs::path(current).filename().string();
    swap.replace(staged, target);
    targets.push_back(lower(target));
  }
  for (const std::string &f : clientDataFiles(src)) {
    const std::string name = fs::path(f).filename().string();
    if (std::find(targets.begin(), targets.end(), lower(name)) == targets.end()) swap.remove(name);
  }
  syncFolder(src);
  try {
    swap.commit();
  } catch (const TableError &e) {
    // Its journal may be in place: the swap is finished now if it can be, as the next open would.
    tables::FileSwap::recover(src);
    if (unitsUnderWay(src))
      throw TableError(std::string(e.what()) + ";The restore will be finished when the client data is next opened.");
  }
  held.clear();
  if (keep > 0) pruneBackups(backups, src, keep);
  return done;
}

} // namespace core::maintenance
