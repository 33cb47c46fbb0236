#pragma once

// What the parts of the table engine share: byte order, names of files beside a table, the
// in-memory tag. Not part of the engine's interface.

#include "tables/memo_file.h"
#include "tables/table.h"
#include "tables/text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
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
  // A read-only table whose records already hold their keys (a serial right-aligned as the key has
  // it, texts as stored) keeps no keys: each is read from the record's bytes in place. `spans` are
  // those bytes (after the deletion flag), in key order, neighbours joined.
  struct Span {
    int from, length;
  };
  const Table *inPlace = nullptr;
  std::vector<Span> spans;
  static constexpr int kMaxJoined = 64; // a key put together from several spans fits a buffer this wide

  // The key of record `recno`, `width` bytes: stored, in the record, or put together in `buffer`
  // (kMaxJoined bytes) from spans of the record.
  const char *keyAt(std::uint32_t recno, char *buffer) const {
    if (!inPlace) return keys.data() + std::size_t(recno - 1) * width;
    const char *record = inPlace->recordBytes(recno) + 1;
    if (spans.size() == 1) return record + spans[0].from;
    char *out = buffer;
    for (const Span &s : spans) std::memcpy(out, record + s.from, std::size_t(s.length)), out += s.length;
    return buffer;
  }
  bool less(std::uint32_t a, std::uint32_t b) const {
    char ka[kMaxJoined], kb[kMaxJoined];
    int c = std::memcmp(keyAt(a, ka), keyAt(b, kb), std::size_t(width));
    return c < 0 || (c == 0 && a < b);
  }
  // Keys read in place have the key at every kFenceEvery-th position of the order copied here, so
  // that a search reads a few neighbouring records rather than records all over the file.
  static constexpr std::size_t kFenceEvery = 64;
  std::string fences;

  // Position of the first entry of the order for which `below(key, recno)` is false (it is true for
  // every entry before it): the fences first, then the stretch between two of them.
  template <class Below> std::size_t firstNotBelow(const Below &below) const {
    std::size_t lo = 0, hi = order.size();
    if (!fences.empty()) {
      const std::size_t count = fences.size() / std::size_t(width);
      std::size_t f = 0, n = count;
      while (n > 0) { // the first fence not below
        const std::size_t half = n / 2;
        if (below(fences.data() + (f + half) * std::size_t(width), order[(f + half) * kFenceEvery])) f += half + 1, n -= half + 1;
        else n = half;
      }
      if (f > 0) lo = (f - 1) * kFenceEvery + 1;
      if (f < count) hi = f * kFenceEvery;
    }
    char k[kMaxJoined];
    auto it = std::partition_point(order.begin() + std::ptrdiff_t(lo), order.begin() + std::ptrdiff_t(hi),
                                   [&](std::uint32_t r) { return below(keyAt(r, k), r); });
    return std::size_t(it - order.begin());
  }
  // Position of the first entry whose key is not less than `text` over its length.
  std::size_t lowerBound(std::string_view text) const {
    std::size_t n = std::min<std::size_t>(text.size(), std::size_t(width));
    char k[kMaxJoined];
    auto it = order.begin() + std::ptrdiff_t(firstNotBelow([&](const char *key, std::uint32_t) {
      return std::memcmp(key, text.data(), n) < 0;
    }));
    if (text.size() > std::size_t(width)) {
      // A text longer than the key sorts after every key it begins with.
      while (it != order.end() && std::memcmp(keyAt(*it, k), text.data(), width) == 0) ++it;
    }
    return std::size_t(it - order.begin());
  }
  std::size_t positionOf(std::uint32_t recno) const {
    char own[kMaxJoined];
    const std::string key(keyAt(recno, own), std::size_t(width));
    return firstNotBelow([&](const char *k, std::uint32_t r) {
      int c = std::memcmp(k, key.data(), std::size_t(width));
      return c < 0 || (c == 0 && r < recno);
    });
  }
};

// The new files of a pack, written beside the table (`X.dbf.new`, `X.dbf.memo.new`) but not yet
// made durable nor put in place.
struct Table::StagedPack {
  int tableFd = -1, memoFd = -1;
  std::uint64_t tableSize = 0, tableSum = 0; // the checksum only where a marker will need it
  std::string memoImage;
  std::string header; // the new file's header
  std::uint32_t kept = 0;
  ~StagedPack() {
    if (tableFd >= 0) ::close(tableFd);
    if (memoFd >= 0) ::close(memoFd);
  }
};

namespace detail {

// Finishes or undoes the units dead desktops left in the table's folder, when its header says one
// may be pending; called by every write under the table's header lock (journal.cpp).
void settlePendingUnits(Table &table);

constexpr std::uint64_t kMaxFile = 0x7FFFFFFE; // the byte where the header lock sits

inline std::uint32_t le32(const char *p) {
  auto u = reinterpret_cast<const unsigned char *>(p);
  return std::uint32_t(u[0]) | (std::uint32_t(u[1]) << 8) | (std::uint32_t(u[2]) << 16) | (std::uint32_t(u[3]) << 24);
}
inline std::uint16_t le16(const char *p) {
  auto u = reinterpret_cast<const unsigned char *>(p);
  return std::uint16_t(u[0] | (u[1] << 8));
}
inline void putLe32(char *p, std::uint32_t v) {
  p[0] = char(v), p[1] = char(v >> 8), p[2] = char(v >> 16), p[3] = char(v >> 24);
}
inline void putLe16(char *p, std::uint16_t v) { p[0] = char(v), p[1] = char(v >> 8); }
inline std::int64_t le64(const char *p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return std::int64_t(v);
}
inline void putLe64(char *p, std::int64_t v) {
  auto u = std::uint64_t(v);
  for (int i = 0; i < 8; ++i) p[i] = char(u >> (8 * i));
}

inline bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (text::upper(a[i]) != text::upper(b[i])) return false;
  return true;
}

