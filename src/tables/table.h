#pragma once

#include "tables/decimal.h"
#include "tables/text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The table engine: dBase III, FoxPro 2.x and Visual FoxPro tables with their memo files, in-memory
// index tags, record and header locks that other xBase programs respect, and writes ordered so that a
// killed process never leaves a table that cannot be opened. It knows nothing of what the tables hold.
namespace tables {

// Every failure of the engine: the text names the file and, where it matters, the record.
class TableError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
// A lock held by another process (or another open of the same table). The header lock that an
// append or a unit of work takes for a moment is waited for up to 2 seconds first; the other locks
// (records, the file, lockHeader()) are tried once.
class LockRefused : public TableError {
public:
  using TableError::TableError;
};

// A file held alone (`holdAlone`): while it lives, no other open of the file by this engine succeeds.
class FileHold {
public:
  explicit FileHold(int fd) : fd_(fd) {}
  ~FileHold();
  FileHold(const FileHold &) = delete;
  FileHold &operator=(const FileHold &) = delete;

private:
  int fd_;
};

// Holds a table's file alone, or throws LockRefused while another open has it (TableError when it
// cannot be opened at all). A file this user may write is held as an exclusive open holds it; one it
// may only read (a catalog installed read-only) is held for reading: refused while any other open
// has it, and keeping every later open out until the hold ends.
std::unique_ptr<FileHold> holdAlone(const std::string &path);
// The same, always by the rule for a file this user may only read.
std::unique_ptr<FileHold> holdAloneForReading(const std::string &path);

enum class Format : std::uint8_t {
  DBase3 = 0x03,
  DBase3Memo = 0x83,
  FoxPro2 = 0xF5,
  VisualFoxPro = 0x30,
  VisualFoxProAutoInc = 0x31,
};

struct FieldDef {
  std::string name; // up to 10 characters
  char type;        // C N F D L M I Y T B
  int length = 0;   // for C and N; the others have fixed lengths and may leave 0
  int decimals = 0;
};

struct Field {
  std::string name; // as stored (upper case for tables this engine writes)
  char type;
  int length;
  int decimals;
  int offset; // within the record, after the deletion flag byte
  std::uint8_t flags;
};

struct Date {
  int year = 0, month = 0, day = 0;
  bool blank() const { return year == 0; }
  std::string ymd() const; // "YYYYMMDD", blanks when blank
  std::string mdy() const; // "MM/DD/YYYY", blanks when blank
  friend bool operator==(const Date &, const Date &) = default;
};

struct DateTime {
  Date date;
  int milliseconds = 0; // since midnight
};

class Table;

// The year of a header's last-update date from its stored byte. FoxPro-family writers store the year
// less 1900 (126 for 2026); dBase III writers store two digits (26 for 2026). Two digits below 80 are
// taken as 20xx. The engine writes the year less 1900.
int headerYear(std::uint8_t stored);

// One record's bytes, read-only, with typed readers. Valid while the table (or the Record that owns
// the bytes) lives and the table is not refreshed.
class RecordView {
public:
  RecordView() = default;
  RecordView(const Table *table, const char *bytes, std::uint32_t recno)
      : table_(table), bytes_(bytes), recno_(recno) {}

  std::uint32_t recno() const { return recno_; }
  bool deleted() const { return bytes_[0] == '*'; }
  char deletionFlag() const { return bytes_[0]; } // as stored: blank, "*", or what another writer left
  std::string_view stored() const;                // the whole record as stored, its deletion flag first
  const Table &table() const { return *table_; }

