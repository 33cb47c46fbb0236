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

// Writes a new file beside the table and makes it durable.
void writeBeside(const std::string &path, const std::string &data) {
  int fd = createFresh(path);
  if (fd < 0) throw TableError("Cannot write " + path + ": " + std::strerror(errno));
  try {
    writeAll(fd, data.data(), data.size(), 0, path);
    if (::fsync(fd) != 0) throw TableError("Cannot write " + path + ": " + std::strerror(errno));
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pack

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
  try {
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
          putMemoPointer(rec.buffer_.data() + 1 + fields_[i].offset, fields_[i], block, fileName(path_));
        }
      }
      image += rec.buffer_;
      ++kept;
    }
  } catch (...) {
    // A memo that cannot be read stops the pack before anything is committed; nothing is left.
    newMemo.reset();
    ::unlink(memoNew.c_str());
    throw;
  }
  stampChange();
  Date d = today();
  image[1] = char(d.year - 1900), image[2] = char(d.month), image[3] = char(d.day);
  putLe32(image.data() + 4, kept);
  putLe32(image.data() + 16, change_);
  image += '\x1A';

  // The new files are written and made durable beside the old; the marker, naming their sizes and
  // checksums, commits the pack; then they are copied into place. An open that finds the marker
  // finishes the copy when the files are the ones it names.
  const std::string tableNew = path_ + ".new";
  std::string memoImage;
  try {
    if (newMemo) {
      ::fsync(newMemo->fd());
      memoImage.resize(std::size_t(newMemo->size()));
      readAll(newMemo->fd(), memoImage.data(), memoImage.size(), 0, memoNew);
      newMemo.reset();
    }
    writeBeside(tableNew, image);
    writeBeside(path_ + ".pak", packMarker(image, memo_ ? &memoImage : nullptr));
  } catch (...) {
    ::unlink((path_ + ".pak").c_str());
    ::unlink(tableNew.c_str());
    ::unlink(memoNew.c_str());
    throw;
  }
  fsyncPath(folderOf(path_));
  if (memo_) overwriteInPlace(memoImage, memo_->fd(), memo_->path());
  overwriteInPlace(image, fd_, path_);
  ::unlink((path_ + ".pak").c_str());
  ::unlink(tableNew.c_str());
  ::unlink(memoNew.c_str());
  fsyncPath(folderOf(path_));
  readHeader(false);
}

// A pack that was committed but not yet copied into place is finished before anything is read; one
// that never committed is cleared away, the table itself being untouched. The marker and the images
// are read without following links, only when they are plain files of the table's owner, and used
// only when they are the size and checksum the marker names; otherwise they are left for someone
// to look at, with a warning, and the table is read as it is.
void Table::settlePack() {
  const std::string file = fileName(path_), marker = path_ + ".pak", tableNew = path_ + ".new",
                    memoNew = path_ + ".memo.new";
  const bool exclusive = mode_ == OpenMode::Exclusive;
  struct stat st {};
  if (::lstat(marker.c_str(), &st) != 0) {
    if (mode_ != OpenMode::ReadOnly && ::lstat(tableNew.c_str(), &st) == 0) {
      ::unlink(tableNew.c_str());
      ::unlink(memoNew.c_str());
    }
    return;
  }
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
  std::string why;
  const std::string mark = readOwnFile(marker, st.st_uid, why);
  std::string image = why.empty() ? readOwnFile(tableNew, st.st_uid, why) : std::string();
  std::string memoImage;
  const bool withMemo = why.empty() && mark.find(" memo ") != std::string::npos;
  if (withMemo) memoImage = readOwnFile(memoNew, st.st_uid, why);
  if (why.empty() && mark != packMarker(image, withMemo ? &memoImage : nullptr))
    why = "its files are not the ones its marker names";
  if (!why.empty()) {
    warnings_.push_back(file + ": an interrupted pack was not finished and the table is read as it is, because " + why);
    return;
  }
  if (readOnly)
    throw TableError(file + ": an interrupted pack must be finished first, by a program that opens the table for writing");
  if (withMemo) {
    std::string memoPath = memoPathFor(path_, MemoFile::Kind::Fpt, true);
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
  overwriteInPlace(image, fd_, path_);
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
