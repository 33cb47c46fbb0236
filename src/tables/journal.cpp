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
#include <unordered_map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tables {
namespace {

using detail::syncFolder;

// Version 4 holds the steps as the unit queued them, streamed to the file as it grows, with the
// length and checksum after them; each table is named once, a record's former bytes are kept beside
// its first change, and an update gives only the bytes it changes in the record where it can.
// Version 3 (the length first, every step naming its table, whole records) is still read. Versions
// 1 (whole paths) and 2 (no former bytes, so no way to tell a record changed since) are never replayed.
constexpr char kMagic[] = "XJOURNAL4\n";
constexpr char kMagic3[] = "XJOURNAL3\n";
constexpr std::size_t kMagicLength = sizeof kMagic - 1;
constexpr char kSuffix[] = ".jnl";
constexpr char kPartSuffix[] = ".part"; // a journal being written
constexpr off_t kLargest = off_t(UnitOfWork::largestJournal);

// A unit's journal is written to its file as it grows, a megabyte at a time, and kept in memory as
// well up to kSpill: no unit holds a larger journal whole.
constexpr std::size_t kSpill = std::size_t(16) << 20;
constexpr std::size_t kWriteAhead = std::size_t(1) << 20;
// How much of a journal is read at once, and how many bytes of changes are made together.
constexpr std::size_t kReadBlock = std::size_t(4) << 20;
constexpr std::size_t kApplyBatch = std::size_t(8) << 20;
constexpr std::uint32_t kLongestName = 4096;

// How a step gives its record's former bytes.
enum Before : char { kTouched = 0, kPlaceholder = 1, kBytes = 2 };
// How an update gives the record's new bytes: whole, or the runs of bytes that differ from the
// former ones.
enum Form : char { kWhole = 0, kPatch = 1 };

// Set while this process makes or finishes a unit: its own writes need no settling.
int quiet = 0;
struct Quiet {
  Quiet() { ++quiet; }
  ~Quiet() { --quiet; }
};

struct Fnv {
  std::uint64_t h = 1469598103934665603ULL;
  void add(const char *p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ULL;
  }
};
// The checksum of a version 4 journal: eight bytes at a time, however the bytes are split.
struct Sum {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL, word = 0, length = 0;
  void mix(std::uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 29;
  }
  void add(const char *p, std::size_t n) {
    if (length % 8) { // a word begun by the bytes before
      for (; n && length % 8; --n, ++p) word |= std::uint64_t(static_cast<unsigned char>(*p)) << (8 * (length++ % 8));
      if (length % 8) return;
      mix(word), word = 0;
    }
    for (; n >= 8; n -= 8, p += 8, length += 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      mix(w);
    }
    for (; n; --n, ++p) word |= std::uint64_t(static_cast<unsigned char>(*p)) << (8 * (length++ % 8));
  }
  std::uint64_t value() const {
    Sum s = *this;
    s.mix(s.word ^ (s.length << 3));
    return s.h;
  }
};

std::uint64_t fnv1a(std::string_view s) {
  Fnv f;
  f.add(s.data(), s.size());
  return f.h;
}

void putU16(std::string &out, std::uint32_t v) {
  out += char(v), out += char(v >> 8);
}
void putU32(std::string &out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}
void putU64(std::string &out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += char(v >> (8 * i));
}
std::uint64_t getLe(const char *p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// A file name of the folder itself: no folder part, not "." or "..", nothing a path could hide in.
bool plainName(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Why a journal cannot be used as it stands.
struct Malformed {
  std::string why;
};

// The bytes of a journal from `begin` to `end`, by file offset: those below `inFile` read from its
// file a block at a time, the rest from `tail` (what is still in memory).
class JournalIn {
public:
  JournalIn(int fd, std::uint64_t inFile, std::string_view tail, std::uint64_t begin, std::uint64_t end)
      : fd_(fd), inFile_(inFile), tail_(tail), start_(begin), end_(end) {}
  // Makes the next `n` bytes available at data(); false when fewer are left.
  bool need(std::size_t n) {
    if (view_.size() - at_ >= n) return true;
    const std::uint64_t from = offset();
    if (n > end_ - from) return false;
    if (from >= inFile_) { // the rest lies in memory: no copy
      view_ = tail_.substr(std::size_t(from - inFile_), std::size_t(end_ - from));
      buf_.clear();
    } else {
      const std::size_t want = std::size_t(std::min<std::uint64_t>(std::max(n, kReadBlock), end_ - from));
      std::string next(want, '\0');
      const std::size_t kept = view_.size() - at_;
      std::memcpy(next.data(), view_.data() + at_, kept);
      for (std::size_t got = kept; got < want;) {
        const std::uint64_t at = from + got;
        if (at < inFile_) {
          const std::size_t k = std::size_t(std::min<std::uint64_t>(want - got, inFile_ - at));
          readAll(fd_, next.data() + got, k, at, "the change journal");
          got += k;
        } else {
          const std::size_t k = want - got;
          std::memcpy(next.data() + got, tail_.data() + (at - inFile_), k);
          got += k;
        }
      }
      buf_.swap(next);
      view_ = buf_;
    }
    start_ = from;
    at_ = 0;
    return true;
  }
  const char *data() const { return view_.data() + at_; }
  // Whether what data() shows stays where it is until the end: read from memory, not a block.
  bool stable() const { return buf_.empty(); }
  void skip(std::size_t n) { at_ += n; }
  std::uint64_t offset() const { return start_ + at_; }
  bool atEnd() const { return offset() >= end_; }

private:
  int fd_;
  std::uint64_t inFile_;
  std::string_view tail_;
  std::uint64_t start_, end_;
  std::string buf_;
  std::string_view view_;
  std::size_t at_ = 0;
};

// One step as read: the views last until the next step is read.
struct StepView {
  char op;              // 'D' remove, 'R' recall, 'U' update
  std::uint32_t table;  // its number among the journal's tables
  std::uint32_t recno;
  char before;          // a Before
  std::string_view beforeBytes; // kBytes: the record as the unit first read it
  std::uint64_t beforeAt = 0;   // and where those bytes lie in the journal
  char form = kWhole;           // 'U': a Form
  std::string_view bytes;       // kWhole: the record's new bytes; kPatch: the runs
};

// The steps of a journal's body, one at a time; the names of its tables as they come.
class Steps {
public:
  Steps(JournalIn &in, int version) : in_(in), version_(version) {
    if (version_ == 3) {
      if (!in_.need(4)) throw Malformed{"its contents are malformed"};
      left_ = getLe(in_.data(), 4);
      in_.skip(4);
    }
  }
  const std::vector<std::string> &names() const { return names_; }

  bool next(StepView &s) {
    if (version_ == 3) {
      if (left_ == 0) {
        if (!in_.atEnd()) throw Malformed{"its contents are malformed"};
        return false;
      }
      --left_;
      return step3(s);
    }
    while (!in_.atEnd()) {
      need(1);
      if (in_.data()[0] != 'T') return step4(s);
      need(5);
      const std::uint32_t n = std::uint32_t(getLe(in_.data() + 1, 4));
      if (n > kLongestName) throw Malformed{"its contents are malformed"};
      need(5 + n);
      addName(std::string(in_.data() + 5, n));
      in_.skip(5 + n);
    }
    return false;
  }

private:
  void need(std::size_t n) {
    if (!in_.need(n)) throw Malformed{"its contents are malformed"};
  }
  void addName(std::string name) {
    if (!plainName(name)) throw Malformed{"it names a file outside its folder (" + name + ")"};
    names_.push_back(std::move(name));
  }
  void checkKinds(const StepView &s) {
    if (s.op != 'D' && s.op != 'R' && s.op != 'U') throw Malformed{"it holds an unknown kind of change"};
    if (s.before != kTouched && s.before != kPlaceholder && s.before != kBytes) throw Malformed{"its contents are malformed"};
  }
  // A length-prefixed run of bytes at `pos` of the step: its start, and `pos` past it.
  std::size_t text(std::size_t &pos, std::uint32_t &n) {
    need(pos + 4);
    n = std::uint32_t(getLe(in_.data() + pos, 4));
    if (n > (std::uint32_t(1) << 20)) throw Malformed{"its contents are malformed"};
    need(pos + 4 + n);
    const std::size_t at = pos + 4;
    pos = at + n;
    return at;
  }
  bool step4(StepView &s) {
    need(8);
    const char *p = in_.data();
    s.op = p[0];
    s.table = std::uint32_t(getLe(p + 1, 2));
    s.recno = std::uint32_t(getLe(p + 3, 4));
    s.before = p[7];
    checkKinds(s);
    if (s.table >= names_.size()) throw Malformed{"its contents are malformed"};
    std::size_t pos = 8, beforeAt = 0, bytesAt = 0;
    std::uint32_t beforeN = 0, bytesN = 0;
    if (s.before == kBytes) beforeAt = text(pos, beforeN);
    s.form = kWhole;
    if (s.op == 'U') {
      need(pos + 1);
      s.form = in_.data()[pos++];
      if (s.form == kWhole) {
        bytesAt = text(pos, bytesN);
      } else if (s.form == kPatch && s.before != kTouched) {
        bytesAt = pos;
        need(pos + 2);
        const std::uint32_t runs = std::uint32_t(getLe(in_.data() + pos, 2));
        pos += 2;
        for (std::uint32_t i = 0; i < runs; ++i) {
          need(pos + 4);
          pos += 4 + std::size_t(getLe(in_.data() + pos + 2, 2));
        }
        need(pos);
        bytesN = std::uint32_t(pos - bytesAt);
      } else {
        throw Malformed{"its contents are malformed"};
      }
    }
    finish(s, pos, beforeAt, beforeN, bytesAt, bytesN);
    return true;
  }
  bool step3(StepView &s) {
    need(1);
    s.op = in_.data()[0];
    std::size_t pos = 1;
    std::uint32_t n = 0;
    const std::size_t nameAt = text(pos, n);
    std::string name(in_.data() + nameAt, n);
    need(pos + 5);
    s.recno = std::uint32_t(getLe(in_.data() + pos, 4));
    s.before = in_.data()[pos + 4];
    pos += 5;
    std::size_t beforeAt = 0, bytesAt = 0;
    std::uint32_t beforeN = 0, bytesN = 0;
    if (s.before == kBytes) beforeAt = text(pos, beforeN);
    s.form = kWhole;
    if (s.op == 'U') bytesAt = text(pos, bytesN);
    checkKinds(s);
    auto known = std::find(names_.begin(), names_.end(), name);
    s.table = std::uint32_t(known - names_.begin());
    if (known == names_.end()) addName(std::move(name));
    finish(s, pos, beforeAt, beforeN, bytesAt, bytesN);
    return true;
  }
  void finish(StepView &s, std::size_t pos, std::size_t beforeAt, std::uint32_t beforeN, std::size_t bytesAt, std::uint32_t bytesN) {
    const char *p = in_.data();
    s.beforeBytes = s.before == kBytes ? std::string_view(p + beforeAt, beforeN) : std::string_view();
    s.beforeAt = in_.offset() + beforeAt;
    s.bytes = std::string_view(p + bytesAt, bytesN);
    in_.skip(pos);
  }

  JournalIn &in_;
  int version_;
  std::uint64_t left_ = 0;
  std::vector<std::string> names_;
};

// The runs of `after` that differ from `base` (the deletion mark left out), as an update's patch,
// into `out`; false when the whole record would be as short.
bool patchOf(std::string_view base, std::string_view after, std::string &out) {
  const std::size_t n = after.size();
  if (base.size() != n || n > 0xFFFF || n < 2) return false;
  out.resize(n + 6);
  char *o = out.data();
  std::size_t pos = 2, runs = 0;
  for (std::size_t i = 1; i < n;) {
    std::uint64_t x, y;
    while (i + 8 <= n && (std::memcpy(&x, base.data() + i, 8), std::memcpy(&y, after.data() + i, 8), x == y)) i += 8;
    while (i < n && after[i] == base[i]) ++i;
    if (i == n) break;
    // A run ends at five bytes alike: a shorter stretch costs less written through than a new run.
    std::size_t j = i + 1, same = 0;
    for (; j < n && same < 5; ++j) same = after[j] == base[j] ? same + 1 : 0;
    const std::size_t end = j - same, len = end - i;
    if (pos + 4 + len >= n + 4) return false;
    o[pos] = char(i), o[pos + 1] = char(i >> 8), o[pos + 2] = char(len), o[pos + 3] = char(len >> 8);
    std::memcpy(o + pos + 4, after.data() + i, len);
    pos += 4 + len;
    ++runs;
    i = j;
  }
  o[0] = char(runs), o[1] = char(runs >> 8);
  out.resize(pos);
  return true;
}

// The record's bytes after an update step: its whole bytes, or `base` with the step's runs.
void afterOf(const StepView &s, std::string_view base, std::string &out) {
  if (s.form == kWhole) return void(out.assign(s.bytes));
  out.assign(base);
  const char *p = s.bytes.data();
  const std::uint32_t runs = std::uint32_t(getLe(p, 2));
  std::size_t pos = 2;
  for (std::uint32_t i = 0; i < runs; ++i) {
    const std::size_t at = std::size_t(getLe(p + pos, 2)), n = std::size_t(getLe(p + pos + 2, 2));
    if (at < 1 || at + n > out.size()) throw Malformed{"its contents are malformed"};
    std::memcpy(out.data() + at, p + pos + 4, n);
    pos += 4 + n;
  }
}

// A table of a journal: the open through which its steps are made, and the blank of a place.
struct JournalTable {
  Table *table;
  std::string blank; // the blank record marked deleted
};
std::string placeOf(const Table &t) {
  std::string b = t.blank().bytes();
  b[0] = '*';
  return b;
}

// Says how far a long piece of work has come, at most every few milliseconds.
class Progress {
public:
  Progress(std::function<void(std::uint64_t, std::uint64_t)> f, std::uint64_t total,
           std::chrono::milliseconds every = std::chrono::milliseconds(4))
      : f_(std::move(f)), total_(total), every_(every) {}
  void operator()(std::uint64_t done) {
    if (!f_ || ++calls_ % 64 != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < every_) return;
    last_ = now;
    f_(std::min(done, total_), total_);
  }
  void end() {
    if (f_) f_(total_, total_);
  }

private:
  std::function<void(std::uint64_t, std::uint64_t)> f_;
  std::uint64_t total_, calls_ = 0;
  std::chrono::milliseconds every_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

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

// Makes the changes of a journal's steps through `tables` (by their number in it): each table's
// changes together, a batch at a time, or one at a time when `hook` is set, which is told the
// number made after each. A record number past a table's end is skipped: nothing is there to change
// any more. Throws TableError when a change cannot be made.
void applySteps(Steps &steps, JournalIn &in, const std::vector<JournalTable> &tables, const std::function<void(std::size_t)> &hook,
                Progress &progress, std::uint64_t progressBase) {
  StepView s;
  std::string after;
  auto check = [&](const Table &t, std::size_t n) {
    if (n != std::size_t(t.recordLength()))
      throw TableError("the record length of " + t.path() + " is not the one the change was made for");
  };
  if (hook) {
    for (std::size_t made = 0; steps.next(s);) {
      Table *t = tables.at(s.table).table;
      if (s.recno >= 1 && s.recno <= t->physicalCount()) {
        if (s.op == 'D') t->remove(s.recno);
        else if (s.op == 'R') t->recall(s.recno);
        else {
          afterOf(s, s.before == kBytes ? s.beforeBytes : std::string_view(tables[s.table].blank), after);
          check(*t, after.size());
          Record rec = t->read(s.recno);
          for (std::size_t f = 0; f < t->fields().size(); ++f) {
            const Field &fd = t->fields()[f];
            rec.set(int(f), std::string_view(after).substr(std::size_t(1 + fd.offset), std::size_t(fd.length)));
          }
          t->update(rec);
        }
      }
      hook(++made);
    }
    return;
  }
  struct Pending {
    std::uint32_t table;
    char op;
    std::uint32_t recno;
    std::size_t at, n;
    const char *bytes; // the record's bytes where they lie in memory already, else in `arena`
  };
  std::vector<Pending> pending;
  std::string arena;
  arena.reserve(kApplyBatch + (std::size_t(1) << 16));
  std::vector<Table::Change> changes;
  auto flush = [&] {
    for (std::uint32_t k = 0; k < tables.size(); ++k) {
      changes.clear();
      for (const Pending &p : pending)
        if (p.table == k) changes.push_back({p.op, p.recno, std::string_view(p.bytes ? p.bytes : arena.data() + p.at, p.n)});
      if (!changes.empty()) tables[k].table->applyChanges(changes);
    }
    if (arena.size() >= kApplyBatch / 2) // a large unit: its bytes start on their way to the disk
      for (const JournalTable &t : tables) t.table->sync(false);
    pending.clear();
    arena.clear();
  };
  while (steps.next(s)) {
    const Table &t = *tables.at(s.table).table;
    std::size_t at = arena.size(), n = 0;
    const char *bytes = nullptr;
    if (s.op == 'U' && s.form == kWhole && in.stable()) {
      check(t, s.bytes.size());
      bytes = s.bytes.data(), n = s.bytes.size();
    } else if (s.op == 'U') {
      afterOf(s, s.before == kBytes ? s.beforeBytes : std::string_view(tables[s.table].blank), after);
      check(t, after.size());
      arena += after;
      n = after.size();
    }
    pending.push_back({s.table, s.op, s.recno, at, n, bytes});
    if (arena.size() >= kApplyBatch || pending.size() >= kApplyBatch / 16) flush();
    progress(progressBase + in.offset());
  }
  flush();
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

// What a dead unit did to one record: where its former bytes lie, and a hash of each image the unit
// gave it (the former one first), of its fields and deletion mark. Hashes keep recovery's memory to
// a few words a record, however large the journal.
struct Chain {
  static constexpr std::uint64_t kPlace = ~std::uint64_t(0); // former bytes: a blank place
  std::uint64_t beforeAt = kPlace;
  std::uint64_t fields = 0; // the hash of the fields after the steps read so far
  char mark = ' ';
  std::vector<std::uint64_t> images;
};
std::uint64_t imageOf(std::uint64_t fields, char mark) {
  return fields ^ (0x9E3779B97F4A7C15ULL * (1 + std::uint64_t(static_cast<unsigned char>(mark))));
}
std::uint64_t imageOf(std::string_view record) { return imageOf(fnv1a(record.substr(1)), record[0]); }

// A journal whose checksum holds, with its version and where its steps lie.
struct Framed {
  int version = 0;
  std::uint64_t begin = 0, end = 0;
};

// Reads the journal's frame and checks its sum, a block at a time; else why not.
bool frame(int fd, std::uint64_t size, Framed &f, std::string &why) {
  char head[kMagicLength + 8] = {};
  const std::size_t got = std::size_t(std::min<std::uint64_t>(size, sizeof head));
  readAll(fd, head, got, 0, "the change journal");
  const std::string_view start(head, std::min(got, kMagicLength));
  std::uint64_t sumAt = 0;
  if (start == std::string_view(kMagic, kMagicLength) && size >= kMagicLength + 16) {
    char tail[16];
    readAll(fd, tail, sizeof tail, size - 16, "the change journal");
    const std::uint64_t n = getLe(tail, 8);
    f = {4, kMagicLength, kMagicLength + n};
    sumAt = size - 8;
    if (n > size || kMagicLength + n + 16 != size) return why = "it is cut short or overlong (" + std::to_string(size) + " bytes)", false;
  } else if (start == std::string_view(kMagic3, kMagicLength) && size >= kMagicLength + 16) {
    const std::uint64_t n = getLe(head + kMagicLength, 8);
    f = {3, kMagicLength + 8, kMagicLength + 8 + n};
    sumAt = kMagicLength + 8 + n;
    if (n > size || kMagicLength + 8 + n + 8 != size) return why = "it is cut short or overlong (" + std::to_string(size) + " bytes)", false;
  } else if (start.size() == kMagicLength && (start == std::string_view(kMagic, kMagicLength) || start == std::string_view(kMagic3, kMagicLength))) {
    return why = "it is cut short or overlong (" + std::to_string(size) + " bytes)", false;
  } else {
    why = start.substr(0, std::min<std::size_t>(start.size(), kMagicLength - 2)) == std::string_view(kMagic, kMagicLength - 2) &&
                  start.size() >= kMagicLength - 2
              ? "it was written by an older version of the program"
              : "it is not a change journal this program can read";
    return false;
  }
  Fnv sum3;
  Sum sum4;
  std::string block;
  for (std::uint64_t at = f.begin; at < f.end;) {
    const std::size_t n = std::size_t(std::min<std::uint64_t>(kReadBlock, f.end - at));
    block.resize(n);
    readAll(fd, block.data(), n, at, "the change journal");
    if (f.version == 3) sum3.add(block.data(), n);
    else sum4.add(block.data(), n);
    at += n;
  }
  char stored[8];
  readAll(fd, stored, 8, sumAt, "the change journal");
  if (getLe(stored, 8) != (f.version == 3 ? sum3.h : sum4.value())) return why = "its checksum does not match its contents", false;
  return true;
}

// Finishes a dead unit, or undoes it when a record it concerns holds bytes the unit never gave it
// (another writer changed it since). Returns the line for the user. Reads the journal a block at a
// time, three times over: its images, then its changes made, or its former bytes put back.
std::string settleUnit(const std::string &path, const std::string &folder, int fd, const Framed &f) {
  std::map<std::string, std::unique_ptr<Table>> opened;
  std::vector<JournalTable> tables;
  std::unordered_map<std::uint64_t, Chain> images;
  {
    JournalIn in(fd, f.end, {}, f.begin, f.end);
    Steps steps(in, f.version);
    StepView s;
    std::string after;
    while (steps.next(s)) {
      while (tables.size() < steps.names().size()) {
        const std::string &name = steps.names()[tables.size()];
        Table *t = openedHere(folder + name);
        if (!t) t = (opened[name] = openNamed(folder, name)).get();
        tables.push_back({t, placeOf(*t)});
      }
      const JournalTable &n = tables[s.table];
      auto [it, fresh] = images.try_emplace((std::uint64_t(s.table) << 32) | s.recno);
      Chain &c = it->second;
      std::string_view base = n.blank;
      if (fresh) {
        if (s.before == kTouched) throw TableError("a change to " + steps.names()[s.table] + " lacks the record's former bytes");
        if (s.before == kBytes) base = s.beforeBytes, c.beforeAt = s.beforeAt;
        if (base.size() != std::size_t(n.table->recordLength()))
          throw TableError("the record length of " + steps.names()[s.table] + " is not the one the change was made for");
        c.fields = fnv1a(base.substr(1));
        c.mark = base[0];
        c.images.push_back(imageOf(c.fields, c.mark));
      } else if (s.before == kBytes) {
        base = s.beforeBytes;
      }
      if (s.op == 'D') c.mark = '*';
      else if (s.op == 'R') c.mark = ' ';
      else {
        afterOf(s, base, after);
        if (after.size() != std::size_t(n.table->recordLength()))
          throw TableError("the record length of " + steps.names()[s.table] + " is not the one the change was made for");
        c.fields = fnv1a(std::string_view(after).substr(1));
      }
      c.images.push_back(imageOf(c.fields, c.mark));
    }
  }
  std::vector<Table *> ordered;
  for (const JournalTable &n : tables) ordered.push_back(n.table);
  std::sort(ordered.begin(), ordered.end(), [](Table *a, Table *b) { return a->path() < b->path(); });
  HeldHeaders held(ordered);
  for (Table *t : ordered) t->refresh();
  auto nameOf = [&](std::uint64_t key) { return detail::fileName(tables[key >> 32].table->path()); };
  // The record changed since, first by name and number, that tells why the unit is undone.
  std::string changed;
  std::pair<std::string, std::uint32_t> first;
  for (const auto &[key, c] : images) {
    const Table &t = *tables[key >> 32].table;
    const std::uint32_t recno = std::uint32_t(key);
    if (recno < 1 || recno > t.physicalCount()) continue; // nothing there to change any more
    if (std::find(c.images.begin(), c.images.end(), imageOf(t.view(recno).stored())) != c.images.end()) continue;
    std::pair<std::string, std::uint32_t> here{nameOf(key), recno};
    if (changed.empty() || here < first) first = here, changed = here.first + " record " + std::to_string(recno);
  }
  std::vector<Table *> used;
  for (const JournalTable &n : tables) used.push_back(n.table);
  // Once settled the tables are made durable and the journal goes, and its tables' marks with it
  // when no other journal is left.
  auto settled = [&] {
    for (Table *t : used) t->sync();
    ::unlink(path.c_str());
    if (!anyJournal(folder))
      for (Table *t : ordered) t->markUnitPending(false);
  };
  if (changed.empty()) {
    JournalIn in(fd, f.end, {}, f.begin, f.end);
    Steps steps(in, f.version);
    Progress none({}, 0);
    applySteps(steps, in, tables, {}, none, 0);
    settled();
    return path + ": an interrupted change was completed";
  }
  // Every record still in the unit's chain gets its former bytes back, deletion mark included.
  std::vector<std::vector<std::pair<std::uint32_t, std::string>>> back(tables.size());
  std::size_t undone = 0;
  for (const auto &[key, c] : images) {
    const Table &t = *tables[key >> 32].table;
    const std::uint32_t recno = std::uint32_t(key);
    if (recno < 1 || recno > t.physicalCount()) continue;
    const std::uint64_t now = imageOf(t.view(recno).stored());
    if (now == c.images.front() || std::find(c.images.begin(), c.images.end(), now) == c.images.end()) continue;
    std::string bytes = tables[key >> 32].blank;
    if (c.beforeAt != Chain::kPlace) readAll(fd, bytes.data(), bytes.size(), c.beforeAt, path);
    back[key >> 32].emplace_back(recno, std::move(bytes));
    ++undone;
  }
  for (std::size_t k = 0; k < tables.size(); ++k) {
    std::sort(back[k].begin(), back[k].end());
    std::vector<Table::Change> changes;
    for (const auto &[recno, bytes] : back[k]) {
      changes.push_back({'U', recno, bytes});
      changes.push_back({bytes[0] == '*' ? 'D' : 'R', recno, {}});
    }
    if (!changes.empty()) tables[k].table->applyChanges(changes);
  }
  settled();
  return path + ": an interrupted change was undone, since records it concerns were changed after it was begun (" +
         changed + "); " + (undone ? "the records it had changed are as they were before it" : "none of it had been made") +
         ", and the records changed since keep their new contents";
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

// The unit's journal as it is written. Its bytes go to the passing file a megabyte at a time as
// they come, their way to the disk begun at once, so that the disk works while the unit is still
// being built and the commit's sync finds little left to do; they stay in memory as well (for the
// commit to read back) up to kSpill, beyond which only the file holds them.
struct UnitOfWork::Journalled {
  std::string path;            // its name once whole
  std::string buffer = kMagic; // the bytes from `bufferAt` on
  std::uint64_t bufferAt = 0;
  std::uint64_t written = 0;         // the bytes in the file
  std::size_t summed = kMagicLength; // the bytes of `buffer` in `sum` already
  Sum sum;
  int fd = -1;
  bool named = false;

  // Reserved once: memory is taken only as the journal fills it.
  explicit Journalled(std::string p) : path(std::move(p)) { buffer.reserve(kSpill + kWriteAhead); }
  ~Journalled() {
    if (fd < 0) return;
    ::close(fd);
    if (!named) ::unlink((path + kPartSuffix).c_str()); // never begun: nothing to finish
  }
  std::uint64_t end() const { return bufferAt + buffer.size(); }
  void writeOut(const std::string &tail = {}) {
    if (fd < 0) fd = detail::openJournalPart(path);
    const std::size_t from = std::size_t(written - bufferAt);
    if (tail.empty()) {
      writeAll(fd, buffer.data() + from, buffer.size() - from, written, path + kPartSuffix);
    } else {
      buffer += tail; // one write for the last bytes and the frame's end
      writeAll(fd, buffer.data() + from, buffer.size() - from, written, path + kPartSuffix);
      buffer.resize(buffer.size() - tail.size());
    }
    ::sync_file_range(fd, off_t(written), off_t(end() - written), SYNC_FILE_RANGE_WRITE);
    written = end();
  }
  void grown() {
    if (end() - written < kWriteAhead) return;
    writeOut();
    if (buffer.size() < kSpill) return;
    sum.add(buffer.data() + summed, buffer.size() - summed);
    bufferAt = end();
    buffer.clear();
    summed = 0;
  }
  // The length and sum after the steps; then the journal made durable and named.
  void finish(const std::string &folder) {
    const std::uint64_t bodyEnd = end();
    sum.add(buffer.data() + summed, buffer.size() - summed);
    summed = buffer.size();
    std::string tail;
    putU64(tail, bodyEnd - kMagicLength);
    putU64(tail, sum.value());
    writeOut(tail);
    detail::nameJournal(folder, path, fd);
    named = true;
  }
  JournalIn steps() const { return JournalIn(fd, bufferAt, buffer, kMagicLength, end()); }
};

UnitOfWork::UnitOfWork(std::string folder) : folder_(withSlash(std::move(folder))) {}
UnitOfWork::~UnitOfWork() = default;

// The table's number in the unit's journal, naming it there when it is new to the unit; refuses a
// table of another folder: its journal could not name it.
std::size_t UnitOfWork::indexOf(Table &table) {
  for (std::size_t i = 0; i < tables_.size(); ++i)
    if (tables_[i].table == &table) return i;
  const std::string &path = table.path();
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat a {}, b {};
  if (!plainName(name) || name.size() > kLongestName || ::stat(dir.c_str(), &a) != 0 || ::stat(folder_.c_str(), &b) != 0 ||
      a.st_dev != b.st_dev || a.st_ino != b.st_ino)
    throw TableError("The table " + path + " is not in the folder " + folder_ + " of its change");
  if (tables_.size() > 0xFFFF) throw TableError("A change of " + folder_ + " names too many tables");
  if (!journal_) {
    std::random_device rd;
    journal_ = std::make_unique<Journalled>(folder_ + ".unit-" + std::to_string(::getpid()) + "-" + std::to_string(rd()) + kSuffix);
  }
  std::string &out = journal_->buffer;
  out += 'T';
  putU32(out, std::uint32_t(name.size()));
  out += name;
  tables_.push_back({&table, name, placeOf(table), {}});
  return tables_.size() - 1;
}

void UnitOfWork::queue(char op, Table &table, std::uint32_t recno, const std::string *bytes) {
  const std::size_t k = indexOf(table);
  if (recno < 1 || recno > table.physicalCount())
    throw TableError(table.path() + ": there is no record " + std::to_string(recno));
  Named &n = tables_[k];
  if (n.touched.size() <= recno) n.touched.resize(std::max<std::size_t>(recno, table.physicalCount()) + 1);
  // The record as the caller read it: the unit is refused when it is no longer so at commit.
  std::string_view before;
  if (!n.touched[recno]) before = table.view(recno).stored(), n.touched[recno] = true;
  const char kind = before.empty() ? kTouched : before == n.blank ? kPlaceholder : kBytes; // a place needs no blanks kept
  // A place is filled whole: little of a new record is blank.
  const bool patched = op == 'U' && kind == kBytes && patchOf(before, *bytes, patch_);
  std::size_t size = 8 + (kind == kBytes ? 4 + before.size() : 0);
  if (op == 'U') size += 1 + (patched ? patch_.size() : 4 + bytes->size());
  std::string &out = journal_->buffer;
  const std::size_t at = out.size();
  out.resize(at + size);
  char *p = out.data() + at;
  auto le = [&](std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) *p++ = char(v >> (8 * i));
  };
  auto put = [&](std::string_view v) { std::memcpy(p, v.data(), v.size()), p += v.size(); };
  *p++ = op;
  le(k, 2);
  le(recno, 4);
  *p++ = kind;
  if (kind == kBytes) le(before.size(), 4), put(before);
  if (op == 'U') {
    *p++ = patched ? kPatch : kWhole;
    if (patched) put(patch_);
    else le(bytes->size(), 4), put(*bytes);
  }
  ++steps_;
  journal_->grown();
}

void UnitOfWork::remove(Table &table, std::uint32_t recno) { queue('D', table, recno, nullptr); }
void UnitOfWork::recall(Table &table, std::uint32_t recno) { queue('R', table, recno, nullptr); }

void UnitOfWork::update(Table &table, const Record &record) {
  if (!record.memosPending()) return queue('U', table, record.recno(), &record.bytes());
  Record r = record;
  table.storeMemos(r);
  queue('U', table, r.recno(), &r.bytes());
}

void UnitOfWork::commit() {
  if (steps_ == 0) return;
  // Whatever happens, the unit is spent: a journal not yet named goes with it.
  struct Spent {
    UnitOfWork &u;
    ~Spent() {
      u.journal_.reset();
      u.tables_.clear();
      u.steps_ = 0;
    }
  } spent{*this};
  for (const Named &n : tables_) n.table->requireWritable(); // a refusal changes nothing, not even a journal
  Quiet q;
  std::vector<Table *> tables;
  std::vector<JournalTable> named;
  for (const Named &n : tables_) tables.push_back(n.table), named.push_back({n.table, n.blank});
  // By name: two desktops take them in one order.
  std::sort(tables.begin(), tables.end(), [](Table *a, Table *b) { return a->path() < b->path(); });
  HeldHeaders held(tables);
  // What dead desktops left is finished or undone first, and nothing this unit read may have
  // changed since: it would be written over with what the caller built from the old bytes.
  recover(folder_);
  for (Table *t : tables) t->refresh();
  Journalled &j = *journal_;
  const std::uint64_t body = j.end() - kMagicLength;
  Progress progress(progress_, 2 * body, progressEvery_);
  {
    JournalIn in = j.steps();
    Steps steps(in, 4);
    StepView s;
    while (steps.next(s)) {
      progress(in.offset() - kMagicLength);
      if (s.before == kTouched) continue;
      const Table &t = *named[s.table].table;
      const std::string_view was = s.before == kBytes ? s.beforeBytes : std::string_view(named[s.table].blank);
      if (s.recno > t.physicalCount() || t.view(s.recno).stored() != was)
        throw TableError(t.path() + ": record " + std::to_string(s.recno) + " was changed by another user meanwhile; nothing was changed");
    }
  }

  // Marked before the journal exists, so that no write between can miss it (a mark without a
  // journal is cleared by the next writer that finds it).
  for (Table *t : tables) t->markUnitPending(true);
  // A writer killed before the journal has its name changed nothing.
  j.finish(folder_);
  held.release();
  {
    // Should a change fail, the journal stays (its file closed with the unit); the next recover()
    // finishes the unit.
    JournalIn in = j.steps();
    Steps steps(in, 4);
    applySteps(steps, in, named, hook_, progress, body - kMagicLength);
    // The tables durable before the journal goes: a loss of power in between replays it.
    for (Table *t : tables) t->sync();
  }
  ::unlink(j.path.c_str());
  progress.end();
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
    std::string why, line;
    Framed framed;
    bool whole = false;
    try {
      whole = frame(fd, std::uint64_t(st.st_size), framed, why);
    } catch (const TableError &e) {
      why = e.what();
    }
    if (!whole) {
      // A journal has its name only once whole, so its unit may have begun before it was damaged.
      done.push_back(setAsideLine(path, why, true));
      ::close(fd);
      continue;
    }
    try {
      line = settleUnit(path, folder, fd, framed);
    } catch (const LockRefused &) {
      ::close(fd); // a pack or another exclusive user holds the folder: the journal waits for it
      throw;
    } catch (const Malformed &e) {
      done.push_back(setAsideLine(path, e.why, true));
      ::close(fd);
      continue;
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
