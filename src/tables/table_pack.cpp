#include "tables/table_internal.h"
#include "tables/share.h"

#include "tables/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tables {

using namespace detail;

namespace {

void syncFile(int fd, const std::string &path) {
  if (::fsync(fd) != 0) throw TableError("Cannot write " + path + ": " + std::strerror(errno));
}

// Writes a new file beside the table and makes it durable.
void writeBeside(const std::string &path, const std::string &data) {
  int fd = createFresh(path);
  if (fd < 0) throw TableError("Cannot write " + path + ": " + std::strerror(errno));
  try {
    writeAll(fd, data.data(), data.size(), 0, path);
    syncFile(fd, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

// A new file that is to take the place of `replaced`: it gets that file's mode, less what it gave
// others, and its group.
int createReplacement(const std::string &path, const std::string &replaced) {
  int fd = createFresh(path);
  if (fd < 0) throw TableError("Cannot write " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::stat(replaced.c_str(), &st) == 0) {
    ::fchmod(fd, st.st_mode & 0770);
    [[maybe_unused]] int kept = ::fchown(fd, uid_t(-1), st.st_gid);
  }
  return fd;
}

void putBe32(char *p, std::uint32_t v) {
  p[0] = char(v >> 24), p[1] = char(v >> 16), p[2] = char(v >> 8), p[3] = char(v);
}

// Adds a memo to a memo file's image in blocks of `blockSize` (type 1, length, text, then nothing
// to the end of its last block), as MemoFile::write lays it out; returns its first block.
std::uint32_t appendMemo(std::string &image, const std::string &value, std::uint32_t blockSize, const std::string &path) {
  const std::uint64_t at = image.size(), blocks = (8 + value.size() + blockSize - 1) / blockSize;
  if (at + blocks * blockSize > kMaxFile) throw TableError("Memo file " + path + " would pass 2 GB; the table is full");
  image.resize(std::size_t(at + blocks * blockSize), '\0');
  putBe32(image.data() + at, 1);
  putBe32(image.data() + at + 4, std::uint32_t(value.size()));
  std::memcpy(image.data() + at + 8, value.data(), value.size());
  return std::uint32_t(at / blockSize);
}

std::string contentsOf(int fd, const std::string &path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw TableError("Cannot read " + path + ": " + std::strerror(errno));
  std::string data(std::size_t(st.st_size), '\0');
  if (!data.empty()) readAll(fd, data.data(), data.size(), 0, path);
  return data;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pack
//
// The kept records and memos are written to new files beside the table; once they are durable they
// are renamed over the table and its memo file, so the table is written once and a kill leaves the
// old file or the new one. A table with a memo file changes two files: a marker naming both new
// images (sizes and checksums) is made durable before either rename, and an open that finds it
// finishes what the renames left (see settlePack). A file system that will not rename over an open
// file gets the marker and a copy in place instead.

void Table::pack(const std::function<void(std::uint32_t, std::uint32_t)> &progress) {
  stagePack(progress);
  commitPacks({this});
}

void Table::dropPack() {
  if (!staged_) return;
  staged_.reset();
  ::unlink((path_ + ".new").c_str());
  ::unlink((path_ + ".memo.new").c_str());
}

void Table::stagePack(const std::function<void(std::uint32_t, std::uint32_t)> &progress) {
  if (mode_ != OpenMode::Exclusive) throw TableError(fileName(path_) + " must be open exclusively to be packed");
  if (memo_ && memo_->kind() != MemoFile::Kind::Fpt) throw TableError(fileName(path_) + ": packing dBase III memo files is not supported");
  dropPack();
  const std::string tableNew = path_ + ".new", memoNew = path_ + ".memo.new";
  std::vector<std::size_t> memoFields;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (isMemoType(fields_[i].type, format_, fields_[i].length)) memoFields.push_back(i);
  auto s = std::make_unique<StagedPack>();
  try {
    s->tableFd = createReplacement(tableNew, path_);
    std::uint32_t blockSize = 0;
    if (memo_) {
      s->memoFd = createReplacement(memoNew, memo_->path());
      blockSize = memo_->blockSize();
      s->memoImage.assign(std::size_t((512 + blockSize - 1) / blockSize * blockSize), '\0');
      s->memoImage[6] = char(blockSize >> 8), s->memoImage[7] = char(blockSize & 0xFF);
    }
    std::uint32_t kept = 0;
    for (std::uint32_t r = 1; r <= count_; ++r) kept += recordBytes(r)[0] != '*';
    // The new header: today's date, the count kept, a new change stamp (this open's own stamp
    // moves only when the pack is put in place).
    const std::uint32_t stamp = change_;
    stampChange();
    std::string chunk = memory_.substr(0, std::size_t(headerLength_));
    Date d = today();
    chunk[1] = char(d.year - 1900), chunk[2] = char(d.month), chunk[3] = char(d.day);
    putLe32(chunk.data() + 4, kept);
    putLe32(chunk.data() + 16, change_);
    change_ = stamp;
    s->header = chunk;
    s->kept = kept;
    constexpr std::size_t kChunk = 1 << 20;
    chunk.reserve(kChunk + std::size_t(recordLength_) + 1);
    s->tableSum = kChecksumStart;
    auto flush = [&] {
      writeAll(s->tableFd, chunk.data(), chunk.size(), s->tableSize, tableNew);
      if (memo_) s->tableSum = checksum(chunk, s->tableSum);
      s->tableSize += chunk.size();
      chunk.clear();
    };
    for (std::uint32_t r = 1; r <= count_; ++r) {
      if (progress && (r % 1024 == 0 || r == count_)) progress(r, count_);
      const char *b = recordBytes(r);
      if (b[0] == '*') continue;
      const std::size_t at = chunk.size();
      chunk.append(b, std::size_t(recordLength_));
      if (!memoFields.empty()) {
        const RecordView v = view(r);
        for (std::size_t i : memoFields) {
          std::string value = v.memo(int(i));
          std::uint32_t block = value.empty() ? 0 : appendMemo(s->memoImage, value, blockSize, memo_->path());
          putMemoPointer(chunk.data() + at + 1 + fields_[i].offset, fields_[i], block, fileName(path_));
        }
      }
      if (chunk.size() >= kChunk) flush();
    }
    chunk += '\x1A';
    flush();
    if (memo_) {
      putBe32(s->memoImage.data(), std::uint32_t(s->memoImage.size() / blockSize));
      writeAll(s->memoFd, s->memoImage.data(), s->memoImage.size(), 0, memoNew);
      ::sync_file_range(s->memoFd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    // The disk starts on it now; the commit's fsyncs then find little left to wait for.
    ::sync_file_range(s->tableFd, 0, 0, SYNC_FILE_RANGE_WRITE);
  } catch (...) {
    // A memo that cannot be read, a full disk or a cancel: nothing is left beside the table.
    s.reset();
    ::unlink(tableNew.c_str());
    ::unlink(memoNew.c_str());
    throw;
  }
  staged_ = std::move(s);
}

void Table::commitPacks(const std::vector<Table *> &tables) {
  std::vector<std::string> folders, markers;
  auto dropAll = [&] {
    for (const std::string &m : markers) ::unlink(m.c_str());
    for (Table *t : tables) t->dropPack();
  };
  // Before the first change: every new file durable and held as the table is (whoever opens the
  // table once the file is in its place meets the hold), and the markers in place.
  try {
    for (Table *t : tables) {
      if (!t->staged_) throw TableError(fileName(t->path_) + ": no pack was made ready");
      StagedPack &s = *t->staged_;
      syncFile(s.tableFd, t->path_ + ".new");
      if (s.memoFd >= 0) syncFile(s.memoFd, t->path_ + ".memo.new");
      if (!file_lock::tryLock(s.tableFd, file_lock::kOpenMode, file_lock::Kind::Write))
        throw LockRefused(fileName(t->path_) + ": its packed file is in use by another user");
      const std::string folder = folderOf(t->path_);
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
      if (s.memoFd < 0) continue;
      markers.push_back(t->path_ + ".pak");
      writeBeside(markers.back(), packMarker(s.tableSize, s.tableSum, std::int64_t(s.memoImage.size()), checksum(s.memoImage)));
    }
    if (!markers.empty())
      for (const std::string &folder : folders) fsyncPath(folder);
  } catch (...) {
    dropAll();
    throw;
  }
  for (Table *t : tables) t->commitStaged();
  for (const std::string &folder : folders) fsyncPath(folder);
  for (const std::string &m : markers) ::unlink(m.c_str());
}

void Table::commitStaged() {
  StagedPack &s = *staged_;
  const std::string tableNew = path_ + ".new", memoNew = path_ + ".memo.new", marker = path_ + ".pak";
  if (memo_) {
    // Under the marker: a kill from here on is finished by the next open, whichever file is in place.
    const std::string memoPath = memo_->path();
    if (::rename(memoNew.c_str(), memoPath.c_str()) != 0) {
      overwriteInPlace(s.memoImage, memo_->fd(), memoPath);
      ::unlink(memoNew.c_str());
    }
    memo_ = MemoFile::open(memoPath, MemoFile::Kind::Fpt, true);
  }
  if (::rename(tableNew.c_str(), path_.c_str()) == 0) {
    // The old file goes with its locks; the new one is held already.
    ::close(fd_);
    fd_ = s.tableFd;
    s.tableFd = -1;
    struct stat st {};
    if (::fstat(fd_, &st) == 0) dev_ = std::uint64_t(st.st_dev), ino_ = std::uint64_t(st.st_ino);
    if (!memo_) {
      // The records in memory become the new file's by the same moves, without reading it back.
      const std::size_t length = std::size_t(recordLength_), header = std::size_t(headerLength_);
      std::size_t to = header;
      for (std::uint32_t r = 1; r <= count_; ++r) {
        const char *b = recordBytes(r);
        if (b[0] == '*') continue;
        if (b != memory_.data() + to) std::memmove(memory_.data() + to, b, length);
        to += length;
      }
      memory_.resize(to);
      memory_.replace(0, header, s.header);
      count_ = s.kept;
      deletedCount_ = 0;
      change_ = le32(s.header.data() + 16);
      lastUpdate_ = Date{headerYear(static_cast<std::uint8_t>(s.header[1])), static_cast<std::uint8_t>(s.header[2]),
                         static_cast<std::uint8_t>(s.header[3])};
      const share::FileState now = share::stateOf(fd_, onServer_, path_);
      judgeShape(now.size, now.timeNs);
      staged_.reset();
      rebuildTags();
      return;
    }
  } else {
    const std::string image = contentsOf(s.tableFd, tableNew);
    if (!memo_) {
      writeBeside(marker, packMarker(image, nullptr));
      fsyncPath(folderOf(path_));
    }
    overwriteInPlace(image, fd_, path_);
    ::unlink(tableNew.c_str());
    if (!memo_) ::unlink(marker.c_str());
  }
  staged_.reset();
  readHeader(false);
}

// A pack that was committed but not yet wholly in place is finished before anything is read; one
// that never committed is cleared away, the table itself being untouched. The marker and the images
// are read without following links, only when they are plain files of the table's owner, and used
// only when they are the size and checksum the marker names (a file already renamed into place
// must be the image itself); otherwise they are left for someone to look at, with a warning, and
// the table is read as it is.
void Table::settlePack() {
  const std::string file = fileName(path_), marker = path_ + ".pak", tableNew = path_ + ".new",
                    memoNew = path_ + ".memo.new";
  const bool exclusive = mode_ == OpenMode::Exclusive;
  struct stat st {};
  if (::lstat(marker.c_str(), &st) != 0) {
    if (mode_ != OpenMode::ReadOnly && (::lstat(tableNew.c_str(), &st) == 0 || ::lstat(memoNew.c_str(), &st) == 0)) {
      ::unlink(tableNew.c_str());
      ::unlink(memoNew.c_str());
    }
    return;
  }
  const uid_t markerOwner = st.st_uid;
  // A read-only open cannot take the lock nor write; it only looks whether the marker is sound.
  const bool readOnly = mode_ == OpenMode::ReadOnly;
  if (!exclusive && !readOnly && !file_lock::tryLock(fd_, file_lock::kOpenMode, file_lock::Kind::Write))
    throw LockRefused(file + ": an interrupted pack must be finished while no one else has the table open");
  struct Relock {
    int fd;
    bool keep; // the lock was not changed
    ~Relock() {
      if (!keep) file_lock::tryLock(fd, file_lock::kOpenMode, file_lock::Kind::Read);
    }
  } relock{fd_, exclusive || readOnly};
  if (::fstat(fd_, &st) != 0) throw TableError("Cannot read " + path_ + ": " + std::strerror(errno));
  // The files of a pack are trusted when they belong to the table's owner, or to this very user: a
  // pack this user made of a table of another user of the folder is finished like its own.
  const uid_t owner = markerOwner == ::geteuid() ? markerOwner : st.st_uid;
  std::string why;
  const std::string mark = readOwnFile(marker, owner, why);
  const bool withMemo = why.empty() && mark.find(" memo ") != std::string::npos;
  const std::string memoPath = withMemo ? memoPathFor(path_, MemoFile::Kind::Fpt, true) : std::string();
  // The image a marker names: the file beside the table, or, once renamed, the file in its place.
  auto imageOf = [&](const std::string &staged, const std::string &current, bool &pending) {
    struct stat s {};
    pending = ::lstat(staged.c_str(), &s) == 0 || errno != ENOENT;
    if (pending) return readOwnFile(staged, owner, why);
    int fd = ::open(current.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return why = fileName(current) + ": " + std::strerror(errno), std::string();
    std::string data;
    try {
      data = contentsOf(fd, current);
    } catch (const TableError &e) {
      why = e.what();
    }
    ::close(fd);
    return data;
  };
  bool tablePending = false, memoPending = false;
  std::string image = why.empty() ? imageOf(tableNew, path_, tablePending) : std::string();
  std::string memoImage;
  if (withMemo && why.empty()) memoImage = imageOf(memoNew, memoPath, memoPending);
  if (why.empty() && mark != packMarker(image, withMemo ? &memoImage : nullptr))
    why = "its files are not the ones its marker names";
  if (!why.empty()) {
    warnings_.push_back(file + ": an interrupted pack was not finished and the table is read as it is, because " + why);
    return;
  }
  if (readOnly) {
    if (!tablePending && !memoPending) return; // in place already; the marker goes at the next writable open
    throw TableError(file + ": an interrupted pack must be finished first, by a program that opens the table for writing");
  }
  if (memoPending) {
    int mfd = ::open(memoPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (mfd < 0) throw TableError("Cannot open " + memoPath + ": " + std::strerror(errno));
    try {
      overwriteInPlace(memoImage, mfd, memoPath);
    } catch (...) {
      ::close(mfd);
      throw;
    }
    ::close(mfd);
  }
  if (tablePending) overwriteInPlace(image, fd_, path_);
  ::unlink(marker.c_str());
  ::unlink(tableNew.c_str());
  ::unlink(memoNew.c_str());
  warnings_.push_back(file + ": an interrupted pack was completed");
}

// ---------------------------------------------------------------------------------------------
// Repair of what an interrupted write left after the last record

// Called at open with the header lock taken: nobody is appending, so whatever lies past the counted
// records was left by an append that was killed. Whole records that look like records are taken in;
// less than a record is removed. A repair that cannot be written (a full disk) leaves the table as
// its header counts it, readable. Every repair is reported through warnings().
std::uint32_t Table::repairTail(std::string &image, std::uint32_t count) {
  struct Unlock {
    Table &t;
    ~Unlock() { t.unlockHeader(); }
  } unlock{*this};
  const std::string file = fileName(path_);
  const auto length = std::uint64_t(recordLength_), header = std::uint64_t(headerLength_);
  try {
    char c[4];
    readAll(fd_, c, 4, 4, path_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw TableError("Cannot read " + path_ + ": " + std::strerror(errno));
    const auto size = std::uint64_t(st.st_size);
    const std::uint64_t counted = header + std::uint64_t(count) * length;
    // Another process appended since the header was read: what trails is its business no longer.
    if (le32(c) != count || size <= counted + 1) return count;
    const std::uint64_t whole = (size - header) / length;
    std::string extra(std::size_t((whole - count) * length), '\0');
    if (!extra.empty()) readAll(fd_, extra.data(), extra.size(), counted, path_);
    bool plausible = !extra.empty();
    for (std::size_t r = 0; plausible && r < extra.size(); r += std::size_t(length))
      plausible = extra[r] == ' ' || extra[r] == '*';
    const char eof = 0x1A;
    if (plausible) {
      const std::uint64_t end = header + whole * length;
      writeAll(fd_, &eof, 1, end, path_);
      if (::ftruncate(fd_, off_t(end + 1)) != 0) throw TableError("Cannot write " + path_ + ": " + std::strerror(errno));
      putLe32(c, std::uint32_t(whole));
      writeAll(fd_, c, 4, 4, path_);
      putLe32(image.data() + 4, std::uint32_t(whole));
      image += extra;
      warnings_.push_back(file + ": the record count was repaired from " + std::to_string(count) + " to " +
                          std::to_string(whole) + " after an interrupted append");
      count = std::uint32_t(whole);
    } else if (whole == count) {
      writeAll(fd_, &eof, 1, counted, path_);
      if (::ftruncate(fd_, off_t(counted + 1)) != 0) throw TableError("Cannot write " + path_ + ": " + std::strerror(errno));
      warnings_.push_back(file + ": " + std::to_string(size - counted) +
                          " stray bytes after the last record, left by an interrupted write, were removed");
    } else {
      warnings_.push_back(file + ": " + std::to_string(whole - count) + " record(s) after the " + std::to_string(count) +
                          " the header counts do not look like records and were left unread");
    }
  } catch (const TableError &e) {
    warnings_.push_back(file + ": what an interrupted write left after the last record could not be repaired (" +
                        e.what() + "); the table is read as its header counts it");
  }
  struct stat st {};
  if (::fstat(fd_, &st) == 0) {
    judgedSize_ = std::uint64_t(st.st_size);
    judgedTime_ = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  return count;
}

// A read-only open repairs nothing, but says what it leaves unread.
void Table::noteTail(std::uint64_t fileSize, std::uint32_t count) {
  const auto length = std::uint64_t(recordLength_), header = std::uint64_t(headerLength_);
  const std::uint64_t whole = (fileSize - header) / length;
  const std::string file = fileName(path_);
  if (whole > count)
    warnings_.push_back(file + ": " + std::to_string(whole - count) + " record(s) after the " + std::to_string(count) +
                        " the header counts are not read (an interrupted append or a damaged header)");
  else
    warnings_.push_back(file + ": " + std::to_string(fileSize - header - count * length) +
                        " stray bytes after the last record are not read");
}

// Runs a write of the `span` bytes at `offset` (and the header). When it fails, puts back what it
// changed: the bytes it overwrote, the file's size, and the header's date, count and change stamp as
// this open last knew them, so that a write reported as failed leaves nothing behind. The putting
// back only shrinks the file or rewrites bytes in place, which a full disk allows.
void Table::writeOrUndo(std::uint64_t offset, std::size_t span, const std::function<void()> &write) {
  // An exclusive open is the only writer, so the size it last knew is the size.
  std::uint64_t size = judgedSize_;
  if (mode_ != OpenMode::Exclusive) size = share::stateOf(fd_, onServer_, path_).size;
  std::string old(std::size_t(std::min<std::uint64_t>(span, size > offset ? size - offset : 0)), '\0');
  // An append's one byte after the records is the end mark (or a stray byte it may become).
  if (size == offset + 1) old[0] = 0x1A;
  else if (!old.empty()) readAll(fd_, old.data(), old.size(), offset, path_);
  try {
    write();
    pushWrites(); // before the lock is released, and before the write is reported done
  } catch (const TableError &) {
    try {
      if (::ftruncate(fd_, off_t(size)) == 0) {
        if (!old.empty()) writeAll(fd_, old.data(), old.size(), offset, path_);
        writeAll(fd_, memory_.data() + 1, 19, 1, path_);
      }
    } catch (const TableError &) {
    }
    change_ = le32(memory_.data() + 16);
    throw;
  }
  if (mode_ == OpenMode::Exclusive) judgedSize_ = std::max(size, offset + span);
}

} // namespace tables