  std::string_view raw(int field) const;         // the field's bytes as stored
  std::string_view raw(std::string_view name) const;
  // C (and any text-like field): the stored text, blank-filled to the field's width.
  std::string str(int field) const;
  std::string str(std::string_view name) const;
  std::string_view trimmed(int field) const;
  std::string_view trimmed(std::string_view name) const;
  // N, F, I, Y (and B as far as it is exact): the value. Garbage in a number field is a TableError.
  Decimal num(int field) const;
  Decimal num(std::string_view name) const;
  std::int64_t integer(int field) const; // num() cut to a whole number
  std::int64_t integer(std::string_view name) const;
  double real(int field) const;          // B (double) fields, and N/F for display only
  // T, t, Y, y are true; F, f, N, n, blank and ? (not yet known) false; anything else is garbage, a
  // TableError naming the table, record and field.
  bool logical(int field) const;
  bool logical(std::string_view name) const;
  Date date(int field) const;            // D and T fields; blank date is blank, impossible date a TableError
  Date date(std::string_view name) const;
  DateTime dateTime(int field) const;    // T fields
  std::string memo(int field) const;     // M, G, (and B/W of memo kind): the memo text
  std::string memo(std::string_view name) const;

protected:
  std::int64_t integerSlow(int field) const;
  bool logicalSlow(int field) const;
  const Table *table_ = nullptr;
  const char *bytes_ = nullptr;
  std::uint32_t recno_ = 0;
  friend class Table;

// The year of a header's last-update date from its stored byte. FoxPro-family writers store the year
// less 1900 (126 for 2026); dBase III writers store two digits (26 for 2026). Two digits below 80 are
// taken as 20xx. The engine writes the year less 1900.
int headerYear(std::uint8_t stored);
};

// A record's own copy, which can be changed and then appended or written back.
class Record : public RecordView {
public:
  Record() = default;
  Record(const Record &o);
  Record &operator=(const Record &o);
  Record(Record &&o) noexcept;
  Record &operator=(Record &&o) noexcept;

  // Text is cut or blank-filled to the field's width, in the table's own code page. Only C fields
  // cut: a text longer than any other field is a TableError.
  void set(int field, std::string_view text);
  void set(std::string_view name, std::string_view text);
  void setNum(int field, const Decimal &value); // rounded to the field's decimals; too wide is a TableError
  void setNum(std::string_view name, const Decimal &value);
  void setLogical(int field, bool value);
  void setLogical(std::string_view name, bool value);
  void setDate(int field, const Date &value);
  void setDate(std::string_view name, const Date &value);
  void setMemo(int field, std::string text);
  void setMemo(std::string_view name, std::string text);

  const std::string &bytes() const { return buffer_; }
  bool memosPending() const { return !memos_.empty(); } // memo values set, not yet written

private:
  std::string buffer_;
  std::map<int, std::string> memos_; // memo values to be written with the record
  friend class Table;

// The year of a header's last-update date from its stored byte. FoxPro-family writers store the year
// less 1900 (126 for 2026); dBase III writers store two digits (26 for 2026). Two digits below 80 are
// taken as 20xx. The engine writes the year less 1900.
int headerYear(std::uint8_t stored);
};

// A piece of a tag's key. Keys are texts of fixed width made of such pieces.
struct KeyPart {
  enum Kind { Text, Upper, Number } kind = Text;
  std::string field;
  int width = 0; // Number: right-aligned whole number in this width; Text/Upper: 0 = the field's width
  static KeyPart text(std::string f, int w = 0) { return {Text, std::move(f), w}; }
  static KeyPart upper(std::string f, int w = 0) { return {Upper, std::move(f), w}; }
  static KeyPart number(std::string f, int w) { return {Number, std::move(f), w}; }
};

struct TagDef {
  std::string name;
  std::vector<KeyPart> parts;
};

enum class OpenMode {
  Shared,    // read and write, together with other processes
  Exclusive, // read and write, no other open anywhere
  ReadOnly,  // read only, shared with others; the whole file is mapped into memory (catalog tables)
};

class Cursor;

class Table {
public:
  // Opens an existing table. A table that an interrupted append left with a short header count is
  // repaired when the file can be written (see warnings()); damage that cannot be repaired is an error.
  static std::unique_ptr<Table> open(const std::string &path, OpenMode mode = OpenMode::Shared);
  // Creates a new table (FoxPro 2.x layout; an .fpt beside it when a field is a memo), replacing any
  // file of that name, and opens it.
  static std::unique_ptr<Table> create(const std::string &path, const std::vector<FieldDef> &fields,
                                       OpenMode mode = OpenMode::Shared, std::uint8_t codePage = 0x03);
  ~Table();
  Table(const Table &) = delete;
  Table &operator=(const Table &) = delete;

