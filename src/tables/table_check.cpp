/*
 * Inspects a DBF table and gathers what is wrong with it into a CheckReport. A Checker first reads
 * the raw header, field list and file size, and goes on to the table engine only if these allow
 * the records to be read. It then scans the records, checks how the memos lie in their file, and
 * walks and seeks the requested tags. The format byte taken from the header steers the later
 * steps, so that first pass has to come before them. Engine errors caught on the way become
 * entries in the report.
 */
#include "tables/table_check.h"

#include "tables/memo_file.h"
#include "tables/text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tables {
namespace {

// Each byte is widened to 32 bits before its shift; a plain int would overflow for a top byte of
// 0x80 or more. The bytes 2C 01 00 00 give 300.
std::uint32_t le32(const unsigned char *p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint32_t be32(const unsigned char *p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::string hexByte(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
  return buf;
}

bool isVfp(std::uint8_t version) { return version == 0x30 || version == 0x31; }

// Type B has two meanings: in a Visual FoxPro table it is an 8-byte double, while in the older
// formats a width of 10 marks it as a memo pointer written in digits.
bool isMemoField(const Field &f, std::uint8_t version) {
  if (f.type == 'M' || f.type == 'G' || f.type == 'P') return true;
  return f.type == 'B' && !isVfp(version) && f.length == 10;
}

// Read-only access to the raw bytes, apart from the table engine. It owns the descriptor and
// closes it on destruction; a failed open leaves it negative, so callers test ok() first.
class File {
public:
  explicit File(const std::string &path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  std::uint64_t size() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? std::uint64_t(st.st_size) : 0;
  }
  // Succeeds only when all n bytes arrive. pread may return less than asked or be interrupted by a
  // signal, hence the loop; reaching the end of the file early counts as failure. The offset is
  // passed each time, so calls do not depend on one another's position.
  bool read(std::uint64_t offset, std::size_t n, std::string &out) const {
    out.assign(n, '\0');
    std::size_t done = 0;
    while (done < n) {
      ssize_t got = ::pread(fd_, out.data() + done, n - done, off_t(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += std::size_t(got);
    }
    return true;
  }

private:
  int fd_;
};

// Finds the memo file beside the table, trying the lower-case extension before the upper-case one.
// Returns an empty string when neither exists, which memoBlockSize turns into a block size of 0.
std::string memoPathOf(const std::string &path, bool dbt) {
  std::string stem = path;
  auto dot = stem.find_last_of('.');
  auto slash = stem.find_last_of('/');
  // A dot counts as the start of an extension only after the last slash; otherwise "data.d/items"
  // would be cut to "data".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
  for (const char *ext : {dbt ? ".dbt" : ".fpt", dbt ? ".DBT" : ".FPT"}) {
    std::string p = stem + ext;
    if (::access(p.c_str(), F_OK) == 0) return p;
  }
  return {};
}

// Carries one check from the header to the tags. It keeps references to the path and the report,
// so both must outlive it.
class Checker {
public:
  Checker(const std::string &path, std::size_t max, CheckReport &report) : path_(path), max_(max), r_(report) {}

  // Damage found in the records does not stop the tag checks or the handover of the table through
  // keep. Only a failed structure() or a failed open returns early, and then keep is left
  // untouched.
  void run(const std::vector<TagDef> &tags, std::unique_ptr<Table> *keep = nullptr) {
    if (!structure()) return;
    std::unique_ptr<Table> table;
    try {
      table = Table::open(path_, OpenMode::ReadOnly);
    } catch (const LockRefused &e) {
      // A refused lock says nothing about the file's condition, so the report is marked as not
      // opened. Any other TableError leaves that flag alone and counts as a finding about the
      // table.
      r_.opened = false;
      problem(std::string("cannot be checked now: ") + e.what());
      return;
    } catch (const TableError &e) {
      problem(e.what());
      return;
    }
    records(*table);
    for (const TagDef &tag : tags) checkTag(*table, tag);
    if (keep) *keep = std::move(table);
  }

private:
  // Stores at most max_ messages and merely counts the rest, so a badly damaged table cannot swell
  // the report. Notes have no such limit.
  void problem(std::string text) {
    if (r_.problems.size() < max_) r_.problems.push_back(std::move(text));
    else ++r_.unreported;
  }
  void note(std::string text) { r_.notes.push_back(std::move(text)); }

  // The header, the field list and the file's size, read byte by byte: the checks that decide
  // whether the records can be read at all. False when they cannot.
  bool structure() {
    File file(path_);
    if (!file.ok()) {
      r_.opened = false;
      problem(std::string("cannot be opened: ") + std::strerror(errno));
      return false;
    }
    const std::uint64_t size = file.size();
    std::string head;
    if (size < 32 || !file.read(0, 32, head)) {
      problem(size == 0 ? "the file is empty" : "the header is incomplete (" + std::to_string(size) + " bytes)");
      return false;
    }
    auto h = reinterpret_cast<const unsigned char *>(head.data());
    version_ = h[0];
    // The view is given its length of 5 and searched as raw bytes, so the format byte must match
    // one of the five exactly.
    if (std::string_view("\x03\x83\xF5\x30\x31", 5).find(char(version_)) == std::string_view::npos) {
      problem("format byte " + hexByte(version_) + " is not a dBase III, FoxPro or Visual FoxPro table");
      return false;
    }
    const std::uint32_t count = le32(h + 4);
    const unsigned headerLength = h[8] | (h[9] << 8), recordLength = h[10] | (h[11] << 8);
    // Only a note, because nothing later in the check depends on this date.
    if (h[2] < 1 || h[2] > 12 || h[3] < 1 || h[3] > 31)
      note("the last-update date in the header is impossible (" + std::to_string(headerYear(h[1])) + "-" + std::to_string(h[2]) +
           "-" + std::to_string(h[3]) + ")");
    // 33 is the 32-byte fixed part plus the one-byte field list terminator. The upper bound also
    // keeps size - headerLength below from wrapping around.
    if (headerLength < 33 || headerLength > size) {
      problem("the header length " + std::to_string(headerLength) + " is wrong for a file of " + std::to_string(size) + " bytes");
      return false;
    }
    std::string header;
    if (!file.read(0, headerLength, header)) {
      problem("the header cannot be read");
      return false;
    }
    // Must precede the size arithmetic: it refuses a record length shorter than the fields plus
    // the deletion flag, so the divisions by recordLength below never divide by zero.
    if (!fieldList(header, recordLength)) return false;

    // Multiplied in 64 bits, since a damaged count could overflow 32. A header of 97 bytes and 10
    // records of 20 give 297, and a complete file then has 298 bytes with its end mark.
    const std::uint64_t expected = headerLength + std::uint64_t(count) * recordLength;
    if (size < expected) {
      problem("the header counts " + std::to_string(count) + " records but the file holds only " +
              std::to_string((size - headerLength) / recordLength));
      return false;
    }
    std::string tail;
    if (size == expected) {
      note("the end-of-file mark (0x1A) after the last record is missing; readers do without it");
    } else if (file.read(expected, std::size_t(std::min<std::uint64_t>(size - expected, 1)), tail) && tail[0] != 0x1A) {
      // What follows the counted records is not the end mark: records an interrupted append left
      // uncounted, or a record cut short.
      std::uint64_t extra = size - expected;
      std::string last;
      bool endMark = file.read(size - 1, 1, last) && last[0] == 0x1A;
      // A closing end mark is not record data, so it is taken off before testing for whole
      // records. With 297 bytes expected, records of 20 and a file of 338 ending in 0x1A, extra is
      // 41 and body 40: two uncounted records.
      std::uint64_t body = extra - (endMark ? 1 : 0);
      if (body % recordLength == 0)
        problem("the file holds " + std::to_string(body / recordLength) + " record(s) after the " + std::to_string(count) +
                " the header counts (an interrupted append; opening the table for writing adopts them)");
      else
        problem("the file has " + std::to_string(extra) + " bytes after the last record where the end-of-file mark belongs");
    } else if (size > expected + 1) {
      problem("the file has " + std::to_string(size - expected - 1) + " bytes after its end-of-file mark");
    }
    return true;
  }

  // Walks the 32-byte field descriptors up to the 0x0D terminator, adding up the widths to learn
  // where each field starts. A bad type or width only sets fatal, so the remaining fields are
  // still examined before the list is rejected.
  bool fieldList(const std::string &header, unsigned recordLength) {
    auto h = reinterpret_cast<const unsigned char *>(header.data());
    const std::size_t end = header.size();
    std::size_t at = 32;
    int offset = 0, n = 0;
    bool terminated = false, fatal = false;
    while (at < end) {
      if (h[at] == 0x0D) {
        terminated = true;
        break;
      }
      // A descriptor cut off by the end of the header ends the walk with terminated still false,
      // so it is reported as a missing terminator.
      if (at + 32 > end) break;
      ++n;
      std::size_t len = 0;
      while (len < 11 && h[at + len] != 0) ++len;
      std::string name(header.data() + at, len);
      char type = char(h[at + 11]);
      int length = h[at + 16], decimals = h[at + 17];
      // In these formats a character field wider than 255 keeps the high byte of its width in the
      // decimals byte: 44 with decimals 1 means 300.
      if (type == 'C' && !isVfp(version_) && version_ != 0x83) length += 256 * decimals;
      std::string which = "field " + std::to_string(n) + " (" + name + ")";
      // 0 means the type has no single fixed width; the types that allow a choice are tested
      // separately below.
      int fixed = std::string_view("DLIYT").find(type) != std::string_view::npos ? (type == 'L' ? 1 : type == 'I' ? 4 : 8) : 0;
      if (std::string_view("CNFDLMIYTBGP0").find(type) == std::string_view::npos || type == 0) {
        problem(which + " has type " + hexByte(std::uint8_t(type)) + ", which no table of these formats holds");
        fatal = true;
      } else if (length == 0 || (fixed && length != fixed) || (type == 'B' && isVfp(version_) && length != 8) ||
                 ((type == 'M' || type == 'G' || type == 'P') && length != 4 && length != 10) ||
                 (type == 'B' && !isVfp(version_) && length != 8 && length != 10)) {
        problem(which + " of type " + std::string(1, type) + " has an impossible width (" + std::to_string(length) + ")");
        fatal = true;
      }
      // The stored start counts from the deletion flag at byte 0, so the first field is expected
      // at 1. A mismatch is reported but is not fatal.
      if (isVfp(version_) && le32(h + at + 12) != std::uint32_t(offset + 1))
        problem(which + " says it starts at byte " + std::to_string(le32(h + at + 12)) + " of the record, but starts at " +
                std::to_string(offset + 1));
      offset += length;
      at += 32;
    }
    if (!terminated) {
      problem("the field list has no terminator (0x0D) within the header's " + std::to_string(end) + " bytes");
      return false;
    }
    if (n == 0) {
      problem("the table has no fields");
      return false;
    }
    if (fatal) return false;
    if (recordLength < std::uint32_t(offset + 1)) {
      problem("the record length " + std::to_string(recordLength) + " is shorter than its fields (" +
              std::to_string(offset + 1) + " with the deletion flag)");
      return false;
    }
    if (recordLength > std::uint32_t(offset + 1))
      note("the record length " + std::to_string(recordLength) + " is longer than its fields (" + std::to_string(offset + 1) + ")");
    // Here at is the position of the terminator, so at + 1 is where the backlink area would begin.
    if (isVfp(version_) && end < at + 1 + 263)
      note("the header has no room for Visual FoxPro's 263-byte backlink area");
    return true;
  }

  std::string where(std::uint32_t recno, const Field &f) const {
    return "record " + std::to_string(recno) + ", field " + f.name + ": ";
  }

  // Scans every record once, checking field contents and collecting the extent of each memo.
  // Overlaps and the free-block pointer are judged only after the scan, when all extents are
  // known.
  void records(const Table &t) {
    const auto &fields = t.fields();
    bool memos = std::any_of(fields.begin(), fields.end(), [&](const Field &f) { return isMemoField(f, version_); });
    std::map<std::uint32_t, std::uint32_t> memoOwner; // first block -> record
    // The range is half open: a memo ending at byte 428 does not collide with one beginning there.
    struct Span {
      std::uint64_t begin, end; // bytes of the memo file a memo takes, its end mark included
      std::uint32_t recno;
      std::string field;
    };
    std::vector<Span> spans;
    std::uint64_t memoEnd = 0;
    std::uint32_t memoBlock = 0;
    std::string memoPath;
    if (memos) {
      memoPath = memoPathOf(path_, version_ == 0x83);
      memoBlock = memoBlockSize(memoPath);
    }
    r_.records = t.physicalCount();
    t.scanAll([&](const RecordView &v) {
      const std::uint32_t recno = v.recno();
      // Needs at least one field, which fieldList has made sure of.
      char flag = *(v.raw(0).data() - 1); // the first field starts right after the flag byte
      if (flag != ' ' && flag != '*')
        problem("record " + std::to_string(recno) + ": the deletion flag is " + hexByte(std::uint8_t(flag)) +
                ", neither blank nor *");
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field &f = fields[i];
        std::string_view raw = v.raw(int(i));
        // The try surrounds a single field, so an error in one value leaves the rest of the record
        // and the scan going.
        try {
          if (isMemoField(f, version_)) {
            std::uint32_t block = memoPointer(raw);
            // Read even when the pointer is 0, so that an error from the engine still reaches the
            // catch below. memoPointer also gives 0 for text that is not a number.
            std::string value = v.memo(int(i));
            if (block == 0) continue;
            auto [it, fresh] = memoOwner.emplace(block, recno);
            if (!fresh)
              problem(where(recno, f) + "memo block " + std::to_string(block) + " is also used by record " +
                      std::to_string(it->second));
            // A dBase III memo takes its text and one end mark byte; the others have an 8-byte
            // block header before the data. With 64-byte blocks, 100 bytes in block 5 cover bytes
            // 320 to 428.
            std::uint64_t used = version_ == 0x83 ? value.size() + 1 : value.size() + 8;
            memoEnd = std::max(memoEnd, std::uint64_t(block) * memoBlock + used);
            // A block used twice gets only one span; it has been reported as shared already and
            // would otherwise also show up as overlapping itself.
            if (fresh) spans.push_back({std::uint64_t(block) * memoBlock, std::uint64_t(block) * memoBlock + used, recno, f.name});
            continue;
          }
          switch (f.type) {
          case 'N':
          case 'F':
            if (!Decimal::parse(raw)) problem(where(recno, f) + "\"" + std::string(text::trim(raw)) + "\" is not a number");
            break;
          case 'D':
            if (!dateIsValid(v, int(i))) problem(where(recno, f) + "\"" + std::string(raw) + "\" is not a date");
            break;
          case 'T': {
            Date d = v.dateTime(int(i)).date;
            // A blank value is allowed; it simply means nothing was entered.
            if (!d.blank() && d.year < 1) problem(where(recno, f) + "the date and time are impossible");
            break;
          }
          case 'L':
            if (std::string_view("TtFfYyNn? ").find(raw[0]) == std::string_view::npos)
              problem(where(recno, f) + "\"" + std::string(raw) + "\" is not a logical value");
            break;
          // Only doubles arrive here, as the 10-wide memo kind of B was handled above.
          case 'B':
            if (!std::isfinite(v.real(int(i)))) problem(where(recno, f) + "the stored double is not a finite number");
            break;
          default: break;
          }
        } catch (const TableError &e) {
          problem(withoutPlace(e.what(), t, recno, f));
        }
      }
      return true;
    });
    // A memo that reaches into the next one has lost its end (a dBase III memo runs on to the next
    // end mark it meets).
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.begin < b.begin; });
    // Comparing neighbours is enough to notice any collision: a memo that reaches a later one must
    // also pass the start of the one right after it.
    for (std::size_t i = 1; i < spans.size(); ++i)
      if (spans[i - 1].end > spans[i].begin)
        problem("record " + std::to_string(spans[i - 1].recno) + ", field " + spans[i - 1].field +
                ": the memo runs into the memo of record " + std::to_string(spans[i].recno) +
                (version_ == 0x83 ? " (its end mark is lost)" : ""));
    if (memoBlock && version_ != 0x83) {
      // Compared as byte positions in 64 bits. If memos end at byte 428 with 64-byte blocks, a
      // next free block of 6 (byte 384) lies inside a memo, while 7 (byte 448) does not.
      std::uint32_t next = nextFreeBlock(memoPath);
      if (std::uint64_t(next) * memoBlock < memoEnd)
        problem("the memo file's next free block " + std::to_string(next) +
                " lies inside a memo in use; a program that trusts it would write over that memo");
      else if (std::uint64_t(next) * memoBlock > File(memoPath).size() + MemoFile::kMaxGap)
        problem("the memo file's next free block " + std::to_string(next) + " lies far past the end of the file");
    }
  }

  static bool dateIsValid(const RecordView &v, int field) {
    try {
      v.date(field);
      return true;
    } catch (const TableError &) {
      return false;
    }
  }

  // A 4-byte field holds the block number in binary, other widths hold it as decimal digits. Blank
  // or non-numeric text gives 0, meaning no memo. The value is capped at 0xFFFFFFFF on each digit,
  // so a long run of digits cannot wrap round to a plausible block.
  static std::uint32_t memoPointer(std::string_view raw) {
    if (raw.size() == 4) return le32(reinterpret_cast<const unsigned char *>(raw.data()));
    std::uint64_t block = 0;
    for (char c : text::trim(raw)) {
      if (c < '0' || c > '9') return 0;
      block = std::min<std::uint64_t>(block * 10 + std::uint64_t(c - '0'), 0xFFFFFFFF);
    }
    return std::uint32_t(block);
  }

  // The engine's messages begin with the table and the record; the report names them its own way.
  static std::string withoutPlace(const std::string &what, const Table &t, std::uint32_t recno, const Field &f) {
    std::string place = t.name() + ", record " + std::to_string(recno) + ", field " + f.name + ": ";
    // rfind with position 0 tests for a prefix only. A message that does not begin with this place
    // is kept whole.
    std::string rest = what.rfind(place, 0) == 0 ? what.substr(place.size()) : what;
    return "record " + std::to_string(recno) + ", field " + f.name + ": " + rest;
  }

  // Returns 0 when there is no readable memo file, which makes records() skip the free-block
  // check. Otherwise the size is fixed at 512 for dBase III, or comes from bytes 6 and 7 of the
  // memo header, high byte first: 00 40 is 64.
  std::uint32_t memoBlockSize(const std::string &memoPath) const {
    if (memoPath.empty()) return 0;
    if (version_ == 0x83) return 512;
    File m(memoPath);
    std::string h;
    if (!m.ok() || !m.read(0, 8, h)) return 0;
    auto u = reinterpret_cast<const unsigned char *>(h.data());
    return (std::uint32_t(u[6]) << 8) | u[7];
  }

  static std::uint32_t nextFreeBlock(const std::string &memoPath) {
    File m(memoPath);
    std::string h;
    if (!m.ok() || !m.read(0, 4, h)) return 0;
    return be32(reinterpret_cast<const unsigned char *>(h.data()));
  }

  // Tests the index from both sides: a walk through the tag shows whether its entries are right,
  // and a seek for each undeleted record shows whether it can be reached by key.
  void checkTag(Table &t, const TagDef &def) {
    const std::string name = "tag " + def.name + ": ";
    try {
      t.addTag(def);
      Cursor c(t, def.name);
      // Record numbers start at 1, so slot 0 stays unused and the extra element makes room for the
      // last record.
      std::vector<bool> seen(std::size_t(t.physicalCount()) + 1, false);
      std::uint32_t visited = 0;
      std::string previous;
      for (bool more = c.first(); more; more = c.next()) {
        std::uint32_t recno = c.recno();
        std::string key = c.key();
        if (seen[recno]) {
          problem(name + "record " + std::to_string(recno) + " appears twice");
          // Stops at the first repeat, because a walk that has come round in a circle might never
          // end.
          return;
        }
        seen[recno] = true;
        ++visited;
        // Equal keys in a row are in order; only a smaller one is reported. The first entry has
        // nothing to be compared with.
        if (visited > 1 && key < previous) problem(name + "record " + std::to_string(recno) + " is out of key order");
        if (key != t.keyOf(def.name, c.view()))
          problem(name + "record " + std::to_string(recno) + " is filed under a key that is not its own");
        previous = std::move(key);
      }
      if (visited != t.count())
        problem(name + "it holds " + std::to_string(visited) + " records of the " + std::to_string(t.count()) + " visible");
      Cursor s(t, def.name);
      for (std::uint32_t recno = 1; recno <= t.physicalCount(); ++recno) {
        RecordView v = t.view(recno);
        if (v.deleted()) continue;
        std::string key = t.keyOf(def.name, v);
        // Compares keys, not record numbers, since with duplicate keys the seek may rightly land
        // on another record. One failure ends the check of this tag.
        if (!s.seek(key) || s.key() != key) {
          problem(name + "a seek of record " + std::to_string(recno) + "'s key does not find it");
          return;
        }
      }
    } catch (const TableError &e) {
      problem(name + e.what());
    }
  }

  const std::string &path_;
  std::size_t max_;
  CheckReport &r_;
  // Set by structure() before anything reads it; it decides how field widths, B fields and memo
  // files are interpreted.
  std::uint8_t version_ = 0;
};

} // namespace

CheckReport checkTable(const std::string &path, const std::vector<TagDef> &tags, std::size_t maxProblems) {
  CheckReport report;
  Checker(path, maxProblems, report).run(tags);
  return report;
}

// Hands the opened table to the caller so it need not be opened again. Emptying opened first means
// it is null if the structure check or the open fails; a table with damaged records is still
// handed over, so the caller has to look at the report too.
CheckReport checkTable(const std::string &path, std::unique_ptr<Table> &opened, std::size_t maxProblems) {
  CheckReport report;
  opened.reset();
  Checker(path, maxProblems, report).run({}, &opened);
  return report;
}

} // namespace tables
