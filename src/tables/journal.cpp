#include "tables/journal.h"

#include "tables/file_lock.h"
#include "tables/memo_file.h"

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

constexpr char kMagic[] = "XJOURNAL1\n";
constexpr char kSuffix[] = ".jnl";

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
    if (!ok || at + n > data.size()) return ok = false, std::string();
    std::string s = data.substr(at, std::size_t(n));
    at += std::size_t(n);
    return s;
  }
};

std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void syncFolder(const std::string &folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::fsync(fd), ::close(fd);
}

// Applies the steps of one journal's body; returns false when the body is malformed.
bool apply(const std::string &body, std::map<std::string, std::unique_ptr<Table>> *opened,
           const std::map<std::string, Table *> &live, const std::function<void(std::size_t)> &hook) {
  Reader r{body};
  std::uint64_t steps = r.number(4);
  for (std::uint64_t i = 0; r.ok && i < steps; ++i) {
    char op = char(r.number(1));
    std::string path = r.text();
    auto recno = std::uint32_t(r.number(4));
    std::string bytes = op == 'U' ? r.text() : std::string();
    if (!r.ok) return false;
    Table *t = nullptr;
    if (auto it = live.find(path); it != live.end()) t = it->second;
    else {
      auto &slot = (*opened)[path];
      if (!slot) slot = Table::open(path, OpenMode::Shared);
      t = slot.get();
    }
    if (recno < 1 || recno > t->physicalCount()) continue; // nothing there to change any more
    if (op != 'D' && op != 'R' && op != 'U') return false;
    if (op == 'D') t->remove(recno);
    else if (op == 'R') t->recall(recno);
    else if (op == 'U') {
      Record rec = t->read(recno);
      if (bytes.size() != rec.bytes().size()) return false;
      for (std::size_t f = 0; f < t->fields().size(); ++f) {
        const Field &fd = t->fields()[f];
        rec.set(int(f), std::string_view(bytes).substr(std::size_t(1 + fd.offset), std::size_t(fd.length)));
      }
      t->update(rec);
    }
    if (hook) hook(std::size_t(i + 1));
  }
  return r.ok;
}

} // namespace

UnitOfWork::UnitOfWork(std::string folder) : folder_(withSlash(std::move(folder))) {}
UnitOfWork::~UnitOfWork() = default;

void UnitOfWork::remove(Table &table, std::uint32_t recno) { steps_.push_back({'D', &table, table.path(), recno, {}}); }
void UnitOfWork::recall(Table &table, std::uint32_t recno) { steps_.push_back({'R', &table, table.path(), recno, {}}); }

void UnitOfWork::update(Table &table, const Record &record) {
  Record r = record;
  table.storeMemos(r);
  steps_.push_back({'U', &table, table.path(), r.recno(), r.bytes()});
}

void UnitOfWork::commit() {
  if (steps_.empty()) return;
  std::string body;
  putU32(body, std::uint32_t(steps_.size()));
  for (const Step &s : steps_) {
    body += s.op;
    putU32(body, std::uint32_t(s.path.size()));
    body += s.path;
    putU32(body, s.recno);
    if (s.op == 'U') putU32(body, std::uint32_t(s.bytes.size())), body += s.bytes;
  }
  std::string file = kMagic;
  putU64(file, body.size());
  file += body;
  putU64(file, fnv1a(body));

  std::random_device rd;
  std::string path = folder_ + ".unit-" + std::to_string(::getpid()) + "-" + std::to_string(rd()) + kSuffix;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
  if (fd < 0) throw TableError("Cannot write the journal " + path + ": " + std::strerror(errno));
  // The lock tells recover() in other processes that this unit's owner is alive.
  file_lock::tryLock(fd, 0, file_lock::Kind::Write);
  try {
    writeAll(fd, file.data(), file.size(), 0, path);
    if (::fsync(fd) != 0) throw TableError("Cannot write the journal " + path + ": " + std::strerror(errno));
    syncFolder(folder_);
  } catch (...) {
    ::close(fd);
    ::unlink(path.c_str());
    throw;
  }
  std::map<std::string, Table *> live;
  for (const Step &s : steps_) live[s.path] = s.table;
  std::map<std::string, std::unique_ptr<Table>> opened;
  try {
    apply(body, &opened, live, hook_);
  } catch (...) {
    ::close(fd); // the journal stays; the next recover() finishes the unit
    steps_.clear();
    throw;
  }
  ::unlink(path.c_str());
  ::close(fd);
  steps_.clear();
}

std::vector<std::string> UnitOfWork::recover(const std::string &folderIn) {
  std::string folder = withSlash(folderIn);
  std::vector<std::string> done;
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return done;
  std::vector<std::string> journals;
  while (dirent *e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.rfind(".unit-", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, kSuffix) == 0)
      journals.push_back(folder + name);
  }
  ::closedir(dir);
  for (const std::string &path : journals) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    if (!file_lock::tryLock(fd, 0, file_lock::Kind::Write)) { // its owner is still at work
      ::close(fd);
      continue;
    }
    struct stat st {};
    ::fstat(fd, &st);
    std::string file(std::size_t(st.st_size), '\0');
    bool complete = false;
    std::string body;
    try {
      if (!file.empty()) readAll(fd, file.data(), file.size(), 0, path);
      std::size_t m = sizeof kMagic - 1;
      if (file.size() >= m + 16 && file.compare(0, m, kMagic) == 0) {
        Reader r{file, m};
        std::uint64_t n = r.number(8);
        if (r.ok && m + 8 + n + 8 == file.size()) {
          body = file.substr(m + 8, std::size_t(n));
          Reader tail{file, std::size_t(m + 8 + n)};
          complete = tail.number(8) == fnv1a(body);
        }
      }
      if (complete) {
        std::map<std::string, std::unique_ptr<Table>> opened;
        if (apply(body, &opened, {}, {})) done.push_back(path + ": an interrupted change was completed");
      }
    } catch (const TableError &) {
      ::close(fd);
      throw;
    }
    // A journal that was never completed was never acted on: nothing to undo.
    ::unlink(path.c_str());
    ::close(fd);
  }
  return done;
}

} // namespace tables