  const std::string &path() const { return path_; }
  std::string name() const; // file name without folder and extension
  Format format() const { return format_; }
  std::uint8_t codePage() const { return codePage_; }
  OpenMode mode() const { return mode_; }
  const std::vector<Field> &fields() const { return fields_; }
  int fieldIndex(std::string_view name) const; // case-insensitive; a missing field is a TableError
  int findField(std::string_view name) const;  // -1 when missing
  int recordLength() const { return recordLength_; }
  int headerLength() const { return headerLength_; }
  Date lastUpdate() const { return lastUpdate_; } // see headerYear()
  // What opening found and mended, one line each, naming the file: an interrupted pack completed,
  // uncounted records an interrupted append left taken in (or, read-only or on a full disk, left
  // unread), stray bytes after the last record removed or left. Empty for a sound table; callers
  // show these lines to the user, since a repair may have added records they did not expect.
  const std::vector<std::string> &warnings() const { return warnings_; }
  // How often the records were read in from the file (the open counts one): for tests and
  // diagnostics, to see that walking a shared table does not re-read it.
  std::uint64_t loadCount() const { return loads_; }

  // Records as stored, deleted ones included (1-based record numbers).
  std::uint32_t physicalCount() const { return count_; }
  // Records not marked deleted.
  std::uint32_t count() const;
  RecordView view(std::uint32_t recno) const; // any record, deleted or not
  Record read(std::uint32_t recno) const;
  Record blank() const;

  // Calls `f` for each record that is not deleted, in stored order; `f` returns false to stop.
  // Inline, so that the callback is too: a full scan calls it for every record.
  template <class F> void scan(F &&f) const;
  // The same over every record, deleted ones included. A pass over a mapped table gives the pages
  // it has read back to the system's cache as it goes (a later look maps them again), so that it
  // holds no more of the file than the stretch it is in.
  template <class F> void scanAll(F &&f) const;
  // One pass over a table straight from its file, in blocks, without holding it in memory: for
  // tools and exports over tables of any size. The view given to `f` lasts for that call only.
  static void scanFile(const std::string &path, const std::function<bool(const RecordView &)> &f);
  // The same with the callback inlined, for the hottest loops.
  template <class F> static void scanFileWith(const std::string &path, F &&f);

  std::uint32_t append(const Record &record); // returns the new record number
  // Appends the record already marked deleted, in the same single write: a place that a unit of
  // work fills and recalls later, invisible to every reader from the first byte on.
  std::uint32_t appendDeleted(const Record &record);
  // Gives back the places appended last, from record `first` on, when every one is still a blank
  // marked deleted and nothing was appended after them: what a change that failed before using
  // them set aside leaves the table as it was. False, changing nothing, otherwise.
  bool giveBack(std::uint32_t first);
  // Appends `n` blank records already marked deleted in one write, the count raised once after it:
  // places that a unit of work fills and recalls later. Returns the first one's record number.
  std::uint32_t appendDeletedBlanks(std::uint32_t n);
  void update(const Record &record);          // writes the record back at its record number
  void remove(std::uint32_t recno);           // marks it deleted
  // Writes the record's changed memos to new blocks and sets its pointers, ahead of an update.
  void storeMemos(Record &record);
  void recall(std::uint32_t recno);
  // One unit of work's changes to this table, in order: each as update() ('U', the whole record's
  // bytes), remove() ('D') or recall() ('R') would make it, a record number past the end skipped. The
  // changed records are written in contiguous runs (a recalled record's bytes before its mark), the
  // header once after them, and the tags brought up to date once.
  struct Change {
    char op;
    std::uint32_t recno;
    std::string_view bytes;
  };
  void applyChanges(const std::vector<Change> &changes);
  // Makes what was written to the table (and its memo file) durable; or, not waiting, only starts
  // it on its way to the disk, so that a later sync finds less to do.
  void sync(bool wait = true);
  // Removes the deleted records and the memo file's dead blocks. Needs an exclusive open.
  void pack(const std::function<void(std::uint32_t done, std::uint32_t total)> &progress = {});
  // The same in two halves, so that several tables can be packed as one step. stagePack writes the
  // kept records and their memos to new files beside the table and changes nothing of it: an
  // exception from `progress` (a cancel), dropPack() or a kill leaves the table as it was.
  // commitPacks puts the staged files of every table given in place, each table whole, and reads
  // them in; from its first change on it is finished by the next open if it is killed.
  void stagePack(const std::function<void(std::uint32_t done, std::uint32_t total)> &progress = {});
  void dropPack();
  static void commitPacks(const std::vector<Table *> &tables);

