#include "tables/table.h"

#include "tables/file_lock.h"
#include "tables/memo_file.h"
#include "tables/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tables {

struct Table::Tag {
  TagDef def;
  struct Piece {
    KeyPart::Kind kind;
    int field;
    int width;
  };
  std::vector<Piece> pieces;
  int width = 0;
  std::string keys;                  // the key of record n at (n - 1) * width, deleted ones included
  std::vector<std::uint32_t> order;  // record numbers of the visible records, by key then record number
  std::uint64_t version = 0;

  const char *keyAt(std::uint32_t recno) const { return keys.data() + std::size_t(recno - 1) * width; }
  bool less(std::uint32_t a, std::uint32_t b) const {
    int c = std::memcmp(keyAt(a), keyAt(b), width);
    return c < 0 || (c == 0 && a < b);
  }
  // Position of the first entry whose key is not less than `text` over its length.
  std::size_t lowerBound(std::string_view text) const {
    std::size_t n = std::min<std::size_t>(text.size(), std::size_t(width));
    auto it = std::lower_bound(order.begin(), order.end(), text, [&](std::uint32_t r, std::string_view t) {
      return std::memcmp(keyAt(r), t.data(), n) < 0;
    });
    if (text.size() > std::size_t(width)) {
      // A text longer than the key sorts after every key it begins with.
      while (it != order.end() && std::memcmp(keyAt(*it), text.data(), width) == 0) ++it;
    }
    return std::size_t(it - order.begin());
  }
  std::size_t positionOf(std::uint32_t recno) const {
    auto it = std::lower_bound(order.begin(), order.end(), recno, [&](std::uint32_t r, std::uint32_t x) { return less(r, x); });
    return std::size_t(it - order.begin());
  }
};

