#include "tables/journal.h"

#include "tables/file_lock.h"
#include "tables/file_swap.h"
#include "tables/journal_file.h"
#include "tables/memo_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tables {
namespace {

using detail::syncFolder;

// Version 2 names tables by their file name in the journal's folder; a version 1 journal (whole
// paths) is never replayed.
constexpr char kMagic[] = "XJOURNAL2\n";
constexpr char kSuffix[] = ".jnl";
constexpr char kPartSuffix[] = ".part"; // a journal being written
constexpr off_t kLargest = off_t(256) << 20;

std::uint64_t fnv1a(const std::string &s) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

void putU32(std::string &out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}
void putU64(std::string &out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += char(v >> (8 * i));
}

struct Reader {
  const std::string &data;
  std::size_t at = 0;
  bool ok = true;
  std::uint64_t number(int bytes) {
    if (at + std::size_t(bytes) > data.size()) return ok = false, 0;
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[at + std::size_t(i)]);
    at += std::size_t(bytes);
    return v;
  }
  std::string text() {
    std::uint64_t n = number(4);
    if (!ok || n > data.size() - at) return ok = false, std::string();
    std::string s = data.substr(at, std::size_t(n));
    at += std::size_t(n);
    return s;
  }
};

std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}


// A file name of the folder itself: no folder part, not "." or "..", nothing a path could hide in.
bool plainName(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

struct ParsedStep {
  char op;
  std::string name;
  std::uint32_t recno;
  std::string bytes;
};

// Reads the steps of a journal's body; false, with why, when it is malformed or names a file elsewhere.
bool parse(const std::string &body, std::vector<ParsedStep> &steps, std::string &why) {
  Reader r{body};
  std::uint64_t count = r.number(4);
  for (std::uint64_t i = 0; r.ok && i < count; ++i) {
    ParsedStep s;
    s.op = char(r.number(1));
    s.name = r.text();
    s.recno = std::uint32_t(r.number(4));
    if (s.op == 'U') s.bytes = r.text();
    if (!r.ok) break;
    if (s.op != 'D' && s.op != 'R' && s.op != 'U') return why = "it holds an unknown kind of change", false;
    if (!plainName(s.name)) return why = "it names a file outside its folder (" + s.name + ")", false;
    steps.push_back(std::move(s));
  }
  if (!r.ok || r.at != body.size()) return why = "its contents are malformed", false;
  return true;
}

// Opens a table a journal names: a regular file of the folder, never through a link.
std::unique_ptr<Table> openNamed(const std::string &folder, const std::string &name) {
  std::string path = folder + name;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) throw TableError("Cannot open " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw TableError(path + " is not a regular file");
  auto t = Table::open(path, OpenMode::Shared);
  struct stat now {};
  if (::lstat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)
    throw TableError(path + " was replaced while it was opened");
  return t;
}

// Applies the steps; tables not in `live` are opened in `folder`. Throws TableError when a change
// cannot be made.
void apply(const std::vector<ParsedStep> &steps, const std::string &folder,
           std::map<std::string, std::unique_ptr<Table>> *opened, const std::map<std::string, Table *> &live,
           const std::function<void(std::size_t)> &hook) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const ParsedStep &s = steps[i];
    Table *t = nullptr;
    if (auto it = live.find(s.name); it != live.end()) t = it->second;
    else {
      auto &slot = (*opened)[s.name];
      if (!slot) slot = openNamed(folder, s.name);
      t = slot.get();
    }
    if (s.recno >= 1 && s.recno <= t->physicalCount()) { // else nothing is there to change any more
      if (s.op == 'D') t->remove(s.recno);
      else if (s.op == 'R') t->recall(s.recno);
      else {
        Record rec = t->read(s.recno);
        if (s.bytes.size() != rec.bytes().size())
          throw TableError("the record length of " + t->path() + " is not the one the change was made for");
        for (std::size_t f = 0; f < t->fields().size(); ++f) {
          const Field &fd = t->fields()[f];
          rec.set(int(f), std::string_view(s.bytes).substr(std::size_t(1 + fd.offset), std::size_t(fd.length)));
        }
        t->update(rec);
      }
    }
    if (hook) hook(i + 1);
  }
}