  // Tags live in memory and follow every change; reindex() rebuilds them all from the table.
  void addTag(const TagDef &tag);
  bool hasTag(std::string_view name) const;
  void removeTags();
  void removeTag(std::string_view name); // no such tag: nothing happens
  void reindex();
  std::string keyOf(std::string_view tag, const RecordView &record) const;

  // Locks. Refused at once with LockRefused when another process holds them.
  void lockRecord(std::uint32_t recno);
  bool tryLockRecord(std::uint32_t recno);
  void unlockRecord(std::uint32_t recno);
  void unlockAll();
  void lockHeader();
  bool tryLockHeader();
  void unlockHeader();
  bool headerLocked() const { return headerLocked_; }

  // A mark in the header (the byte dBase IV keeps for an incomplete transaction) that a unit of
  // work of some desktop may be under way on this table: set before the unit's first change and
  // cleared once no journal is left in the folder. Every write that finds it set first has the
  // units of dead desktops finished or undone (see UnitOfWork), so that no write ever lands on
  // records a dead unit left half made.
  void markUnitPending(bool pending);
  bool unitPendingMarked() const;
  // The table of this file that this process already has open for writing, or null: recovery works
  // through it, so that a lock this process holds on the table never stands in its own way.
  static Table *openFor(const std::string &path);

  // Takes in what other processes wrote since the last look. Every read through a Cursor does this.
  void refresh();

  // Refuses every later write with a TableError of `why`: for a folder on a file server known to
  // lose what other machines write.
  void refuseWrites(std::string why) { refusal_ = std::move(why); }
  // Throws the TableError a write would meet (read-only open, writes refused).
  void requireWritable() const;

  struct Tag;
  const Tag &tag(std::string_view name) const;

  // What a pass in record order over a mapped table has read, given back a stretch at a time (see
  // scanAll()); nothing for a table held in memory. at() is told each record the pass reads.
  class PassRelease {
  public:
    explicit PassRelease(const Table &t)
        : t_(t), every_(t.mapped_ ? std::max<std::uint32_t>(1, kStretch / std::uint32_t(t.recordLength_)) : 0) {}
    ~PassRelease() {
      if (every_) t_.releaseRecords(from_, at_ + 1);
    }
    PassRelease(const PassRelease &) = delete;
    PassRelease &operator=(const PassRelease &) = delete;
    void at(std::uint32_t recno) {
      at_ = recno;
      if (every_ && recno - from_ >= every_) t_.releaseRecords(from_, recno), from_ = recno;
    }