namespace {

constexpr std::uint64_t kMaxFile = 0x7FFFFFFE; // the byte where the header lock sits

std::uint32_t le32(const char *p) {
  auto u = reinterpret_cast<const unsigned char *>(p);
  return std::uint32_t(u[0]) | (std::uint32_t(u[1]) << 8) | (std::uint32_t(u[2]) << 16) | (std::uint32_t(u[3]) << 24);
}
std::uint16_t le16(const char *p) {
  auto u = reinterpret_cast<const unsigned char *>(p);
  return std::uint16_t(u[0] | (u[1] << 8));
}
void putLe32(char *p, std::uint32_t v) {
  p[0] = char(v), p[1] = char(v >> 8), p[2] = char(v >> 16), p[3] = char(v >> 24);
}
void putLe16(char *p, std::uint16_t v) { p[0] = char(v), p[1] = char(v >> 8); }
std::int64_t le64(const char *p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return std::int64_t(v);
}
void putLe64(char *p, std::int64_t v) {
  auto u = std::uint64_t(v);
  for (int i = 0; i < 8; ++i) p[i] = char(u >> (8 * i));
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (text::upper(a[i]) != text::upper(b[i])) return false;
  return true;
}

bool isMemoType(char type, Format format, int length) {
  if (type == 'M' || type == 'G' || type == 'P') return true;
  // dBase and FoxPro 2 binary fields are memo pointers; Visual FoxPro's B is a double.
  return type == 'B' && !(format == Format::VisualFoxPro || format == Format::VisualFoxProAutoInc) && length == 10;
}

bool isVisualFoxPro(Format f) { return f == Format::VisualFoxPro || f == Format::VisualFoxProAutoInc; }

int daysInMonth(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return d[m - 1];
}

long julianDay(int y, int m, int d) {
  long a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

Date fromJulian(long jd) {
  long a = jd + 32044, b = (4 * a + 3) / 146097, c = a - 146097 * b / 4;
  long d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
  Date r;
  r.day = int(e - (153 * m + 2) / 5 + 1);
  r.month = int(m + 3 - 12 * (m / 10));
  r.year = int(100 * b + d - 4800 + m / 10);
  return r;
}

Date today() {
  std::time_t t = std::time(nullptr);
  std::tm tm {};
  ::localtime_r(&t, &tm);
  return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string memoPathFor(const std::string &path, MemoFile::Kind kind, bool mustExist) {
  std::string stem = path;
  auto dot = stem.find_last_of('.');
  auto slash = stem.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
  const char *lower = kind == MemoFile::Kind::Fpt ? ".fpt" : ".dbt";
  const char *upper = kind == MemoFile::Kind::Fpt ? ".FPT" : ".DBT";
  bool upperExt = dot != std::string::npos && path.size() > dot + 1 && std::isupper(static_cast<unsigned char>(path[dot + 1]));
  std::string first = stem + (upperExt ? upper : lower), second = stem + (upperExt ? lower : upper);
  if (!mustExist || ::access(first.c_str(), F_OK) == 0) return first;
  if (::access(second.c_str(), F_OK) == 0) return second;
  return first;
}

std::string fileName(const std::string &path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void fsyncPath(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::string folderOf(const std::string &path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

bool fileExists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }

std::string readFile(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw TableError("Cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  ::fstat(fd, &st);
  std::string data(std::size_t(st.st_size), '\0');
  try {
    if (!data.empty()) readAll(fd, data.data(), data.size(), 0, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return data;
}

// Copies `from` over `to` in place (keeping its inode and the locks on it), then makes it durable.
void overwriteInPlace(const std::string &from, int toFd, const std::string &to) {
  std::string data = readFile(from);
  writeAll(toFd, data.data(), data.size(), 0, to);
  if (::ftruncate(toFd, off_t(data.size())) != 0) throw TableError("Cannot write " + to + ": " + std::strerror(errno));
  ::fsync(toFd);
}

// Holds the header lock for the length of one write, unless the caller already holds it. The lock
// is only ever held for the few system calls of a write, so a short wait for it is not a user wait.
class BriefHeaderLock {
public:
  explicit BriefHeaderLock(Table &t) : t_(t) {
    if (t_.headerLocked()) return;
    for (int attempt = 0; attempt < 400; ++attempt) {
      if (t_.tryLockHeader()) {
        taken_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throw LockRefused(t_.path() + " is locked by another user");
  }
  ~BriefHeaderLock() {
    if (taken_) t_.unlockHeader();
  }

private:
  Table &t_;
  bool taken_ = false;
};

std::mt19937 &stampSource() {
  static std::mt19937 gen{std::random_device{}() ^ std::uint32_t(::getpid())};
  return gen;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Dates

std::string Date::ymd() const {
  if (blank()) return "        ";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year % 10000, month % 100, day % 100);
  return buf;
}

std::string Date::mdy() const {
  if (blank()) return "  /  /    ";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", month % 100, day % 100, year % 10000);
  return buf;
}

// ---------------------------------------------------------------------------------------------
// Reading fields

std::string_view RecordView::raw(std::string_view name) const { return raw(table_->fieldIndex(name)); }

std::string RecordView::str(int field) const { return std::string(raw(field)); }
std::string RecordView::str(std::string_view name) const { return str(table_->fieldIndex(name)); }
std::string_view RecordView::trimmed(std::string_view name) const { return trimmed(table_->fieldIndex(name)); }

Decimal RecordView::num(int field) const {
  const Field &f = table_->fields_.at(std::size_t(field));
  std::string_view r = raw(field);
  switch (f.type) {
  case 'I': return Decimal(std::int32_t(le32(r.data())));
  case 'Y': return Decimal::fromParts(le64(r.data()), 4);
  case 'B':
    if (r.size() == 8) {
      double v;
      std::memcpy(&v, r.data(), 8);
      if (!std::isfinite(v)) break;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*f", std::clamp(f.decimals, 0, 15), v);
      if (auto d = Decimal::parse(buf)) return *d;
    }
    break;
  case 'N':
  case 'F':
    if (auto d = Decimal::parse(r)) return *d;
    break;
  default:
    throw TableError(table_->name() + ": field " + f.name + " is not a number field");
  }
  throw TableError(table_->name() + ", record " + std::to_string(recno_) + ", field " + f.name + ": \"" +
                   std::string(text::trim(r)) + "\" is not a number");
}
Decimal RecordView::num(std::string_view name) const { return num(table_->fieldIndex(name)); }
std::int64_t RecordView::integerSlow(int field) const { return num(field).wholePart(); }
std::int64_t RecordView::integer(std::string_view name) const { return integer(table_->fieldIndex(name)); }

double RecordView::real(int field) const {
  const Field &f = table_->fields_.at(std::size_t(field));
  std::string_view r = raw(field);
  if (f.type == 'B' && r.size() == 8) {
    double v;
    std::memcpy(&v, r.data(), 8);
    return v;
  }
  Decimal d = num(field);
  return double(d.mantissa()) / std::pow(10.0, d.scale());
}

bool RecordView::logical(std::string_view name) const { return logical(table_->fieldIndex(name)); }

Date RecordView::date(int field) const {
  const Field &f = table_->fields_.at(std::size_t(field));
  if (f.type == 'T') return dateTime(field).date;
  std::string_view r = raw(field);
  if (text::trim(r).empty() || r == "00000000") return {};
  auto bad = [&] {
    return TableError(table_->name() + ", record " + std::to_string(recno_) + ", field " + f.name + ": \"" +
                      std::string(r) + "\" is not a date");
  };
  if (r.size() != 8) throw bad();
  int v[3] = {0, 0, 0}, widths[3] = {4, 2, 2}, at = 0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < widths[i]; ++k, ++at) {
      char c = r[std::size_t(at)];
      if (c < '0' || c > '9') throw bad();
      v[i] = v[i] * 10 + (c - '0');
    }
  if (v[0] < 1 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > daysInMonth(v[0], v[1])) throw bad();
  return Date{v[0], v[1], v[2]};
}
Date RecordView::date(std::string_view name) const { return date(table_->fieldIndex(name)); }

DateTime RecordView::dateTime(int field) const {
  const Field &f = table_->fields_.at(std::size_t(field));
  if (f.type != 'T') return DateTime{date(field), 0};
  std::string_view r = raw(field);
  std::uint32_t jd = le32(r.data()), ms = le32(r.data() + 4);
  if (jd == 0) return {};
  if (jd > 5373484 || ms >= 86400000u) // past 9999-12-31, or more than a day of milliseconds
    throw TableError(table_->name() + ", record " + std::to_string(recno_) + ", field " + f.name +
                     ": the date and time are impossible");
  return DateTime{fromJulian(long(jd)), int(ms)};
}

std::string RecordView::memo(int field) const {
  const Field &f = table_->fields_.at(std::size_t(field));
  if (!isMemoType(f.type, table_->format_, f.length))
    throw TableError(table_->name() + ": field " + f.name + " is not a memo field");
  std::string_view r = raw(field);
  std::uint32_t block = 0;
  if (f.length == 4) {
    block = le32(r.data());
  } else {
    std::string_view t = text::trim(r);
    if (t.empty()) return {};
    std::uint64_t number = 0; // held wide, so that ten digits cannot wrap round to a small block
    for (char c : t) {
      if (c < '0' || c > '9')
        throw TableError(table_->name() + ", record " + std::to_string(recno_) + ", field " + f.name +
                         ": the memo pointer \"" + std::string(t) + "\" is not a number");
      number = std::min<std::uint64_t>(number * 10 + std::uint64_t(c - '0'), 0xFFFFFFFF);
    }
    block = std::uint32_t(number);
  }
  if (block == 0) return {};
  if (!table_->memo_) throw TableError(table_->name() + ": the memo file is missing");
  return table_->memo_->read(block, table_->name() + ", record " + std::to_string(recno_) + ", field " + f.name);
}
std::string RecordView::memo(std::string_view name) const { return memo(table_->fieldIndex(name)); }

// ---------------------------------------------------------------------------------------------
// Changing fields

Record::Record(const Record &o) : RecordView(o), buffer_(o.buffer_), memos_(o.memos_) { bytes_ = buffer_.data(); }
Record &Record::operator=(const Record &o) {
  if (this != &o) {
    RecordView::operator=(o);
    buffer_ = o.buffer_;
    memos_ = o.memos_;
    bytes_ = buffer_.data();
  }
  return *this;
}
Record::Record(Record &&o) noexcept : RecordView(o), buffer_(std::move(o.buffer_)), memos_(std::move(o.memos_)) {
  bytes_ = buffer_.data();
}
Record &Record::operator=(Record &&o) noexcept {
  RecordView::operator=(o);
  buffer_ = std::move(o.buffer_);
  memos_ = std::move(o.memos_);
  bytes_ = buffer_.data();
  return *this;
}

void Record::set(int field, std::string_view value) {
  const Field &f = table_->fields_.at(std::size_t(field));
  std::string padded = text::pad(value, std::size_t(f.length));
  std::memcpy(buffer_.data() + 1 + f.offset, padded.data(), padded.size());
}
void Record::set(std::string_view name, std::string_view value) { set(table_->fieldIndex(name), value); }

void Record::setNum(int field, const Decimal &value) {
  const Field &f = table_->fields_.at(std::size_t(field));
  char *p = buffer_.data() + 1 + f.offset;
  auto tooWide = [&] {
    return TableError(table_->name() + ": the value " + value.toString() + " does not fit field " + f.name);
  };
  switch (f.type) {
  case 'N':
  case 'F': {
    std::string s;
    try {
      s = value.toString(f.decimals);
    } catch (const std::exception &) { // more places than a decimal holds, or past its range
      throw tooWide();
    }
    if (s.size() > std::size_t(f.length)) {
      // A value below 1 may drop its leading zero, as xBase writes ".50" in a narrow field.
      if (s.rfind("0.", 0) == 0) s.erase(0, 1);
      else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
      if (s.size() > std::size_t(f.length)) throw tooWide();
    }
    std::string r = std::string(std::size_t(f.length) - s.size(), ' ') + s;
    std::memcpy(p, r.data(), r.size());
    return;
  }
  case 'I': {
    Decimal w = value.round(0);
    if (w.mantissa() > INT32_MAX || w.mantissa() < INT32_MIN) throw tooWide();
    putLe32(p, std::uint32_t(std::int32_t(w.mantissa())));
    return;
  }
  case 'Y': {
    std::int64_t units;
    try {
      units = value.rescale(4).mantissa();
    } catch (const std::exception &) {
      throw tooWide();
    }
    putLe64(p, units);
    return;
  }
  case 'B': {
    if (f.length != 8) break; // a dBase memo pointer or a damaged width, not a double
    double v = double(value.mantissa()) / std::pow(10.0, value.scale());
    std::memcpy(p, &v, 8);
    return;
  }
  default: break;
  }
  throw TableError(table_->name() + ": field " + f.name + " is not a number field");
}
void Record::setNum(std::string_view name, const Decimal &value) { setNum(table_->fieldIndex(name), value); }

void Record::setLogical(int field, bool value) {
  const Field &f = table_->fields_.at(std::size_t(field));
  buffer_[std::size_t(1 + f.offset)] = value ? 'T' : 'F';
}
void Record::setLogical(std::string_view name, bool value) { setLogical(table_->fieldIndex(name), value); }

void Record::setDate(int field, const Date &value) {
  const Field &f = table_->fields_.at(std::size_t(field));
  if (f.type != 'D' && f.type != 'T') throw TableError(table_->name() + ": field " + f.name + " is not a date field");
  char *p = buffer_.data() + 1 + f.offset;
  if (f.type == 'T') {
    putLe32(p, value.blank() ? 0 : std::uint32_t(julianDay(value.year, value.month, value.day)));
    putLe32(p + 4, 0);
    return;
  }
  if (!value.blank() && (value.year < 1 || value.year > 9999 || value.month < 1 || value.month > 12 ||
                         value.day < 1 || value.day > daysInMonth(value.year, value.month)))
    throw TableError(table_->name() + ": field " + f.name + ": " + value.ymd() + " is not a date");
  std::memcpy(p, value.ymd().data(), 8);
}
void Record::setDate(std::string_view name, const Date &value) { setDate(table_->fieldIndex(name), value); }

void Record::setMemo(int field, std::string value) {
  const Field &f = table_->fields_.at(std::size_t(field));
  if (!isMemoType(f.type, table_->format_, f.length))
    throw TableError(table_->name() + ": field " + f.name + " is not a memo field");
  memos_[field] = std::move(value);
}
void Record::setMemo(std::string_view name, std::string value) { setMemo(table_->fieldIndex(name), std::move(value)); }

// ---------------------------------------------------------------------------------------------
// Opening and the header

Table::~Table() {
  if (fd_ >= 0) ::close(fd_); // closing the descriptor gives up every lock taken through it
}

std::string Table::name() const {
  std::string n = fileName(path_);
  auto dot = n.find_last_of('.');
  return dot == std::string::npos ? n : n.substr(0, dot);
}

int Table::findField(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (iequals(fields_[i].name, name)) return int(i);
  return -1;
}

int Table::fieldIndex(std::string_view name) const {
  int i = findField(name);
  if (i < 0) throw TableError(fileName(path_) + " has no field " + std::string(name));
  return i;
}

std::unique_ptr<Table> Table::open(const std::string &path, OpenMode mode) {
  std::unique_ptr<Table> t(new Table);
  t->path_ = path;
  t->mode_ = mode;
  t->fd_ = ::open(path.c_str(), (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (t->fd_ < 0) throw TableError("Cannot open " + path + ": " + std::strerror(errno));
  bool exclusive = mode == OpenMode::Exclusive;
  if (!file_lock::tryLock(t->fd_, file_lock::kOpenMode, exclusive ? file_lock::Kind::Write : file_lock::Kind::Read))
    throw LockRefused(fileName(path) + (exclusive ? " is in use by another user" : " is in exclusive use by another user"));

  // A pack that was committed but not yet copied into place is finished before anything is read.
  if (fileExists(path + ".pak")) {
    if (!exclusive && !file_lock::tryLock(t->fd_, file_lock::kOpenMode, file_lock::Kind::Write))
      throw LockRefused(fileName(path) + ": an interrupted pack must be finished while no one else has the table open");
    std::string memoNew = path + ".memo.new";
    if (fileExists(memoNew)) {
      std::string memoPath = memoPathFor(path, MemoFile::Kind::Fpt, true);
      int mfd = ::open(memoPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
      if (mfd < 0) throw TableError("Cannot open " + memoPath + ": " + std::strerror(errno));
      try {
        overwriteInPlace(memoNew, mfd, memoPath);
      } catch (...) {
        ::close(mfd);
        throw;
      }
      ::close(mfd);
    }
    overwriteInPlace(path + ".new", t->fd_, path);
    ::unlink((path + ".pak").c_str());
    ::unlink((path + ".new").c_str());
    ::unlink(memoNew.c_str());
    t->warnings_.push_back(fileName(path) + ": an interrupted pack was completed");
    if (!exclusive) file_lock::tryLock(t->fd_, file_lock::kOpenMode, file_lock::Kind::Read);
  } else if (mode != OpenMode::ReadOnly && fileExists(path + ".new")) {
    ::unlink((path + ".new").c_str()); // a pack that never committed; the table itself is untouched
    ::unlink((path + ".memo.new").c_str());
  }

  t->readHeader(true);
  return t;
}

void Table::readHeader(bool initial) {
  const std::string file = fileName(path_);
  auto damaged = [&](const std::string &why) { return TableError(file + " is damaged: " + why); };
  auto currentSize = [&] {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw TableError("Cannot read " + path_ + ": " + std::strerror(errno));
    return std::uint64_t(st.st_size);
  };
  // The header is read first and the records it counts after it: another process appends the record
  // before it raises the count, so every record counted is already in the file.
  std::uint64_t fileSize = currentSize();
  if (fileSize < 32) throw damaged(fileSize == 0 ? "the file is empty" : "the header is incomplete");
  char h[32];
  readAll(fd_, h, sizeof h, 0, path_);
  auto version = static_cast<std::uint8_t>(h[0]);
  switch (version) {
  case 0x03: case 0x83: case 0xF5: case 0x30: case 0x31: break;
  default: {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", version);
    throw TableError(file + " is not a table this program can read (format byte " + buf + ")");
  }
  }
  Format format = Format(version);
  std::uint32_t count = le32(h + 4);
  int headerLength = le16(h + 8), recordLength = le16(h + 10);
  fileSize = currentSize();
  if (headerLength < 33 || std::uint64_t(headerLength) > fileSize) throw damaged("the header length is wrong");
  if (fileSize > kMaxFile) throw damaged("it is larger than 2 GB");

  std::string image(std::size_t(headerLength), '\0');
  readAll(fd_, image.data(), image.size(), 0, path_);
  std::memcpy(image.data(), h, sizeof h); // the header as first read, with its count
  if (initial) {
    format_ = format;
    tableFlags_ = std::uint8_t(h[28]);
    codePage_ = std::uint8_t(h[29]);
    std::vector<Field> fields;
    const char *d = image.data();
    int offset = 0, at = 32;
    bool terminated = false;
    while (at < headerLength) {
      if (d[at] == 0x0D) {
        terminated = true;
        break;
      }
      if (at + 32 > headerLength) break;
      Field f;
      std::size_t n = 0;
      while (n < 11 && d[at + int(n)] != '\0') ++n;
      f.name.assign(d + at, n);
      f.type = d[at + 11];
      f.length = static_cast<std::uint8_t>(d[at + 16]);
      f.decimals = static_cast<std::uint8_t>(d[at + 17]);
      f.flags = std::uint8_t(d[at + 18]);
      f.offset = offset;
      if (f.type == 'C' && !isVisualFoxPro(format) && f.decimals > 0 && version != 0x83) {
        // FoxPro and Clipper keep the high byte of a long text field's width in the decimals byte.
        f.length += 256 * f.decimals;
        f.decimals = 0;
      }
      static const std::string known = "CNFDLMIYTBGP0";
      if (f.type == 0 || known.find(f.type) == std::string::npos) {
        std::string shown = std::isprint(static_cast<unsigned char>(f.type)) ? std::string(1, f.type) : "?";
        throw TableError(file + ": field " + f.name + " has type " + shown + ", which this program cannot read");
      }
      int fixed = f.type == 'D' ? 8 : f.type == 'L' ? 1 : (f.type == 'I' ? 4 : (f.type == 'Y' || f.type == 'T') ? 8 : 0);
      if ((fixed && f.length != fixed) || f.length == 0 || (f.type == 'B' && isVisualFoxPro(format) && f.length != 8) ||
          ((f.type == 'M' || f.type == 'G') && f.length != 4 && f.length != 10))
        throw damaged("field " + f.name + " has an impossible width (" + std::to_string(f.length) + ")");
      offset += f.length;
      fields.push_back(f);
      at += 32;
    }
    if (!terminated) throw damaged("the field list has no terminator");
    if (fields.empty()) throw damaged("it has no fields");
    if (recordLength < offset + 1) throw damaged("the record length is shorter than its fields");
    fields_ = std::move(fields);
    headerLength_ = headerLength;
    recordLength_ = recordLength;

    bool needsMemo = std::any_of(fields_.begin(), fields_.end(),
                                 [&](const Field &f) { return isMemoType(f.type, format_, f.length); });
    if (needsMemo) {
      auto kind = (format_ == Format::DBase3Memo) ? MemoFile::Kind::Dbt : MemoFile::Kind::Fpt;
      std::string memoPath = memoPathFor(path_, kind, true);
      if (!fileExists(memoPath)) throw TableError(file + ": its memo file " + fileName(memoPath) + " is missing");
      memo_ = MemoFile::open(memoPath, kind, mode_ != OpenMode::ReadOnly);
    }
  } else if (headerLength != headerLength_ || recordLength != recordLength_) {
    throw damaged("its structure changed while it was open");
  }

  auto wholeRecords = [&](std::uint64_t size) { return (size - std::uint64_t(headerLength)) / std::uint64_t(recordLength); };
  if (std::uint64_t(count) > wholeRecords(fileSize))
    throw damaged("the header counts " + std::to_string(count) + " records but the file holds " +
                  std::to_string(wholeRecords(fileSize)));
  const std::size_t recordsBytes = std::size_t(count) * std::size_t(recordLength);
  if (!headerOnly_) {
    image.resize(std::size_t(headerLength) + recordsBytes);
    if (recordsBytes) readAll(fd_, image.data() + headerLength, recordsBytes, std::uint64_t(headerLength), path_);
  }

  if (initial && wholeRecords(fileSize) > count && mode_ != OpenMode::ReadOnly && tryLockHeader()) {
    // More whole records than the header counts, and nobody appending: an append that was killed
    // after writing its record. Adopt the records when they look like records.
    try {
      char c[4];
      readAll(fd_, c, 4, 4, path_);
      std::uint32_t now = le32(c);
      std::uint64_t size = currentSize();
      std::uint64_t whole = wholeRecords(size);
      std::string extra;
      if (whole > now) {
        extra.resize(std::size_t((whole - now) * recordLength));
        readAll(fd_, extra.data(), extra.size(), std::uint64_t(headerLength) + std::uint64_t(now) * recordLength, path_);
      }
      bool plausible = whole > now;
      for (std::size_t r = 0; plausible && r < extra.size(); r += std::size_t(recordLength))
        plausible = extra[r] == ' ' || extra[r] == '*';
      if (plausible) {
        std::uint64_t end = std::uint64_t(headerLength) + whole * recordLength;
        char eof = 0x1A;
        writeAll(fd_, &eof, 1, end, path_);
        if (::ftruncate(fd_, off_t(end + 1)) != 0) throw TableError("Cannot write " + path_ + ": " + std::strerror(errno));
        putLe32(c, std::uint32_t(whole));
        writeAll(fd_, c, 4, 4, path_);
        // Re-read what is now counted, from the start, under the lock.
        image.resize(std::size_t(headerLength));
        readAll(fd_, image.data(), image.size(), 0, path_);
        image.resize(std::size_t(headerLength) + std::size_t(whole) * recordLength);
        readAll(fd_, image.data() + headerLength, std::size_t(whole) * recordLength, std::uint64_t(headerLength), path_);
        warnings_.push_back(file + ": the record count was repaired from " + std::to_string(now) + " to " +
                            std::to_string(whole) + " after an interrupted append");
        count = std::uint32_t(whole);
      }
    } catch (...) {
      unlockHeader();
      throw;
    }
    unlockHeader();
  }
  const char *hh = image.data();
  count_ = count;
  change_ = le32(hh + 16);
  int yy = static_cast<std::uint8_t>(hh[1]);
  lastUpdate_ = Date{yy + 1900, static_cast<std::uint8_t>(hh[2]), static_cast<std::uint8_t>(hh[3])};
  memory_ = std::move(image);
  deletedCount_ = 0;
  if (headerOnly_) return;
  for (std::uint32_t r = 1; r <= count_; ++r)
    if (recordBytes(r)[0] == '*') ++deletedCount_;
  rebuildTags();
}

std::unique_ptr<Table> Table::create(const std::string &path, const std::vector<FieldDef> &defs, OpenMode mode,
                                     std::uint8_t codePage) {
  if (defs.empty()) throw TableError("Cannot create " + path + ": a table needs at least one field");
  bool hasMemo = false;
  std::string header(32, '\0');
  int recordLength = 1;
  std::vector<std::string> seen;
  for (const FieldDef &d : defs) {
    std::string name = text::upper(d.name);
    if (name.empty() || name.size() > 10) throw TableError("Cannot create " + path + ": bad field name \"" + d.name + "\"");
    if (std::find(seen.begin(), seen.end(), name) != seen.end())
      throw TableError("Cannot create " + path + ": field " + name + " is given twice");
    seen.push_back(name);
    int length = d.length, decimals = d.decimals;
    switch (d.type) {
    case 'C': if (length < 1 || length > 254) length = -1; decimals = 0; break;
    case 'N': case 'F': if (length < 1 || length > 20 || decimals < 0 || decimals > 18 || (decimals && decimals > length - 2)) length = -1; break;
    case 'D': length = 8; decimals = 0; break;
    case 'L': length = 1; decimals = 0; break;
    case 'M': length = 10; decimals = 0; hasMemo = true; break;
    case 'I': length = 4; decimals = 0; break;
    case 'Y': length = 8; decimals = 4; break;
    case 'T': length = 8; decimals = 0; break;
    case 'B': length = 8; break;
    default: length = -1;
    }
    if (length < 0) throw TableError("Cannot create " + path + ": field " + name + " has an impossible type or width");
    std::string desc(32, '\0');
    std::memcpy(desc.data(), name.data(), name.size());
    desc[11] = d.type;
    putLe32(desc.data() + 12, std::uint32_t(recordLength));
    desc[16] = char(length);
    desc[17] = char(decimals);
    header += desc;
    recordLength += length;
  }
  header += '\x0D';
  bool binary = std::any_of(defs.begin(), defs.end(), [](const FieldDef &d) { return std::string("IYTB").find(d.type) != std::string::npos; });
  // FoxPro 2.x writes 0x03 without memos and 0xF5 with them; binary field types need the
  // Visual FoxPro layout, with its backlink area after the field list.
  Format format = binary ? Format::VisualFoxPro : hasMemo ? Format::FoxPro2 : Format::DBase3;
  if (binary) {
    header += std::string(263, '\0');
    if (hasMemo) {
      // Visual FoxPro memo pointers are 4-byte numbers.
      for (std::size_t at = 32; at + 32 <= header.size() && header[at] != 0x0D; at += 32)
        if (header[at + 11] == 'M') header[at + 16] = 4;
      recordLength = 1;
      for (std::size_t at = 32; at + 32 <= header.size() && header[at] != 0x0D; at += 32) {
        putLe32(header.data() + at + 12, std::uint32_t(recordLength));
        recordLength += static_cast<std::uint8_t>(header[at + 16]);
      }
    }
  }
  Date d = today();
  header[0] = char(format);
  header[1] = char(d.year - 1900), header[2] = char(d.month), header[3] = char(d.day);
  putLe32(header.data() + 4, 0);
  putLe16(header.data() + 8, std::uint16_t(header.size()));
  putLe16(header.data() + 10, std::uint16_t(recordLength));
  header[28] = char(binary && hasMemo ? 0x02 : 0x00);
  header[29] = char(codePage);
  putLe32(header.data() + 16, stampSource()() | 1u);
  header += '\x1A';

  // Built beside the target and renamed over it, so a killed process leaves either the old table or
  // the complete new one.
  std::string tmp = path + ".tmp";
  std::string memoPath = memoPathFor(path, MemoFile::Kind::Fpt, false);
  int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
  if (fd < 0) throw TableError("Cannot create " + path + ": " + std::strerror(errno));
  try {
    writeAll(fd, header.data(), header.size(), 0, tmp);
    ::fsync(fd);
  } catch (...) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  ::close(fd);
  if (hasMemo) MemoFile::createFpt(memoPath);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    throw TableError("Cannot create " + path + ": " + std::strerror(errno));
  }
  fsyncPath(folderOf(path));
  return open(path, mode);
}

// ---------------------------------------------------------------------------------------------
// Reading records

const char *Table::recordBytes(std::uint32_t recno) const {
  return memory_.data() + headerLength_ + std::size_t(recno - 1) * std::size_t(recordLength_);
}

std::uint32_t Table::count() const { return count_ - deletedCount_; }

RecordView Table::view(std::uint32_t recno) const {
  if (recno < 1 || recno > count_)
    throw TableError(fileName(path_) + ": there is no record " + std::to_string(recno));
  return RecordView(this, recordBytes(recno), recno);
}

Record Table::read(std::uint32_t recno) const {
  RecordView v = view(recno);
  Record r;
  r.table_ = this;
  r.buffer_.assign(v.bytes_, std::size_t(recordLength_));
  r.bytes_ = r.buffer_.data();
  r.recno_ = recno;
  return r;
}

Record Table::blank() const {
  Record r;
  r.table_ = this;
  r.buffer_.assign(std::size_t(recordLength_), ' ');
  for (const Field &f : fields_) {
    char *p = r.buffer_.data() + 1 + f.offset;
    if (std::string("IYTB").find(f.type) != std::string::npos || (f.length == 4 && (f.type == 'M' || f.type == 'G')) || f.type == '0')
      std::memset(p, 0, std::size_t(f.length));
    else if (f.type == 'L')
      *p = 'F';
  }
  r.bytes_ = r.buffer_.data();
  return r;
}

std::unique_ptr<Table> Table::openHeaderOnly(const std::string &path) {
  std::unique_ptr<Table> t(new Table);
  t->path_ = path;
  t->mode_ = OpenMode::ReadOnly;
  t->headerOnly_ = true;
  t->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (t->fd_ < 0) throw TableError("Cannot open " + path + ": " + std::strerror(errno));
  if (!file_lock::tryLock(t->fd_, file_lock::kOpenMode, file_lock::Kind::Read))
    throw LockRefused(fileName(path) + " is in exclusive use by another user");
  t->readHeader(true);
  return t;
}

void Table::readRecordBlock(std::uint32_t first, std::size_t n, char *out) const {
  readAll(fd_, out, n * std::size_t(recordLength_),
          std::uint64_t(headerLength_) + std::uint64_t(first - 1) * std::uint64_t(recordLength_), path_);
}

void Table::scanFile(const std::string &path, const std::function<bool(const RecordView &)> &f) {
  scanFileWith(path, f);
}

void Table::scan(const std::function<bool(const RecordView &)> &f) const {
  for (std::uint32_t r = 1; r <= count_; ++r) {
    const char *b = recordBytes(r);
    if (b[0] == '*') continue;
    if (!f(RecordView(this, b, r))) return;
  }
}

// ---------------------------------------------------------------------------------------------
// Sharing

void Table::refresh() {
  if (mode_ != OpenMode::Shared) return;
  char h[32];
  readAll(fd_, h, sizeof h, 0, path_);
  struct stat st {};
  ::fstat(fd_, &st);
  std::uint64_t expected = std::uint64_t(headerLength_) + std::uint64_t(count_) * recordLength_;
  bool sizeOk = std::uint64_t(st.st_size) == expected || std::uint64_t(st.st_size) == expected + 1;
  if (le32(h + 16) == change_ && le32(h + 4) == count_ && sizeOk) return;
  readHeader(false);
}

void Table::requireWritable() const {
  if (mode_ == OpenMode::ReadOnly) throw TableError(fileName(path_) + " is open read-only");
}

void Table::stampChange() {
  // The process id and the clock go into every stamp, so that two processes never write the
  // same sequence (a forked child inherits its parent's generator).
  std::uint32_t s;
  do {
    auto ns = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    s = stampSource()() ^ std::uint32_t(ns ^ (ns >> 32)) ^ (std::uint32_t(::getpid()) * 2654435761u);
  } while (s == change_ || s == 0);
  change_ = s;
}

void Table::writeHeaderCount(std::uint32_t count) {
  // Date, count and change stamp in one write: bytes 1 to 19.
  stampChange();
  Date d = today();
  char h[19];
  std::memcpy(h, memory_.data() + 1, sizeof h);
  h[0] = char(d.year - 1900), h[1] = char(d.month), h[2] = char(d.day);
  putLe32(h + 3, count);
  putLe32(h + 15, change_);
  writeAll(fd_, h, sizeof h, 1, path_);
  std::memcpy(memory_.data() + 1, h, sizeof h);
  lastUpdate_ = d;
}

void Table::writeRecordBytes(std::uint32_t recno, const char *bytes, bool withEof) {
  std::uint64_t offset = std::uint64_t(headerLength_) + std::uint64_t(recno - 1) * recordLength_;
  if (withEof) {
    std::string buf(bytes, std::size_t(recordLength_));
    buf += '\x1A';
    writeAll(fd_, buf.data(), buf.size(), offset, path_);
  } else {
    writeAll(fd_, bytes, std::size_t(recordLength_), offset, path_);
  }
}

std::string Table::writeMemos(Record &record) {
  for (auto &[field, value] : record.memos_) {
    const Field &f = fields_[std::size_t(field)];
    std::uint32_t block = 0;
    if (!value.empty()) {
      if (!memo_) throw TableError(fileName(path_) + ": the memo file is missing");
      block = memo_->write(value);
    }
    char *p = record.buffer_.data() + 1 + f.offset;
    if (f.length == 4) {
      putLe32(p, block);
    } else {
      std::string s = block ? text::rightAligned(block, std::size_t(f.length)) : std::string(std::size_t(f.length), ' ');
      std::memcpy(p, s.data(), s.size());
    }
  }
  record.memos_.clear();
  return {};
}

void Table::storeMemos(Record &record) {
  requireWritable();
  if (record.memos_.empty()) return;
  BriefHeaderLock lock(*this);
  writeMemos(record);
}

std::uint32_t Table::append(const Record &record) {
  requireWritable();
  BriefHeaderLock lock(*this);
  refreshUnderLock();
  std::uint64_t end = std::uint64_t(headerLength_) + std::uint64_t(count_ + 1) * recordLength_ + 1;
  if (end > kMaxFile) throw TableError(fileName(path_) + " would pass 2 GB; the table is full");
  Record r = record;
  r.table_ = this;
  if (r.buffer_.size() != std::size_t(recordLength_)) throw TableError(fileName(path_) + ": the record belongs to another table");
  writeMemos(r);
  r.buffer_[0] = ' ';
  std::uint32_t recno = count_ + 1;
  // The record (with the end mark after it) goes first, the count after: killed in between, the
  // table still reads as before, and the next open adopts the record.
  writeRecordBytes(recno, r.buffer_.data(), true);
  writeHeaderCount(recno);
  memory_.append(r.buffer_);
  count_ = recno;
  tagInsert(recno, RecordView(this, recordBytes(recno), recno));
  return recno;
}

void Table::update(const Record &record) {
  requireWritable();
  std::uint32_t recno = record.recno();
  BriefHeaderLock lock(*this);
  refreshUnderLock();
  if (recno < 1 || recno > count_) throw TableError(fileName(path_) + ": there is no record " + std::to_string(recno));
  Record r = record;
  r.table_ = this;
  writeMemos(r);
  char *mem = memory_.data() + headerLength_ + std::size_t(recno - 1) * recordLength_;
  r.buffer_[0] = mem[0]; // an update never changes the deletion mark
  writeRecordBytes(recno, r.buffer_.data(), false);
  writeHeaderCount(count_);
  bool visible = mem[0] != '*';
  if (visible) tagErase(recno);
  std::memcpy(mem, r.buffer_.data(), std::size_t(recordLength_));
  if (visible) tagInsert(recno, RecordView(this, mem, recno));
}

void Table::setDeletionMark(std::uint32_t recno, bool deleted) {
  requireWritable();
  BriefHeaderLock lock(*this);
  refreshUnderLock();
  if (recno < 1 || recno > count_) throw TableError(fileName(path_) + ": there is no record " + std::to_string(recno));
  char *mem = memory_.data() + headerLength_ + std::size_t(recno - 1) * recordLength_;
  char mark = deleted ? '*' : ' ';
  if (*mem == mark) return;
  writeAll(fd_, &mark, 1, std::uint64_t(headerLength_) + std::uint64_t(recno - 1) * recordLength_, path_);
  writeHeaderCount(count_);
  if (deleted) {
    tagErase(recno);
    *mem = mark;
    ++deletedCount_;
  } else {
    *mem = mark;
    --deletedCount_;
    tagInsert(recno, RecordView(this, mem, recno));
  }
}

void Table::remove(std::uint32_t recno) { setDeletionMark(recno, true); }
void Table::recall(std::uint32_t recno) { setDeletionMark(recno, false); }

void Table::refreshUnderLock() {
  // Between the lock and the write: take in what others wrote, so that counts and tags are current.
  char h[32];
  readAll(fd_, h, sizeof h, 0, path_);
  if (le32(h + 16) != change_ || le32(h + 4) != count_) readHeader(false);
}

void Table::pack(const std::function<void(std::uint32_t, std::uint32_t)> &progress) {
  if (mode_ != OpenMode::Exclusive) throw TableError(fileName(path_) + " must be open exclusively to be packed");
  std::string image = memory_.substr(0, std::size_t(headerLength_));
  std::unique_ptr<MemoFile> newMemo;
  const std::string memoNew = path_ + ".memo.new";
  if (memo_) {
    if (memo_->kind() != MemoFile::Kind::Fpt) throw TableError(fileName(path_) + ": packing dBase III memo files is not supported");
    MemoFile::createFpt(memoNew, memo_->blockSize());
    newMemo = MemoFile::open(memoNew, MemoFile::Kind::Fpt, true);
  }
  std::uint32_t kept = 0;
  for (std::uint32_t r = 1; r <= count_; ++r) {
    if (progress && (r % 1024 == 0 || r == count_)) progress(r, count_);
    const char *b = recordBytes(r);
    if (b[0] == '*') continue;
    Record rec = read(r);
    if (newMemo) {
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (!isMemoType(fields_[i].type, format_, fields_[i].length)) continue;
        std::string value = rec.memo(int(i));
        std::uint32_t block = value.empty() ? 0 : newMemo->write(value);
        char *p = rec.buffer_.data() + 1 + fields_[i].offset;
        if (fields_[i].length == 4) putLe32(p, block);
        else {
          std::string s = block ? text::rightAligned(block, std::size_t(fields_[i].length)) : std::string(std::size_t(fields_[i].length), ' ');
          std::memcpy(p, s.data(), s.size());
        }
      }
    }
    image += rec.buffer_;
    ++kept;
  }
  stampChange();
  Date d = today();
  image[1] = char(d.year - 1900), image[2] = char(d.month), image[3] = char(d.day);
  putLe32(image.data() + 4, kept);
  putLe32(image.data() + 16, change_);
  image += '\x1A';

  // The new files are written and made durable beside the old; the marker commits the pack; then
  // they are copied into place. An open that finds the marker finishes the copy.
  const std::string tableNew = path_ + ".new";
  int fd = ::open(tableNew.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
  if (fd < 0) throw TableError("Cannot write " + tableNew + ": " + std::strerror(errno));
  try {
    writeAll(fd, image.data(), image.size(), 0, tableNew);
    ::fsync(fd);
  } catch (...) {
    ::close(fd);
    ::unlink(tableNew.c_str());
    ::unlink(memoNew.c_str());
    throw;
  }
  ::close(fd);
  if (newMemo) ::fsync(newMemo->fd());
  newMemo.reset();
  int marker = ::open((path_ + ".pak").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
  if (marker < 0) throw TableError("Cannot write " + path_ + ".pak: " + std::strerror(errno));
  ::fsync(marker);
  ::close(marker);
  fsyncPath(folderOf(path_));
  if (memo_) overwriteInPlace(memoNew, memo_->fd(), memo_->path());
  overwriteInPlace(tableNew, fd_, path_);
  ::unlink((path_ + ".pak").c_str());
  ::unlink(tableNew.c_str());
  ::unlink(memoNew.c_str());
  fsyncPath(folderOf(path_));
  readHeader(false);
}

// ---------------------------------------------------------------------------------------------
// Locks

void Table::lockRecord(std::uint32_t recno) {
  if (!tryLockRecord(recno)) throw LockRefused(fileName(path_) + ": record " + std::to_string(recno) + " is locked by another user");
}

bool Table::tryLockRecord(std::uint32_t recno) {
  if (std::find(lockedRecords_.begin(), lockedRecords_.end(), recno) != lockedRecords_.end()) return true;
  if (mode_ == OpenMode::Exclusive) {
    lockedRecords_.push_back(recno);
    return true;
  }
  if (!file_lock::tryLock(fd_, file_lock::kRecordBase - std::int64_t(recno), file_lock::Kind::Write)) return false;
  lockedRecords_.push_back(recno);
  return true;
}

void Table::unlockRecord(std::uint32_t recno) {
  auto it = std::find(lockedRecords_.begin(), lockedRecords_.end(), recno);
  if (it == lockedRecords_.end()) return;
  lockedRecords_.erase(it);
  if (mode_ != OpenMode::Exclusive) file_lock::unlock(fd_, file_lock::kRecordBase - std::int64_t(recno));
}

void Table::unlockAll() {
  while (!lockedRecords_.empty()) unlockRecord(lockedRecords_.back());
  if (headerLocked_) unlockHeader();
}

void Table::lockHeader() {
  if (!tryLockHeader()) throw LockRefused(fileName(path_) + " is locked by another user");
}

bool Table::tryLockHeader() {
  if (headerLocked_) return true;
  if (mode_ != OpenMode::Exclusive && !file_lock::tryLock(fd_, file_lock::kHeader, file_lock::Kind::Write)) return false;
  headerLocked_ = true;
  return true;
}

void Table::unlockHeader() {
  if (!headerLocked_) return;
  headerLocked_ = false;
  if (mode_ != OpenMode::Exclusive) file_lock::unlock(fd_, file_lock::kHeader);
}

// ---------------------------------------------------------------------------------------------
// Tags

void Table::addTag(const TagDef &def) {
  auto tag = std::make_unique<Tag>();
  tag->def = def;
  for (const KeyPart &p : def.parts) {
    int field = fieldIndex(p.field);
    int width = p.width;
    if (p.kind == KeyPart::Number) {
      if (width <= 0) throw TableError(fileName(path_) + ": tag " + def.name + " needs a width for " + p.field);
    } else if (width <= 0) {
      width = fields_[std::size_t(field)].length;
    }
    tag->pieces.push_back({p.kind, field, width});
    tag->width += width;
  }
  if (tag->width == 0) throw TableError(fileName(path_) + ": tag " + def.name + " has an empty key");
  buildTag(*tag, *this);
  for (auto &t : tags_)
    if (iequals(t->def.name, def.name)) {
      t = std::move(tag);
      return;
    }
  tags_.push_back(std::move(tag));
}

bool Table::hasTag(std::string_view name) const {
  return std::any_of(tags_.begin(), tags_.end(), [&](const auto &t) { return iequals(t->def.name, name); });
}

void Table::removeTags() { tags_.clear(); }

void Table::reindex() { rebuildTags(); }

const Table::Tag &Table::tag(std::string_view name) const {
  for (const auto &t : tags_)
    if (iequals(t->def.name, name)) return *t;
  throw TableError(fileName(path_) + " has no tag " + std::string(name));
}

namespace {

// Windows-1252 upper case as a table: keys are upper-cased byte by byte for every record.
const std::array<char, 256> &upperTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[std::size_t(c)] = text::upper(char(c));
    return t;
  }();
  return table;
}

void writeKey(const Table::Tag &tag, const RecordView &r, char *out) {
  for (const auto &p : tag.pieces) {
    std::string_view raw = r.raw(p.field);
    const std::size_t width = std::size_t(p.width);
    switch (p.kind) {
    case KeyPart::Text:
    case KeyPart::Upper: {
      std::size_t n = std::min(raw.size(), width);
      std::memcpy(out, raw.data(), n);
      std::memset(out + n, ' ', width - n);
      if (p.kind == KeyPart::Upper) {
        const auto &upper = upperTable();
        for (std::size_t i = 0; i < width; ++i) out[i] = upper[static_cast<unsigned char>(out[i])];
      }
      break;
    }
    case KeyPart::Number: {
      // Right-aligned digits, or asterisks when they do not fit; an unreadable number sorts with
      // the overflowed ones.
      char digits[24];
      std::size_t len = width + 1;
      try {
        auto end = std::to_chars(digits, digits + sizeof digits, r.integer(p.field)).ptr;
        len = std::size_t(end - digits);
      } catch (const TableError &) {
      }
      if (len > width) {
        std::memset(out, '*', width);
      } else {
        std::memset(out, ' ', width - len);
        std::memcpy(out + width - len, digits, len);
      }
      break;
    }
    }
    out += p.width;
  }
}

// Up to eight key bytes as a number that orders as the bytes do.
std::uint64_t keyWord(const char *p, std::size_t n) {
  auto u = reinterpret_cast<const unsigned char *>(p);
  std::uint64_t w = 0;
  if (n >= 8) { // the compiler makes this one byte-swapping load
    for (std::size_t i = 0; i < 8; ++i) w = (w << 8) | u[i];
    return w;
  }
  for (std::size_t i = 0; i < 8; ++i) w = (w << 8) | (i < n ? u[i] : 0u);
  return w;
}

// Orders the visible records by key, then record number. Entries carry sixteen key bytes as two
// numbers, so comparisons stay within the array being sorted; records whose sixteen bytes tie are
// sorted again on the next sixteen, which reaches into the keys once per record and level rather
// than once per comparison.
struct SortEntry {
  std::uint64_t hi, lo;
  std::uint32_t recno;
  bool operator<(const SortEntry &o) const {
    if (hi != o.hi) return hi < o.hi;
    if (lo != o.lo) return lo < o.lo;
    return recno < o.recno;
  }
};

void loadWords(const Table::Tag &t, SortEntry *b, SortEntry *e, std::size_t depth) {
  const std::size_t width = std::size_t(t.width);
  const std::size_t n1 = std::min<std::size_t>(width - depth, 8);
  const std::size_t n2 = width - depth > 8 ? std::min<std::size_t>(width - depth - 8, 8) : 0;
  for (SortEntry *x = b; x != e; ++x) {
    const char *k = t.keyAt(x->recno) + depth;
    x->hi = keyWord(k, n1);
    x->lo = n2 ? keyWord(k + 8, n2) : 0;
  }
}

void sortEntries(const Table::Tag &t, SortEntry *b, SortEntry *e, std::size_t depth) {
  std::sort(b, e);
  if (depth + 16 >= std::size_t(t.width)) return;
  for (SortEntry *run = b; run != e;) {
    SortEntry *end = run + 1;
    while (end != e && end->hi == run->hi && end->lo == run->lo) ++end;
    if (end - run > 1) {
      loadWords(t, run, end, depth + 16);
      sortEntries(t, run, end, depth + 16);
    }
    run = end;
  }
}

void sortOrder(Table::Tag &t) {
  std::vector<SortEntry> entries(t.order.size());
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].recno = t.order[i];
  if (entries.empty()) return;
  loadWords(t, entries.data(), entries.data() + entries.size(), 0);
  sortEntries(t, entries.data(), entries.data() + entries.size(), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) t.order[i] = entries[i].recno;
}

} // namespace

void Table::buildTag(Tag &t, const Table &table) {
  const std::uint32_t count = table.count_;
  t.keys.assign(std::size_t(count) * std::size_t(t.width), ' ');
  t.order.clear();
  t.order.reserve(count - table.deletedCount_);
  for (std::uint32_t r = 1; r <= count; ++r) {
    const char *b = table.recordBytes(r);
    writeKey(t, RecordView(&table, b, r), t.keys.data() + std::size_t(r - 1) * t.width);
    if (b[0] != '*') t.order.push_back(r);
  }
  sortOrder(t);
  ++t.version;
}

std::string Table::keyOf(std::string_view tagName, const RecordView &record) const {
  const Tag &t = tag(tagName);
  std::string key(std::size_t(t.width), ' ');
  writeKey(t, record, key.data());
  return key;
}

void Table::rebuildTags() {
  for (auto &t : tags_) buildTag(*t, *this);
}

void Table::tagInsert(std::uint32_t recno, const RecordView &r) {
  for (auto &t : tags_) {
    if (t->keys.size() < std::size_t(recno) * t->width) t->keys.resize(std::size_t(recno) * t->width, ' ');
    writeKey(*t, r, t->keys.data() + std::size_t(recno - 1) * t->width);
    t->order.insert(t->order.begin() + std::ptrdiff_t(t->positionOf(recno)), recno);
    ++t->version;
  }
}

void Table::tagErase(std::uint32_t recno) {
  for (auto &t : tags_) {
    std::size_t pos = t->positionOf(recno);
    if (pos < t->order.size() && t->order[pos] == recno) t->order.erase(t->order.begin() + std::ptrdiff_t(pos));
    ++t->version;
  }
}

// ---------------------------------------------------------------------------------------------
// Cursor

Cursor::Cursor(Table &table, std::string_view tag) : table_(table) { setOrder(tag); }

void Cursor::setOrder(std::string_view tag) {
  tagName_ = std::string(tag);
  tag_ = tag.empty() ? nullptr : &table_.tag(tag);
  recno_ = 0;
}

void Cursor::setFilter(std::function<bool(const RecordView &)> filter) { filter_ = std::move(filter); }

bool Cursor::passes(const RecordView &r) const { return !r.deleted() && (!filter_ || filter_(r)); }

void Cursor::sync() {
  table_.refresh();
  // Tags may have been replaced by a refresh; look the tag up again by name.
  if (!tagName_.empty()) tag_ = &table_.tag(tagName_);
}

bool Cursor::settle(std::size_t pos, int step) {
  const auto &order = tag_->order;
  while (pos < order.size()) {
    std::uint32_t r = order[pos];
    if (passes(table_.view(r))) {
      pos_ = pos;
      recno_ = r;
      return true;
    }
    if (step < 0 && pos == 0) break;
    pos = std::size_t(std::ptrdiff_t(pos) + step);
  }
  recno_ = 0;
  return false;
}

bool Cursor::settleNatural(std::uint32_t recno, int step) {
  while (recno >= 1 && recno <= table_.physicalCount()) {
    if (passes(table_.view(recno))) {
      recno_ = recno;
      return true;
    }
    recno = std::uint32_t(std::int64_t(recno) + step);
  }
  recno_ = 0;
  return false;
}

bool Cursor::first() {
  sync();
  if (descending_) {
    descending_ = false;
    bool ok = last();
    descending_ = true;
    return ok;
  }
  if (!tag_) return settleNatural(1, 1);
  return settle(0, 1);
}

bool Cursor::last() {
  sync();
  if (descending_) {
    descending_ = false;
    bool ok = first();
    descending_ = true;
    return ok;
  }
  if (!tag_) return settleNatural(table_.physicalCount(), -1);
  if (tag_->order.empty()) return recno_ = 0, false;
  return settle(tag_->order.size() - 1, -1);
}

bool Cursor::next() {
  if (recno_ == 0) return false;
  int step = descending_ ? -1 : 1;
  std::uint32_t current = recno_;
  sync();
  if (!tag_) return settleNatural(std::uint32_t(std::int64_t(current) + step), step);
  // Find where the current record stands now; it may have moved or gone since the last step.
  std::size_t pos = tag_->positionOf(current);
  bool present = pos < tag_->order.size() && tag_->order[pos] == current;
  if (step > 0) return settle(present ? pos + 1 : pos, 1);
  if (pos == 0) return recno_ = 0, false;
  return settle(pos - 1, -1);
}

bool Cursor::prev() {
  descending_ = !descending_;
  bool ok = next();
  descending_ = !descending_;
  return ok;
}

bool Cursor::seek(std::string_view prefix) {
  sync();
  if (!tag_) throw TableError(table_.name() + ": a seek needs an order");
  const auto &order = tag_->order;
  std::size_t pos = tag_->lowerBound(prefix);
  auto matches = [&](std::uint32_t r) {
    std::size_t n = std::min<std::size_t>(prefix.size(), std::size_t(tag_->width));
    return prefix.size() <= std::size_t(tag_->width) && std::memcmp(tag_->keyAt(r), prefix.data(), n) == 0;
  };
  if (!descending_) {
    if (settle(pos, 1) && matches(recno_)) return true;
    recno_ = 0;
    return false;
  }
  // Descending: the last key that begins with the prefix.
  std::size_t end = pos;
  while (end < order.size() && matches(order[end])) ++end;
  if (end == pos) return recno_ = 0, false;
  if (settle(end - 1, -1) && matches(recno_)) return true;
  recno_ = 0;
  return false;
}

bool Cursor::seekAtLeast(std::string_view text) {
  sync();
  if (!tag_) throw TableError(table_.name() + ": a seek needs an order");
  return settle(tag_->lowerBound(text), 1);
}

bool Cursor::go(std::uint32_t recno) {
  sync();
  if (recno < 1 || recno > table_.physicalCount() || !passes(table_.view(recno))) return recno_ = 0, false;
  recno_ = recno;
  if (tag_) pos_ = tag_->positionOf(recno);
  return true;
}

RecordView Cursor::view() const {
  if (recno_ == 0) throw TableError(table_.name() + ": no current record");
  return table_.view(recno_);
}

Record Cursor::record() const {
  if (recno_ == 0) throw TableError(table_.name() + ": no current record");
  return table_.read(recno_);
}

std::string Cursor::key() const {
  if (recno_ == 0 || !tag_) return {};
  return std::string(tag_->keyAt(recno_), std::size_t(tag_->width));
}

} // namespace tables