// The body of a journal file when it is whole and its checksum holds; else why not.
bool verify(const std::string &file, std::string &body, std::string &why) {
  const std::size_t m = sizeof kMagic - 1;
  if (file.size() < m || file.compare(0, m, kMagic) != 0) {
    why = file.compare(0, m - 2, kMagic, m - 2) == 0 ? "it was written by an older version of the program"
                                                     : "it is not a change journal this program can read";
    return false;
  }
  Reader r{file, m};
  std::uint64_t n = r.number(8);
  if (!r.ok || n > file.size() || m + 8 + n + 8 != file.size()) {
    why = "it is cut short or overlong (" + std::to_string(file.size()) + " bytes)";
    return false;
  }
  body = file.substr(m + 8, std::size_t(n));
  Reader tail{file, std::size_t(m + 8 + n)};
  if (tail.number(8) != fnv1a(body)) {
    why = "its checksum does not match its contents";
    return false;
  }
  return true;
}

// Renames a journal so that no recovery takes it up again; the new path, or "" when that failed.
std::string setAside(const std::string &path) {
  for (int i = 0; i < 100; ++i) {
    std::string to = path + UnitOfWork::damagedSuffix + (i ? "." + std::to_string(i) : std::string());
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) continue;
    if (::rename(path.c_str(), to.c_str()) == 0) return to;
    break;
  }
  return {};
}

std::string setAsideLine(const std::string &path, const std::string &why, bool begun) {
  std::string to = setAside(path);
  std::string line = "The change journal " + path + " could not be used: " + why + ". ";
  line += to.empty() ? "It could not be set aside either (" + std::string(std::strerror(errno)) +
                           "); remove it once the records of its folder are checked."
                     : "It was set aside as " + to + ".";
  line += begun ? " The change it held may be half made: check the records it concerns."
                : " The change it held was not made.";
  return line;
}

} // namespace

UnitOfWork::UnitOfWork(std::string folder) : folder_(withSlash(std::move(folder))) {}
UnitOfWork::~UnitOfWork() = default;

// The table's file name, refusing a table of another folder: its journal could not name it.
std::string UnitOfWork::nameOf(const Table &table) {
  if (auto it = names_.find(&table); it != names_.end()) return it->second;
  const std::string &path = table.path();
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat a {}, b {};
  if (!plainName(name) || ::stat(dir.c_str(), &a) != 0 || ::stat(folder_.c_str(), &b) != 0 || a.st_dev != b.st_dev ||
      a.st_ino != b.st_ino)
    throw TableError("The table " + path + " is not in the folder " + folder_ + " of its change");
  names_.emplace(&table, name);
  return name;
}

void UnitOfWork::remove(Table &table, std::uint32_t recno) { steps_.push_back({'D', &table, nameOf(table), recno, {}}); }
void UnitOfWork::recall(Table &table, std::uint32_t recno) { steps_.push_back({'R', &table, nameOf(table), recno, {}}); }

void UnitOfWork::update(Table &table, const Record &record) {
  Record r = record;
  table.storeMemos(r);
  steps_.push_back({'U', &table, nameOf(table), r.recno(), r.bytes()});
}