  private:
    static constexpr std::uint32_t kStretch = 2u << 20;
    const Table &t_;
    std::uint32_t every_, from_ = 1, at_ = 0;
  };

private:
  Table() = default;
  static std::unique_ptr<Table> openHeaderOnly(const std::string &path);
  void settlePack();
  std::uint32_t repairTail(std::string &image, std::uint32_t count);
  void noteTail(std::uint64_t fileSize, std::uint32_t count);
  void writeOrUndo(std::uint64_t offset, std::size_t span, const std::function<void()> &write);
  void readRecordBlock(std::uint32_t first, std::size_t n, char *out) const;
  void readHeader(bool initial);
  void unmapRecords();
  void dropStaleTail(std::uint64_t end);
  void loadAll();
  void checkIntegrity();
  void rebuildTags();
  static void buildTag(Tag &tag, const Table &table);
  void tagInsert(std::uint32_t recno, const RecordView &r);
  void tagErase(std::uint32_t recno);
  void tagsAfterChanges(const std::vector<std::uint32_t> &touched, const std::string &wasMarks);
  const char *recordBytes(std::uint32_t recno) const {
    return (mapped_ ? mapped_ : memory_.data()) + headerLength_ + std::size_t(recno - 1) * std::size_t(recordLength_);
  }
  void countDeleted() const;
  void releaseRecords(std::uint32_t first, std::uint32_t end) const;
  void writeRecordBytes(std::uint32_t recno, const char *bytes, bool withEof);
  void writeHeaderCount(std::uint32_t count);
  void cutStrayTail(std::uint64_t end);
  void stampChange();
  std::uint32_t appendMarked(const Record &record, bool deleted);
  std::string writeMemos(Record &record);
  void refreshUnderLock();
  void setDeletionMark(std::uint32_t recno, bool deleted);
  // On a file server: what the lock guards read past the caches, writes pushed before the lock goes.
  void dropCaches();
  void pushWrites();
  void judgeShape(std::uint64_t size, std::int64_t timeNs);
  std::uint32_t visibleCountNow() const;

  friend class RecordView;
  friend class Record;
  friend class Cursor;
  friend class MemoFile;

  std::string path_;
  OpenMode mode_ = OpenMode::Shared;
  int fd_ = -1;
  Format format_ = Format::FoxPro2;
  std::uint8_t codePage_ = 0;
  std::uint8_t tableFlags_ = 0;
  int headerLength_ = 0;
  int recordLength_ = 0;
  std::uint32_t count_ = 0;
  std::uint32_t change_ = 0; // change stamp of the last header seen
  // The file's size and change time when its shape was last judged: a refresh re-reads only when
  // the file changed since, whatever trails the records. An exclusive open keeps the size through
  // its own writes.
  std::uint64_t judgedSize_ = 0;
  std::int64_t judgedTime_ = -1;
  std::uint64_t loads_ = 0;
  Date lastUpdate_;
  std::vector<Field> fields_;
  std::vector<std::string> warnings_;
  std::string memory_; // the whole file; a read-only open mapped: its header
  const char *mapped_ = nullptr; // a read-only open: the file mapped, header and records
  std::size_t mappedSize_ = 0;
  mutable std::string scratch_;
  std::unique_ptr<class MemoFile> memo_;
  std::vector<std::unique_ptr<Tag>> tags_;
  mutable std::uint32_t deletedCount_ = 0;
  // A mapped table's deleted records are counted by the first pass over all of them (a full scan,
  // a tag's build), not by the open, which then touches no record.
  mutable bool deletedKnown_ = true;
  bool headerLocked_ = false;
  std::uint64_t dev_ = 0, ino_ = 0; // the file's identity, for openFor()
  bool headerOnly_ = false; // scanFile: the records are read in blocks, not held
  bool onServer_ = false;   // a shared or exclusive open on a network or FUSE file system
  std::string refusal_;     // why writes are refused; empty when they are not
  std::vector<std::uint32_t> lockedRecords_;
  struct StagedPack;
  std::unique_ptr<StagedPack> staged_; // a pack written beside the table, not yet in place
  void commitStaged();
};

// Traverses a table in stored order or in a tag's order, ascending or descending, over the records
// that are not deleted and pass the filter.
class Cursor {
public:
  explicit Cursor(Table &table, std::string_view tag = {});
  void setOrder(std::string_view tag); // empty: stored order
  void setFilter(std::function<bool(const RecordView &)> filter);
  void setDescending(bool descending) { descending_ = descending; }

