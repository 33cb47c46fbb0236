#include "tables/journal.h"

#include "tables/file_lock.h"
#include "tables/file_swap.h"
#include "tables/journal_file.h"
#include "tables/memo_file.h"
#include "tables/table_internal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tables {
namespace {

using detail::syncFolder;

// Version 3 holds each record's bytes before the unit beside its changes; versions 1 (whole paths)
// and 2 (no former bytes, so no way to tell a record changed since) are never replayed.
constexpr char kMagic[] = "XJOURNAL3\n";
constexpr char kSuffix[] = ".jnl";
constexpr char kPartSuffix[] = ".part"; // a journal being written
constexpr off_t kLargest = off_t(UnitOfWork::largestJournal);

// How a step gives its record's former bytes.
enum Before : char { kTouched = 0, kPlaceholder = 1, kBytes = 2 };

// Set while this process makes or finishes a unit: its own writes need no settling.
int quiet = 0;
struct Quiet {
  Quiet() { ++quiet; }
  ~Quiet() { --quiet; }
};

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
  char before = kTouched;
  std::string beforeBytes;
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
    s.before = char(r.number(1));
    if (s.before == kBytes) s.beforeBytes = r.text();
    if (s.op == 'U') s.bytes = r.text();
    if (!r.ok) break;
    if (s.op != 'D' && s.op != 'R' && s.op != 'U') return why = "it holds an unknown kind of change", false;
    if (s.before != kTouched && s.before != kPlaceholder && s.before != kBytes) return why = "its contents are malformed", false;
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

// The table of a journal's name this process has open already, when that name is a regular file.
Table *openedHere(const std::string &path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return Table::openFor(path);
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
    else if (Table *mine = openedHere(folder + s.name)) t = mine;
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

// Header locks taken for a while (the journal's check and its marks), waiting briefly for each;
// those this process held already stay held after.
class HeldHeaders {
public:
  explicit HeldHeaders(const std::vector<Table *> &tables) {
    for (Table *t : tables) {
      if (t->headerLocked()) continue;
      bool held = false;
      for (int attempt = 0; attempt < 400 && !held; ++attempt) {
        held = t->tryLockHeader();
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (!held) {
        release();
        throw LockRefused(t->path() + " is locked by another user");
      }
      taken_.push_back(t);
    }
  }
  ~HeldHeaders() { release(); }
  void release() {
    for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) (*it)->unlockHeader();
    taken_.clear();
  }

private:
  std::vector<Table *> taken_;
};

bool endsWith(const std::string &name, const std::string &end) {
  return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// Whether any journal, its owner alive or not, lies in the folder.
bool anyJournal(const std::string &folder) {
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent *e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.rfind(".unit-", 0) == 0 && endsWith(name, kSuffix)) found = true;
  }
  ::closedir(dir);
  return found;
}

// Clears the table's pending mark when no journal is left; under its header lock, so that a unit
// that marks it after writing its journal is never missed.
void clearMarkIfDone(Table &t, const std::string &folder) {
  HeldHeaders held({&t});
  t.refresh();
  if (t.unitPendingMarked() && !anyJournal(folder)) t.markUnitPending(false);
}

std::string recordBytes(const Table &t, std::uint32_t recno) { return t.read(recno).bytes(); }

// A record's bytes after one step of a unit.
std::string after(const std::string &before, const ParsedStep &s) {
  std::string out = before;
  if (s.op == 'D') out[0] = '*';
  else if (s.op == 'R') out[0] = ' ';
  else if (s.bytes.size() == before.size()) out.replace(1, std::string::npos, s.bytes, 1, std::string::npos);
  else throw TableError("the record length of " + s.name + " is not the one the change was made for");
  return out;
}

// What a journal's unit did to each record: the record's bytes before it, then after each step.
using RecordKey = std::pair<std::string, std::uint32_t>;
std::map<RecordKey, std::vector<std::string>> chains(const std::vector<ParsedStep> &steps,
                                                     const std::map<std::string, Table *> &tables) {
  std::map<RecordKey, std::vector<std::string>> out;
  for (const ParsedStep &s : steps) {
    auto &chain = out[{s.name, s.recno}];
    if (chain.empty()) {
      if (s.before == kTouched) throw TableError("a change to " + s.name + " lacks the record's former bytes");
      if (s.before == kPlaceholder) {
        chain.push_back(tables.at(s.name)->blank().bytes());
        chain.back()[0] = '*';
      } else {
        chain.push_back(s.beforeBytes);
      }
    }
    chain.push_back(after(chain.back(), s));
  }
  return out;
}

// Puts back the bytes a record had before the unit, deletion mark included.
void restore(Table &t, std::uint32_t recno, const std::string &bytes) {
  Record rec = t.read(recno);
  for (std::size_t f = 0; f < t.fields().size(); ++f) {
    const Field &fd = t.fields()[f];
    rec.set(int(f), std::string_view(bytes).substr(std::size_t(1 + fd.offset), std::size_t(fd.length)));
  }
  t.update(rec);
  if (bytes[0] == '*') t.remove(recno);
  else t.recall(recno);
}

// Finishes a dead unit, or undoes it when a record it concerns holds bytes the unit never gave it
// (another writer changed it since). Returns the line for the user.
std::string settleUnit(const std::string &path, const std::string &folder, const std::vector<ParsedStep> &steps) {
  std::map<std::string, std::unique_ptr<Table>> opened;
  std::map<std::string, Table *> tables;
  for (const ParsedStep &s : steps) {
    if (tables.count(s.name)) continue;
    Table *t = openedHere(folder + s.name);
    if (!t) t = (opened[s.name] = openNamed(folder, s.name)).get();
    tables[s.name] = t;
  }
  std::vector<Table *> ordered;
  for (auto &[name, t] : tables) ordered.push_back(t);
  HeldHeaders held(ordered);
  for (Table *t : ordered) t->refresh();
  const auto images = chains(steps, tables);
  std::string changed;
  for (const auto &[key, chain] : images) {
    Table &t = *tables.at(key.first);
    if (key.second < 1 || key.second > t.physicalCount()) continue; // nothing there to change any more
    const std::string now = recordBytes(t, key.second);
    if (std::find(chain.begin(), chain.end(), now) == chain.end()) {
      changed = key.first + " record " + std::to_string(key.second);
      break;
    }
  }
  // Once settled the journal goes, and its tables' marks with it when no other journal is left.
  auto settled = [&] {
    ::unlink(path.c_str());
    if (!anyJournal(folder))
      for (Table *t : ordered) t->markUnitPending(false);
  };
  if (changed.empty()) {
    apply(steps, folder, &opened, tables, {});
    settled();
    return path + ": an interrupted change was completed";
  }
  std::size_t undone = 0;
  for (auto it = images.rbegin(); it != images.rend(); ++it) {
    Table &t = *tables.at(it->first.first);
    const std::uint32_t recno = it->first.second;
    if (recno < 1 || recno > t.physicalCount()) continue;
    const std::string now = recordBytes(t, recno);
    const auto &chain = it->second;
    if (now == chain.front() || std::find(chain.begin(), chain.end(), now) == chain.end()) continue;
    restore(t, recno, chain.front());
    ++undone;
  }
  settled();
  return path + ": an interrupted change was undone, since records it concerns were changed after it was begun (" +
         changed + "); " + (undone ? "the records it had changed are as they were before it" : "none of it had been made") +
         ", and the records changed since keep their new contents";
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

void UnitOfWork::queue(char op, Table &table, std::uint32_t recno, std::string bytes) {
  std::string name = nameOf(table);
  if (recno < 1 || recno > table.physicalCount())
    throw TableError(table.path() + ": there is no record " + std::to_string(recno));
  // The record as the caller read it: the unit is refused when it is no longer so at commit.
  const bool touched = !touched_.insert({&table, recno}).second;
  steps_.push_back({op, &table, std::move(name), recno, std::move(bytes), touched ? std::string() : recordBytes(table, recno)});
}

void UnitOfWork::remove(Table &table, std::uint32_t recno) { queue('D', table, recno, {}); }
void UnitOfWork::recall(Table &table, std::uint32_t recno) { queue('R', table, recno, {}); }

void UnitOfWork::update(Table &table, const Record &record) {
  Record r = record;
  table.storeMemos(r);
  queue('U', table, r.recno(), r.bytes());
}

void UnitOfWork::commit() {
  if (steps_.empty()) return;
  for (const Step &s : steps_) s.table->requireWritable(); // a refusal changes nothing, not even a journal
  Quiet q;
  std::map<std::string, Table *> byName;
  for (const Step &s : steps_) byName.emplace(s.name, s.table);
  std::vector<Table *> tables;
  for (auto &[name, t] : byName) tables.push_back(t); // by name: two desktops take them in one order
  HeldHeaders held(tables);
  // What dead desktops left is finished or undone first, and nothing this unit read may have
  // changed since: it would be written over with what the caller built from the old bytes.
  recover(folder_);
  for (Table *t : tables) t->refresh();
  for (const Step &s : steps_) {
    if (s.before.empty()) continue;
    if (s.recno > s.table->physicalCount() || recordBytes(*s.table, s.recno) != s.before)
      throw TableError(s.table->path() + ": record " + std::to_string(s.recno) +
                       " was changed by another user meanwhile; nothing was changed");
  }

  std::map<const Table *, std::string> blanks;
  for (Table *t : tables) blanks[t] = t->blank().bytes(), blanks[t][0] = '*';
  std::string body;
  putU32(body, std::uint32_t(steps_.size()));
  for (const Step &s : steps_) {
    body += s.op;
    putU32(body, std::uint32_t(s.name.size()));
    body += s.name;
    putU32(body, s.recno);
    const std::string &blank = blanks[s.table];
    if (s.before.empty()) body += char(kTouched);
    else if (s.before == blank) body += char(kPlaceholder); // a place set aside: no need to keep its blanks
    else body += char(kBytes), putU32(body, std::uint32_t(s.before.size())), body += s.before;
    if (s.op == 'U') putU32(body, std::uint32_t(s.bytes.size())), body += s.bytes;
  }
  std::string file = kMagic;
  putU64(file, body.size());
  file += body;
  putU64(file, fnv1a(body));

  // Marked before the journal exists, so that no write between can miss it (a mark without a
  // journal is cleared by the next writer that finds it).
  for (Table *t : tables) t->markUnitPending(true);
  // A writer killed before the journal has its name changed nothing.
  std::random_device rd;
  std::string path = folder_ + ".unit-" + std::to_string(::getpid()) + "-" + std::to_string(rd()) + kSuffix;
  int fd = detail::putJournal(folder_, path, file);
  held.release();
  try {
    if (hook_) {
      std::map<std::string, Table *> live;
      std::vector<ParsedStep> parsed;
      for (const Step &s : steps_) {
        live[s.name] = s.table;
        parsed.push_back({s.op, s.name, s.recno, s.bytes, kTouched, {}});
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
    touched_.clear();
    throw;
  }
  ::unlink(path.c_str());
  ::close(fd);
  steps_.clear();
  touched_.clear();
  names_.clear();
  for (Table *t : tables) clearMarkIfDone(*t, folder_);
}

std::vector<std::string> UnitOfWork::recover(const std::string &folderIn) {
  Quiet q;
  std::string folder = withSlash(folderIn);
  // Files replaced whole (a restore) come first: the units below were journalled against them.
  std::vector<std::string> done = FileSwap::recover(folder);
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return done;
  std::vector<std::string> journals, parts;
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
      done.push_back(setAsideLine(path, "it is far too large (" + std::to_string(st.st_size) + " bytes)", true));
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
      // A journal has its name only once whole, so its unit may have begun before it was damaged.
      done.push_back(setAsideLine(path, why, true));
      ::close(fd);
      continue;
    }
    std::string line;
    try {
      line = settleUnit(path, folder, steps);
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
    done.push_back(line);
  }
  return done;
}

namespace detail {

void settlePendingUnits(Table &table) {
  if (quiet) return;
  const std::string folder = folderOf(table.path());
  UnitOfWork::recover(folder);
  clearMarkIfDone(table, folder);
}

} // namespace detail

} // namespace tables