void UnitOfWork::commit() {
  if (steps_.empty()) return;
  std::string body;
  putU32(body, std::uint32_t(steps_.size()));
  for (const Step &s : steps_) {
    body += s.op;
    putU32(body, std::uint32_t(s.name.size()));
    body += s.name;
    putU32(body, s.recno);
    if (s.op == 'U') putU32(body, std::uint32_t(s.bytes.size())), body += s.bytes;
  }
  std::string file = kMagic;
  putU64(file, body.size());
  file += body;
  putU64(file, fnv1a(body));

  // A writer killed before the journal has its name changed nothing.
  std::random_device rd;
  std::string path = folder_ + ".unit-" + std::to_string(::getpid()) + "-" + std::to_string(rd()) + kSuffix;
  int fd = detail::putJournal(folder_, path, file);
  try {
    if (hook_) {
      std::map<std::string, Table *> live;
      std::vector<ParsedStep> parsed;
      for (const Step &s : steps_) {
        live[s.name] = s.table;
        parsed.push_back({s.op, s.name, s.recno, s.bytes});
      }
      std::map<std::string, std::unique_ptr<Table>> opened;
      apply(parsed, folder_, &opened, live, hook_);
    } else {
      // Each table's changes together, the tables in the order the unit first named them.
      std::vector<std::pair<Table *, std::vector<Table::Change>>> byTable;
      for (const Step &s : steps_) {
        auto it = std::find_if(byTable.begin(), byTable.end(), [&](const auto &b) { return b.first == s.table; });
        if (it == byTable.end()) it = byTable.insert(byTable.end(), {s.table, {}});
        it->second.push_back({s.op, s.recno, s.bytes});
      }
      for (auto &[table, changes] : byTable) table->applyChanges(changes);
    }
  } catch (...) {
    ::close(fd); // the journal stays; the next recover() finishes the unit
    steps_.clear();
    throw;
  }
  ::unlink(path.c_str());
  ::close(fd);
  steps_.clear();
  names_.clear();
}

std::vector<std::string> UnitOfWork::recover(const std::string &folderIn) {
  std::string folder = withSlash(folderIn);
  // Files replaced whole (a restore) come first: the units below were journalled against them.
  std::vector<std::string> done = FileSwap::recover(folder);
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return done;
  std::vector<std::string> journals, parts;
  auto endsWith = [](const std::string &name, const std::string &end) {
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  while (dirent *e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.rfind(".unit-", 0) != 0) continue;
    if (endsWith(name, kSuffix)) journals.push_back(folder + name);
    else if (endsWith(name, std::string(kSuffix) + kPartSuffix)) parts.push_back(folder + name);
  }
  ::closedir(dir);
  // A journal its writer did not live to finish: the unit had not begun, so there is nothing to say.
  for (const std::string &path : parts) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {}, now {};
    if (file_lock::tryLock(fd, 0, file_lock::Kind::Write) && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::lstat(path.c_str(), &now) == 0 && now.st_ino == st.st_ino)
      ::unlink(path.c_str());
    ::close(fd);
  }
  std::sort(journals.begin(), journals.end());
  for (const std::string &path : journals) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT) continue; // another desktop dealt with it meanwhile
      done.push_back(setAsideLine(path, std::string("it cannot be opened (") + std::strerror(errno) + ")", false));
      continue;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      done.push_back(setAsideLine(path, "it is not a regular file", false));
      continue;
    }
    if (!file_lock::tryLock(fd, 0, file_lock::Kind::Write)) { // its owner is still at work
      ::close(fd);
      continue;
    }
    // Another desktop may have finished it or set it aside while this one waited for the lock.
    struct stat now {};
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0 || ::lstat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev) {
      ::close(fd);
      continue;
    }
    if (st.st_size > kLargest) { // no unit of the program comes near; reading it would only exhaust memory
      done.push_back(setAsideLine(path, "it is far too large (" + std::to_string(st.st_size) + " bytes)", false));
      ::close(fd);
      continue;
    }
    std::string file(std::size_t(st.st_size), '\0'), body, why;
    std::vector<ParsedStep> steps;
    try {
      if (!file.empty()) readAll(fd, file.data(), file.size(), 0, path);
    } catch (const TableError &e) {
      why = e.what();
    }
    if (!why.empty() || !verify(file, body, why) || !parse(body, steps, why)) {
      done.push_back(setAsideLine(path, why, false));
      ::close(fd);
      continue;
    }
    try {
      std::map<std::string, std::unique_ptr<Table>> opened;
      apply(steps, folder, &opened, {}, {});
    } catch (const LockRefused &) {
      ::close(fd); // a pack or another exclusive user holds the folder: the journal waits for it
      throw;
    } catch (const TableError &e) {
      done.push_back(setAsideLine(path, std::string("it could not be finished: ") + e.what(), true));
      ::close(fd);
      continue;
    }
    ::unlink(path.c_str());
    ::close(fd);
    done.push_back(path + ": an interrupted change was completed");
  }
  return done;
}

} // namespace tables