  bool first();
  bool last();
  bool next();
  bool prev();
  // First record (in the order's direction) whose key begins with `prefix`; false and at end if none.
  bool seek(std::string_view prefix);
  // First record whose key is equal to or after `text` (ascending); false and at end if none.
  bool seekAtLeast(std::string_view text);
  // Back to a given record number (after a change elsewhere); false when it is gone or filtered out.
  bool go(std::uint32_t recno);

  bool eof() const { return recno_ == 0; }
  std::uint32_t recno() const { return recno_; }
  RecordView view() const;
  Record record() const;
  std::string key() const; // key of the current record in the current order

  Table &table() { return table_; }

private:
  bool settle(std::size_t pos, int step); // from a position in the order, move to the first visible
  bool settleNatural(std::uint32_t recno, int step);
  bool passes(const RecordView &r) const;
  void sync();

  Table &table_;
  const Table::Tag *tag_ = nullptr;
  std::string tagName_;
  std::function<bool(const RecordView &)> filter_;
  bool descending_ = false;
  std::uint32_t recno_ = 0;
  std::size_t pos_ = 0;
};

template <class F> void Table::scanFileWith(const std::string &path, F &&f) {
  auto t = openHeaderOnly(path);
  const auto length = std::size_t(t->recordLength_);
  // Blocks of about two megabytes: large reads, each block still in cache while it is decoded.
  // A small table gets a block of its own size, not two megabytes to clear.
  const std::size_t perBlock =
      std::max<std::size_t>(1, std::min<std::size_t>((std::size_t(1) << 21) / length, t->count_));
  std::vector<char> block(perBlock * length);
  for (std::uint32_t first = 1; first <= t->count_;) {
    const std::size_t n = std::min<std::size_t>(perBlock, std::size_t(t->count_ - first + 1));
    t->readRecordBlock(first, n, block.data());
    for (std::size_t i = 0; i < n; ++i) {
      const char *b = block.data() + i * length;
      if (b[0] == '*') continue;
      if (!f(RecordView(t.get(), b, first + std::uint32_t(i)))) return;
    }
    first += std::uint32_t(n);
  }
}

template <class F> void Table::scanAll(F &&f) const {
  PassRelease pass(*this);
  for (std::uint32_t r = 1; r <= count_; ++r) {
    pass.at(r);
    if (!f(RecordView(this, recordBytes(r), r))) return;
  }
}

template <class F> void Table::scan(F &&f) const {
  std::uint32_t deleted = 0;
  bool whole = true;
  scanAll([&](const RecordView &v) {
    if (v.deleted()) return ++deleted, true;
    return whole = f(v);
  });
  if (whole && !deletedKnown_) deletedCount_ = deleted, deletedKnown_ = true;
}

// The readers every scan calls for every field, kept inline.
inline std::string_view RecordView::raw(int field) const {
  const Field &f = table_->fields_[std::size_t(field)];
  return {bytes_ + 1 + f.offset, std::size_t(f.length)};
}

inline std::string_view RecordView::trimmed(int field) const { return text::trim(raw(field)); }

inline bool RecordView::logical(int field) const {
  std::string_view r = raw(field);
  if (r.empty()) return false;
  switch (r[0]) {
  case 'T': case 't': case 'Y': case 'y': return true;
  case 'F': case 'f': case 'N': case 'n': case ' ': case '?': return false;
  default: return logicalSlow(field);
  }
}

inline std::int64_t RecordView::integer(int field) const {
  const Field &f = table_->fields_[std::size_t(field)];
  if (f.type == 'N' && f.decimals == 0 && f.length <= 18) {
    // A whole number right-aligned in blanks; anything else takes the general path and its errors.
    const char *p = bytes_ + 1 + f.offset, *end = p + f.length;
    while (p < end && *p == ' ') ++p;
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    if (p < end) {
      std::int64_t v = 0;
      const char *q = p;
      while (q < end && *q >= '0' && *q <= '9') v = v * 10 + (*q++ - '0');
      if (q == end) return negative ? -v : v;
    } else if (!negative) {
      return 0;
    }
  }
  return integerSlow(field);
}

} // namespace tables