inline bool isMemoType(char type, Format format, int length) {
  if (type == 'M' || type == 'G' || type == 'P') return true;
  // dBase and FoxPro 2 binary fields are memo pointers; Visual FoxPro's B is a double.
  return type == 'B' && !(format == Format::VisualFoxPro || format == Format::VisualFoxProAutoInc) && length == 10;
}

inline bool isVisualFoxPro(Format f) { return f == Format::VisualFoxPro || f == Format::VisualFoxProAutoInc; }

inline int daysInMonth(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return d[m - 1];
}

inline long julianDay(int y, int m, int d) {
  long a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

inline Date fromJulian(long jd) {
  long a = jd + 32044, b = (4 * a + 3) / 146097, c = a - 146097 * b / 4;
  long d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
  Date r;
  r.day = int(e - (153 * m + 2) / 5 + 1);
  r.month = int(m + 3 - 12 * (m / 10));
  r.year = int(100 * b + d - 4800 + m / 10);
  return r;
}

inline Date today() {
  std::time_t t = std::time(nullptr);
  std::tm tm {};
  ::localtime_r(&t, &tm);
  return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

inline std::string memoPathFor(const std::string &path, MemoFile::Kind kind, bool mustExist) {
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

inline std::string fileName(const std::string &path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline void fsyncPath(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

inline std::string folderOf(const std::string &path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

inline bool fileExists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }

// The files the engine makes beside a table (pack images, markers, temporaries) are never followed
// through a link, are made afresh (a planted file or link in the way is removed, not written
// through), and give others no access.
constexpr mode_t kFileMode = 0660;
inline int createFresh(const std::string &path) {
  ::unlink(path.c_str());
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
}

// A file that replaces a table (or its memo file) gets the mode of the one it replaces, less what it
// gave others.
inline void keepModeOf(const std::string &replaced, int fd) {
  struct stat st {};
  if (::stat(replaced.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 0770);
}

// Reads a file the engine made beside a table, refusing links, anything but a regular file, and a
// file not owned by the table's owner. Empty with `why` set when refused.
inline std::string readOwnFile(const std::string &path, uid_t owner, std::string &why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = fileName(path) + (errno == ELOOP ? " is a link" : std::string(": ") + std::strerror(errno));
    return {};
  }
  struct stat st {};
  std::string data;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) why = fileName(path) + " is not a plain file";
  else if (st.st_uid != owner) why = fileName(path) + " belongs to another user";
  else if (st.st_size > off_t(kMaxFile)) why = fileName(path) + " is too large";
  else {
    data.resize(std::size_t(st.st_size));
    try {
      if (!data.empty()) readAll(fd, data.data(), data.size(), 0, path);
    } catch (const TableError &e) {
      why = e.what();
      data.clear();
    }
  }
  ::close(fd);
  return data;
}

// Puts `data` over the file open as `fd` in place (keeping its inode and the locks on it) and makes
// it durable.
inline void overwriteInPlace(const std::string &data, int fd, const std::string &to) {
  writeAll(fd, data.data(), data.size(), 0, to);
  if (::ftruncate(fd, off_t(data.size())) != 0) throw TableError("Cannot write " + to + ": " + std::strerror(errno));
  ::fsync(fd);
}

// FNV-1a over 64 bits: the pack marker's check that the images it commits are the ones written.
// `h` carries the sum of what came before, for data checked piece by piece.
constexpr std::uint64_t kChecksumStart = 14695981039346656037ull;
inline std::uint64_t checksum(std::string_view data, std::uint64_t h = kChecksumStart) {
  for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The pack marker: the sizes and checksums of the images it commits (no memo: memoSize < 0).
inline std::string packMarker(std::uint64_t size, std::uint64_t sum, std::int64_t memoSize, std::uint64_t memoSum) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "pack table %llu %016llx", (unsigned long long)size, (unsigned long long)sum);
  std::string m = buf;
  if (memoSize >= 0) {
    std::snprintf(buf, sizeof buf, " memo %lld %016llx", (long long)memoSize, (unsigned long long)memoSum);
    m += buf;
  }
  return m + "\n";
}
inline std::string packMarker(const std::string &image, const std::string *memoImage) {
  return packMarker(image.size(), checksum(image), memoImage ? std::int64_t(memoImage->size()) : -1,
                    memoImage ? checksum(*memoImage) : 0);
}

// Stores a memo's block number in a record's pointer field: four bytes, or digits right-aligned in
// blanks (blanks for no memo). A number wider than the field is refused, never cut.
inline void putMemoPointer(char *p, const Field &f, std::uint32_t block, const std::string &table) {
  if (f.length == 4) {
    putLe32(p, block);
    return;
  }
  std::string digits = block ? std::to_string(block) : std::string();
  if (digits.size() > std::size_t(f.length))
    throw TableError(table + ": memo block " + digits + " does not fit the " + std::to_string(f.length) +
                     "-character pointer of field " + f.name);
  std::string s = std::string(std::size_t(f.length) - digits.size(), ' ') + digits;
  std::memcpy(p, s.data(), s.size());
}

} // namespace detail
} // namespace tables
