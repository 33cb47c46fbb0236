#include "tables/table_internal.h"

#include "tables/file_lock.h"
#include "tables/share.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tables {

using namespace detail;

namespace {

// Holds the header lock for the length of one write, unless the caller already holds it. The lock
// is only ever held for the few system calls of a write, so a short wait for it is not a user wait.
class BriefHeaderLock {
public:
  explicit BriefHeaderLock(Table &t) : t_(t) {
    // taken_ stays false here, so the destructor leaves the caller's own lock in place.
    if (t_.headerLocked()) return;
    // 400 tries 5 ms apart amount to about two seconds before LockRefused is thrown.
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

// Every table this process has open for writing.
std::vector<Table *> &openTables() {
  static std::vector<Table *> tables;
  return tables;
}

constexpr std::size_t kPendingByte = 14;

std::mt19937 &stampSource() {
  static std::mt19937 gen{std::random_device{}() ^ std::uint32_t(::getpid())};
  return gen;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Opening and the header

Table::~Table() {
  unmapRecords();
  auto &open = openTables();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  if (fd_ >= 0) ::close(fd_); // closing the descriptor gives up every lock taken through it
}

void Table::unmapRecords() {
  if (mapped_) ::munmap(const_cast<char *>(mapped_), mappedSize_);
  mapped_ = nullptr;
  mappedSize_ = 0;
}

FileHold::~FileHold() { ::close(fd_); }

std::unique_ptr<FileHold> holdAlone(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) return holdAloneForReading(path);
  if (fd < 0) throw TableError("Cannot open " + path + ": " + std::strerror(errno));
  auto hold = std::make_unique<FileHold>(fd);
  if (!file_lock::tryLock(fd, file_lock::kOpenMode, file_lock::Kind::Write))
    throw LockRefused(fileName(path) + " is in use by another user");
  return hold;
}

std::unique_ptr<FileHold> holdAloneForReading(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw TableError("Cannot open " + path + ": " + std::strerror(errno));
  auto hold = std::make_unique<FileHold>(fd);
  // The whole-file lock keeps later read-only opens out; the test after it finds the opens that were
  // there before, peers that take only the byte-range lock among them. The read lock then keeps out
  // an exclusive open by a user who may write the file.
  if (!file_lock::tryHoldFile(fd) || file_lock::heldByOther(fd, file_lock::kOpenMode) ||
      !file_lock::tryLock(fd, file_lock::kOpenMode, file_lock::Kind::Read))
    throw LockRefused(fileName(path) + " is in use by another user");
  return hold;
}

std::string Table::name() const {
  std::string n = fileName(path_);
  // Cuts at the last dot only, so A.B.DBF gives A.B.
  auto dot = n.find_last_of('.');
  return dot == std::string::npos ? n : n.substr(0, dot);
}

// Returns the first match without regard to case, or -1; fieldIndex() is the variant that throws.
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
  bool exclusive = mode == OpenMode::Exclusive;
  for (int tries = 0;; ++tries) {
    t->fd_ = ::open(path.c_str(), (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (t->fd_ < 0) throw TableError("Cannot open " + path + ": " + std::strerror(errno));
    if (!file_lock::tryLock(t->fd_, file_lock::kOpenMode, exclusive ? file_lock::Kind::Write : file_lock::Kind::Read) ||
        (mode == OpenMode::ReadOnly && !file_lock::tryShareFile(t->fd_)))
      throw LockRefused(fileName(path) + (exclusive ? " is in use by another user" : " is in exclusive use by another user"));
    // A pack or a restore puts a new file in the table's place while it holds the old one: a lock
    // granted on a file that no longer bears the name would guard nothing, so the name is opened again.
    struct stat held {}, named {};
    if (tries == 10 || ::fstat(t->fd_, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
        (held.st_ino == named.st_ino && held.st_dev == named.st_dev))
      break;
    ::close(t->fd_);
  }
  // Judged once: the costs of a share are paid on a share only.
  t->onServer_ = mode != OpenMode::ReadOnly && share::onServer(t->fd_);
  if (t->onServer_) share::dropCache(t->fd_);

  t->settlePack();

  t->readHeader(true);
  if (mode != OpenMode::ReadOnly) {
    struct stat st {};
    if (::fstat(t->fd_, &st) == 0) t->dev_ = std::uint64_t(st.st_dev), t->ino_ = std::uint64_t(st.st_ino);
    openTables().push_back(t.get());
  }
  return t;
}

Table *Table::openFor(const std::string &path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return nullptr;
  Table *found = nullptr;
  for (Table *t : openTables())
    if (t->dev_ == std::uint64_t(st.st_dev) && t->ino_ == std::uint64_t(st.st_ino) && (!found || t->headerLocked()))
      found = t;
  return found;
}

bool Table::unitPendingMarked() const { return memory_.size() > kPendingByte && memory_[kPendingByte] != 0; }

void Table::markUnitPending(bool pending) {
  requireWritable();
  BriefHeaderLock lock(*this);
  char h[32];
  readAll(fd_, h, sizeof h, 0, path_);
  const char mark = pending ? 1 : 0;
  if (h[kPendingByte] != mark) writeAll(fd_, &mark, 1, kPendingByte, path_), pushWrites();
  memory_[kPendingByte] = mark;
}

void Table::readHeader(bool initial) {
  const std::string file = fileName(path_);
  auto damaged = [&](const std::string &why) { return TableError(file + " is damaged: " + why); };
  share::FileState st;
  auto currentSize = [&] {
    st = share::stateOf(fd_, onServer_, path_);
    return st.size;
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
  // A file server may still give the size from before another machine's append, while the header
  // read past the caches already counts it: the reads of the records are the server's answer.
  if (onServer_) fileSize = std::max(fileSize, std::min(kMaxFile, std::uint64_t(headerLength) + std::uint64_t(count) * recordLength));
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
          ((f.type == 'M' || f.type == 'G' || f.type == 'P') && f.length != 4 && f.length != 10) ||
          (f.type == 'B' && !isVisualFoxPro(format) && f.length != 8 && f.length != 10))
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
  unmapRecords();
  if (!headerOnly_ && mode_ == OpenMode::ReadOnly && recordsBytes) {
    // A read-only table is looked at in place: the file's pages are mapped, not zero-filled and
    // copied. Catalog tables are replaced by renaming a new file over them, which leaves this map
    // on the old one.
    const std::size_t span = std::size_t(headerLength) + recordsBytes;
    void *m = ::mmap(nullptr, span, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (m != MAP_FAILED) mapped_ = static_cast<const char *>(m), mappedSize_ = span;
  }
  if (!headerOnly_ && !mapped_) {
    image.resize(std::size_t(headerLength) + recordsBytes);
    if (recordsBytes) readAll(fd_, image.data() + headerLength, recordsBytes, std::uint64_t(headerLength), path_);
  }

  // The shape is judged by the size and change time taken with the header: a change after them
  // shows as a change at the next refresh.
  judgeShape(fileSize, st.timeNs);
  const std::uint64_t counted = std::uint64_t(headerLength) + recordsBytes;
  if (initial && !headerOnly_ && fileSize > counted + 1) {
    if (mode_ != OpenMode::ReadOnly && tryLockHeader()) count = repairTail(image, count);
    else if (mode_ == OpenMode::ReadOnly) noteTail(fileSize, count);
  }
  const char *hh = image.data();
  count_ = count;
  change_ = le32(hh + 16);
  lastUpdate_ = Date{headerYear(static_cast<std::uint8_t>(hh[1])), static_cast<std::uint8_t>(hh[2]),
                     static_cast<std::uint8_t>(hh[3])};
  memory_ = std::move(image);
  deletedCount_ = 0;
  deletedKnown_ = true;
  if (headerOnly_) return;
  ++loads_;
  if (mapped_) deletedKnown_ = false;
  else countDeleted();
  rebuildTags();
}

// Assembles the whole header in memory, writes it to a temporary file, renames that into place and
// opens the result in the given mode.
std::unique_ptr<Table> Table::create(const std::string &path, const std::vector<FieldDef> &defs, OpenMode mode,
                                     std::uint8_t codePage) {
  if (defs.empty()) throw TableError("Cannot create " + path + ": a table needs at least one field");
  bool hasMemo = false;
  std::string header(32, '\0');
  // Starts at 1 for the deletion mark that precedes the fields.
  int recordLength = 1;
  std::vector<std::string> seen;
  for (const FieldDef &d : defs) {
    std::string name = text::upper(d.name);
    // Ten characters leave room for the closing zero in the descriptor's 11-byte name.
    if (name.empty() || name.size() > 10) throw TableError("Cannot create " + path + ": bad field name \"" + d.name + "\"");
    // Names are compared after upper-casing, so Name and NAME clash.
    if (std::find(seen.begin(), seen.end(), name) != seen.end())
      throw TableError("Cannot create " + path + ": field " + name + " is given twice");
    seen.push_back(name);
    int length = d.length, decimals = d.decimals;
    // A length of -1 marks an impossible definition and is reported after the switch. Types with a
    // fixed width ignore the length asked for.
    switch (d.type) {
    case 'C': if (length < 1 || length > 254) length = -1; decimals = 0; break;
    // Decimals need room for the point and one digit before it: a width of 5 allows at most 3.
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
    // Unlike Field::offset, the offset stored in the file counts the deletion mark, so the first
    // field gets 1.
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
      // Narrowing the memo pointers from 10 to 4 bytes moves the fields behind them, so the
      // offsets and the record length are worked out again.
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
  // Taken before the end mark is added below, because that mark is not part of the header.
  putLe16(header.data() + 8, std::uint16_t(header.size()));
  putLe16(header.data() + 10, std::uint16_t(recordLength));
  header[28] = char(binary && hasMemo ? 0x02 : 0x00);
  header[29] = char(codePage);
  // Setting the lowest bit keeps the first stamp from being 0, a value stampChange() avoids as
  // well.
  putLe32(header.data() + 16, stampSource()() | 1u);
  header += '\x1A';

  // Built beside the target and renamed over it, so a killed process leaves either the old table or
  // the complete new one.
  std::string tmp = path + ".tmp", memoTmp = path + ".memo.tmp";
  std::string memoPath = memoPathFor(path, MemoFile::Kind::Fpt, false);
  int fd = createFresh(tmp);
  if (fd < 0) throw TableError("Cannot create " + path + ": " + std::strerror(errno));
  try {
    keepModeOf(path, fd);
    // The contents are flushed before the rename, so the new name should not come to stand for
    // bytes that never reached the disk.
    writeAll(fd, header.data(), header.size(), 0, tmp);
    ::fsync(fd);
    if (hasMemo) MemoFile::createFpt(memoTmp, 64, memoPath);
  } catch (...) {
    ::close(fd);
    ::unlink(tmp.c_str());
    ::unlink(memoTmp.c_str());
    throw;
  }
  ::close(fd);
  if ((hasMemo && ::rename(memoTmp.c_str(), memoPath.c_str()) != 0) || ::rename(tmp.c_str(), path.c_str()) != 0) {
    // Saved because the unlink calls may overwrite errno.
    int e = errno;
    ::unlink(tmp.c_str());
    ::unlink(memoTmp.c_str());
    throw TableError("Cannot create " + path + ": " + std::strerror(e));
  }
  // A rename itself becomes durable only when its folder is synced.
  fsyncPath(folderOf(path));
  return open(path, mode);
}

// ---------------------------------------------------------------------------------------------
// Reading records

std::uint32_t Table::count() const {
  if (!deletedKnown_) countDeleted();
  return count_ - deletedCount_;
}

void Table::countDeleted() const {
  std::uint32_t deleted = 0;
  scanAll([&](const RecordView &v) { return deleted += v.deleted(), true; });
  deletedCount_ = deleted;
  deletedKnown_ = true;
}

void Table::releaseRecords(std::uint32_t first, std::uint32_t end) const {
  if (!mapped_ || end <= first) return;
  static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
  const auto offsetOf = [&](std::uint32_t r) { return std::size_t(headerLength_) + std::size_t(r - 1) * std::size_t(recordLength_); };
  // The page the next record begins in stays; the last page goes with the last record.
  const std::size_t from = offsetOf(first) / page * page;
  const std::size_t to = end > count_ ? mappedSize_ : offsetOf(end) / page * page;
  // A private map of a file never written: the pages leave this process only, and come back from
  // the file (still in the system's cache) when looked at again.
  if (to > from) ::madvise(const_cast<char *>(mapped_) + from, to - from, MADV_DONTNEED);
}

RecordView Table::view(std::uint32_t recno) const {
  if (recno < 1 || recno > count_)
    throw TableError(fileName(path_) + ": there is no record " + std::to_string(recno));
  return RecordView(this, recordBytes(recno), recno);
}

Record Table::read(std::uint32_t recno) const {
  RecordView v = view(recno);
  Record r;
  r.table_ = this;
  // The bytes are copied, so unlike a view the record keeps its contents when the image is
  // reloaded.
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
    // These fields hold raw bytes, in which spaces would read as a value: four of them make
    // 538976288. Text, numbers, dates and 10-character memo pointers stay as spaces.
    if (std::string("IYTB").find(f.type) != std::string::npos || (f.length == 4 && (f.type == 'M' || f.type == 'G')) || f.type == '0')
      std::memset(p, 0, std::size_t(f.length));
    else if (f.type == 'L')
      *p = 'F';
  }
  r.bytes_ = r.buffer_.data();
  return r;
}

// The image ends with the header here, so view() and scan() must not be used; records are fetched
// with readRecordBlock(). Deletion marks are not counted either, so count() includes deleted
// records.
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

// Reads n records from the file, not from the image. `first` starts at 1, `out` must have room for
// n whole records, and running past the file's end throws.
void Table::readRecordBlock(std::uint32_t first, std::size_t n, char *out) const {
  readAll(fd_, out, n * std::size_t(recordLength_),
          std::uint64_t(headerLength_) + std::uint64_t(first - 1) * std::uint64_t(recordLength_), path_);
}

void Table::scanFile(const std::string &path, const std::function<bool(const RecordView &)> &f) {
  scanFileWith(path, f);
}

// ---------------------------------------------------------------------------------------------
// Sharing

void Table::refresh() {
  if (mode_ != OpenMode::Shared) return;
  dropCaches();
  char h[32];
  readAll(fd_, h, sizeof h, 0, path_);
  const share::FileState st = share::stateOf(fd_, onServer_, path_);
  std::uint64_t expected = std::uint64_t(headerLength_) + std::uint64_t(count_) * recordLength_;
  bool sizeOk = st.size == expected || st.size == expected + 1;
  bool unchanged = st.size == judgedSize_ && st.timeNs == judgedTime_;
  if (le32(h + 16) == change_ && le32(h + 4) == count_ && (sizeOk || unchanged)) return;
  readHeader(false);
}

void Table::requireWritable() const {
  if (mode_ == OpenMode::ReadOnly) throw TableError(fileName(path_) + " is open read-only");
  if (!refusal_.empty()) throw TableError(refusal_);
}

void Table::stampChange() {
  // The process id and the clock go into every stamp, so that two processes never write the
  // same sequence (a forked child inherits its parent's generator).
  std::uint32_t s;
  // A stamp equal to the current one would hide an update from other opens, because the count does
  // not change either.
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
  // Written under the header lock, so no other change lies between this write and this look. Only
  // a shared open looks again.
  if (mode_ == OpenMode::Shared) {
    const share::FileState st = share::stateOf(fd_, onServer_, path_);
    judgeShape(st.size, st.timeNs);
  }
}

void Table::judgeShape(std::uint64_t size, std::int64_t timeNs) {
  judgedSize_ = size;
  judgedTime_ = timeNs;
}

void Table::dropCaches() {
  if (!onServer_) return;
  share::dropCache(fd_);
  if (memo_) share::dropCache(memo_->fd());
}

void Table::pushWrites() {
  if (!onServer_) return;
  if (memo_) share::push(memo_->fd(), memo_->path());
  share::push(fd_, path_);
}

void Table::writeRecordBytes(std::uint32_t recno, const char *bytes, bool withEof) {
  std::uint64_t offset = std::uint64_t(headerLength_) + std::uint64_t(recno - 1) * recordLength_;
  // The new record starts where the old end mark stood, so a new mark goes out behind it in the
  // same write.
  if (withEof) {
    std::string buf(bytes, std::size_t(recordLength_));
    buf += '\x1A';
    writeAll(fd_, buf.data(), buf.size(), offset, path_);
  } else {
    writeAll(fd_, bytes, std::size_t(recordLength_), offset, path_);
  }
}

// Writes each pending memo to new blocks and puts the block number into the record's buffer; an
// empty memo gets block 0. The caller must hold the header lock, as MemoFile::write() requires.
std::string Table::writeMemos(Record &record) {
  for (auto &[field, value] : record.memos_) {
    const Field &f = fields_[std::size_t(field)];
    std::uint32_t block = 0;
    if (!value.empty()) {
      if (!memo_) throw TableError(fileName(path_) + ": the memo file is missing");
      // Text memos get the CR LF line ends of xBase programs; binary memos are kept as given.
      const bool text = f.type == 'M' && !(f.flags & 0x04);
      block = memo_->write(text ? text::crlfLines(value) : value);
    }
    putMemoPointer(record.buffer_.data() + 1 + f.offset, f, block, fileName(path_));
  }
  // With the list empty, a second call for the same record writes nothing more.
  record.memos_.clear();
  return {};
}

// Settles the memo pointers ahead of the record itself, so that a unit of work can journal the
// record's final bytes.
void Table::storeMemos(Record &record) {
  requireWritable();
  if (record.memos_.empty()) return;
  BriefHeaderLock lock(*this);
  writeMemos(record);
}

std::uint32_t Table::append(const Record &record) { return appendMarked(record, false); }

std::uint32_t Table::appendDeleted(const Record &record) { return appendMarked(record, true); }

std::uint32_t Table::appendMarked(const Record &record, bool deleted) {
  requireWritable();
  BriefHeaderLock lock(*this);
  refreshUnderLock();
  std::uint64_t end = std::uint64_t(headerLength_) + std::uint64_t(count_ + 1) * recordLength_ + 1;
  if (end > kMaxFile) throw TableError(fileName(path_) + " would pass 2 GB; the table is full");
  Record r = record;
  r.table_ = this;
  if (r.buffer_.size() != std::size_t(recordLength_)) throw TableError(fileName(path_) + ": the record belongs to another table");
  dropStaleTail(std::uint64_t(headerLength_) + std::uint64_t(count_) * recordLength_);
  writeMemos(r);
  r.buffer_[0] = deleted ? '*' : ' ';
  std::uint32_t recno = count_ + 1;
  // The record (with the end mark after it) goes first, the count after: killed in between, the
  // table still reads as before, and the next open adopts the record.
  const std::uint64_t at = std::uint64_t(headerLength_) + std::uint64_t(count_) * recordLength_;
  writeOrUndo(at, std::size_t(recordLength_) + 1, [&] {
    writeRecordBytes(recno, r.buffer_.data(), true);
    cutStrayTail(at + std::uint64_t(recordLength_) + 1);
    writeHeaderCount(recno);
  });
  memory_.append(r.buffer_);
  count_ = recno;
  if (deleted) ++deletedCount_;
  else tagInsert(recno, RecordView(this, recordBytes(recno), recno));
  return recno;
}

// After an append's bytes, under the header lock: what lies beyond them is what a writer killed in
// the middle of a longer append left, which would stand after the end mark.
void Table::cutStrayTail(std::uint64_t end) {
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && std::uint64_t(st.st_size) > end && ::ftruncate(fd_, off_t(end)) != 0)
    throw TableError("Cannot write " + path_ + ": " + std::strerror(errno));
}

bool Table::giveBack(std::uint32_t first) {
  requireWritable();
  BriefHeaderLock lock(*this);
  refreshUnderLock();
  if (first < 1 || first > count_) return false;
  std::string blank = this->blank().bytes();
  blank[0] = '*';
  for (std::uint32_t r = first; r <= count_; ++r)
    if (std::memcmp(recordBytes(r), blank.data(), blank.size()) != 0) return false;
  const std::uint32_t given = count_ - first + 1;
  // The count goes down first: killed before the file is cut, the places are a tail of deleted
  // records the next open takes in again, which hides nothing and shows nothing.
  writeHeaderCount(first - 1);
  const std::uint64_t end = std::uint64_t(headerLength_) + std::uint64_t(first - 1) * recordLength_;
  const char eof = 0x1A;
  writeAll(fd_, &eof, 1, end, path_);
  if (::ftruncate(fd_, off_t(end + 1)) != 0) throw TableError("Cannot write " + path_ + ": " + std::strerror(errno));
  memory_.resize(std::size_t(end));
  count_ = first - 1;
  deletedCount_ -= given;
  struct stat st {};
  if (::fstat(fd_, &st) == 0) {
    judgedSize_ = std::uint64_t(st.st_size);
    judgedTime_ = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  return true;
}

std::uint32_t Table::appendDeletedBlanks(std::uint32_t n) {
  requireWritable();
  BriefHeaderLock lock(*this);
  refreshUnderLock();
  const std::uint32_t first = count_ + 1;
  if (n == 0) return first;
  const std::uint64_t at = std::uint64_t(headerLength_) + std::uint64_t(count_) * recordLength_;
  const std::uint64_t span = std::uint64_t(n) * recordLength_;
  if (at + span + 1 > kMaxFile) throw TableError(fileName(path_) + " would pass 2 GB; the table is full");
  dropStaleTail(at);
  Record blankRecord = blank();
  blankRecord.buffer_[0] = '*';
  // Made in the table's own image (and the end mark after them), written from there.
  const std::size_t was = memory_.size();
  memory_.reserve(was + std::size_t(span) + 1);
  for (std::uint32_t i = 0; i < n; ++i) memory_ += blankRecord.buffer_;
  memory_ += '\x1A';
  // As a single append: the records (and the end mark) first, the count after. Killed in between,
  // the table reads as before, and the next open takes in the whole deleted records it finds.
  try {
    writeOrUndo(at, std::size_t(span) + 1, [&] {
      writeAll(fd_, memory_.data() + was, std::size_t(span) + 1, at, path_);
      cutStrayTail(at + span + 1);
      writeHeaderCount(count_ + n);
    });
  } catch (...) {
    memory_.resize(was);
    throw;
  }
  memory_.pop_back();
  count_ += n;
  deletedCount_ += n;
  return first;
}

// Bytes past the counted records and their end mark were left by an append that was killed (every
// append raises the count before it lets go of the header lock): they go before an append writes,
// so that none of them is left behind its end mark. Killed right after, the table only lacks its
// end mark, which readers do without.
void Table::dropStaleTail(std::uint64_t end) {
  if (mode_ != OpenMode::Shared) return;
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && std::uint64_t(st.st_size) > end + 1 && ::ftruncate(fd_, off_t(end)) != 0)
    throw TableError("Cannot write " + path_ + ": " + std::strerror(errno));
}

void Table::applyChanges(const std::vector<Change> &changes) {
  if (changes.empty()) return;
  requireWritable();
  BriefHeaderLock lock(*this);
  refreshUnderLock();
  const std::size_t length = std::size_t(recordLength_);
  const std::size_t fieldBytes = std::size_t(fields_.back().offset + fields_.back().length);
  std::vector<std::uint32_t> touched, recalled;
  // The byte ranges of the fields some tag's key reads: an update that leaves them as they were
  // leaves the record's place in every tag.
  std::vector<std::pair<std::size_t, std::size_t>> keyBytes;
  for (const auto &t : tags_)
    for (const auto &p : t->pieces) keyBytes.emplace_back(std::size_t(1 + fields_[std::size_t(p.field)].offset), std::size_t(fields_[std::size_t(p.field)].length));
  struct Touch {
    std::uint32_t recno;
    char mark;      // the deletion mark before the first change
    bool keyChange; // some change may have moved it in a tag
  };
  std::vector<Touch> marks;
  marks.reserve(changes.size());
  for (const Change &c : changes) {
    if (c.recno < 1 || c.recno > count_) continue; // nothing is there to change any more
    char *mem = memory_.data() + headerLength_ + std::size_t(c.recno - 1) * length;
    bool keyChange = false;
    if (c.op == 'U') {
      if (c.bytes.size() != length)
        throw TableError("the record length of " + path_ + " is not the one the change was made for");
      for (const auto &[at, n] : keyBytes) keyChange = keyChange || std::memcmp(mem + at, c.bytes.data() + at, n) != 0;
    }
    marks.push_back({c.recno, *mem, keyChange});
    if (c.op == 'U') {
      std::memcpy(mem + 1, c.bytes.data() + 1, fieldBytes); // an update never changes the deletion mark
    } else {
      const char mark = c.op == 'D' ? '*' : ' ';
      if (*mem != mark) {
        if (c.op == 'D') ++deletedCount_;
        else --deletedCount_, recalled.push_back(c.recno);
        *mem = mark;
      }
    }
  }
  std::stable_sort(marks.begin(), marks.end(), [](const Touch &a, const Touch &b) { return a.recno < b.recno; });
  // Every record changed is written; only those that may have moved are looked at by the tags.
  std::vector<std::uint32_t> moved;
  std::string wasMarks;
  touched.reserve(marks.size());
  for (std::size_t i = 0; i < marks.size();) {
    std::size_t j = i;
    bool keyChange = false;
    for (; j < marks.size() && marks[j].recno == marks[i].recno; ++j) keyChange = keyChange || marks[j].keyChange;
    const std::uint32_t r = marks[i].recno;
    touched.push_back(r);
    const bool was = marks[i].mark != '*', now = recordBytes(r)[0] != '*';
    if (keyChange || was != now) moved.push_back(r), wasMarks += marks[i].mark;
    i = j;
  }
  std::sort(recalled.begin(), recalled.end());
  recalled.erase(std::unique(recalled.begin(), recalled.end()), recalled.end());

  // Contiguous runs of changed records, a short gap of unchanged ones written through, each run one
  // write. A recalled record is first written still deleted and its mark set after all its bytes are
  // in the file, so no reader meets it visible and half written.
  auto eachRun = [&](const std::vector<std::uint32_t> &recnos, const std::function<void(std::uint32_t, std::uint32_t)> &f) {
    for (std::size_t i = 0; i < recnos.size();) {
      std::size_t j = i;
      while (j + 1 < recnos.size() && recnos[j + 1] - recnos[j] <= 8) ++j;
      f(recnos[i], recnos[j]);
      i = j + 1;
    }
  };
  auto offsetOf = [&](std::uint32_t recno) { return std::uint64_t(headerLength_) + std::uint64_t(recno - 1) * length; };
  try {
    std::string run;
    eachRun(touched, [&](std::uint32_t a, std::uint32_t b) {
      const char *from = recordBytes(a);
      const std::size_t n = std::size_t(b - a + 1) * length;
      if (recalled.empty()) return writeAll(fd_, from, n, offsetOf(a), path_);
      run.assign(from, n);
      for (auto r = std::lower_bound(recalled.begin(), recalled.end(), a); r != recalled.end() && *r <= b; ++r)
        run[std::size_t(*r - a) * length] = '*';
      writeAll(fd_, run.data(), n, offsetOf(a), path_);
    });
    eachRun(recalled, [&](std::uint32_t a, std::uint32_t b) {
      writeAll(fd_, recordBytes(a), std::size_t(b - a + 1) * length, offsetOf(a), path_);
    });
    writeHeaderCount(count_);
    // On their way to the disk while the tags are brought up to date: the unit's sync that follows
    // finds less to wait for.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  } catch (const TableError &) {
    // The unit's journal finishes what was cut short. A new stamp (where it can still be written)
    // tells other processes that records changed; this open reads the file again.
    try {
      writeHeaderCount(count_);
    } catch (const TableError &) {
    }
    try {
      readHeader(false);
    } catch (const TableError &) {
    }
    throw;
  }
  tagsAfterChanges(moved, wasMarks);
}

void Table::sync(bool wait) {
  if (!wait) {
    if (memo_) ::sync_file_range(memo_->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    return;
  }
  if (memo_ && ::fdatasync(memo_->fd()) != 0) throw TableError("Cannot write " + memo_->path() + ": " + std::strerror(errno));
  if (::fdatasync(fd_) != 0) throw TableError("Cannot write " + path_ + ": " + std::strerror(errno));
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
  // Taken only after refreshUnderLock(), which may replace the image and would leave an earlier
  // pointer dangling.
  char *mem = memory_.data() + headerLength_ + std::size_t(recno - 1) * recordLength_;
  r.buffer_[0] = mem[0]; // an update never changes the deletion mark
  writeOrUndo(std::uint64_t(headerLength_) + std::uint64_t(recno - 1) * recordLength_, std::size_t(recordLength_), [&] {
    writeRecordBytes(recno, r.buffer_.data(), false);
    // The count is the same; the call is made for the new stamp, by which other opens notice the
    // update.
    writeHeaderCount(count_);
  });
  bool visible = mem[0] != '*';
  // The old entries go while the image still holds the old bytes, and the new ones are added after
  // the copy. Deleted records have none to move.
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
  // A mark that is already right costs no write and no new stamp, so replaying a journal's
  // deletion or recall changes nothing.
  if (*mem == mark) return;
  const std::uint64_t at = std::uint64_t(headerLength_) + std::uint64_t(recno - 1) * recordLength_;
  writeOrUndo(at, 1, [&] {
    writeAll(fd_, &mark, 1, at, path_);
    writeHeaderCount(count_);
  });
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
  // Kept as the file has it, so that a header write never clears another desktop's mark.
  memory_[kPendingByte] = h[kPendingByte];
  if (h[kPendingByte] != 0) {
    detail::settlePendingUnits(*this);
    readAll(fd_, h, sizeof h, 0, path_);
    if (le32(h + 16) != change_ || le32(h + 4) != count_) readHeader(false);
    memory_[kPendingByte] = h[kPendingByte];
  }
}

// ---------------------------------------------------------------------------------------------
// Locks

void Table::lockRecord(std::uint32_t recno) {
  if (!tryLockRecord(recno)) throw LockRefused(fileName(path_) + ": record " + std::to_string(recno) + " is locked by another user");
}

bool Table::tryLockRecord(std::uint32_t recno) {
  // Locks do not nest: locking a record twice returns true, and a single unlock gives it up.
  if (std::find(lockedRecords_.begin(), lockedRecords_.end(), recno) != lockedRecords_.end()) return true;
  if (mode_ == OpenMode::Exclusive) {
    lockedRecords_.push_back(recno);
    return true;
  }
  // Lock bytes count downwards from the base: record 5 is at 0x7FFFFFFE - 5 = 0x7FFFFFF9.
  if (!file_lock::tryLock(fd_, file_lock::kRecordBase - std::int64_t(recno), file_lock::Kind::Write)) return false;
  lockedRecords_.push_back(recno);
  return true;
}

void Table::unlockRecord(std::uint32_t recno) {
  auto it = std::find(lockedRecords_.begin(), lockedRecords_.end(), recno);
  // Unlocking a record this open has not locked does nothing.
  if (it == lockedRecords_.end()) return;
  lockedRecords_.erase(it);
  if (mode_ != OpenMode::Exclusive) file_lock::unlock(fd_, file_lock::kRecordBase - std::int64_t(recno));
}

void Table::unlockAll() {
  while (!lockedRecords_.empty()) unlockRecord(lockedRecords_.back());
  if (headerLocked_) unlockHeader();
}

// Refuses at once when another user holds the lock; the waiting is done only by BriefHeaderLock.
void Table::lockHeader() {
  if (!tryLockHeader()) throw LockRefused(fileName(path_) + " is locked by another user");
}

bool Table::tryLockHeader() {
  if (headerLocked_) return true;
  if (mode_ != OpenMode::Exclusive && !file_lock::tryLock(fd_, file_lock::kHeader, file_lock::Kind::Write)) return false;
  headerLocked_ = true;
  // The last holder's writes are on the server; what this machine cached of the file may be older.
  dropCaches();
  return true;
}

void Table::unlockHeader() {
  if (!headerLocked_) return;
  headerLocked_ = false;
  // Every write pushed itself already and said so when it could not; this only makes sure that
  // nothing written under the lock stays on this machine once it is released.
  if (onServer_) {
    try {
      pushWrites();
    } catch (const TableError &) {
    }
  }
  if (mode_ != OpenMode::Exclusive) file_lock::unlock(fd_, file_lock::kHeader);
}

} // namespace tables
