#include "tables/table_internal.h"

#include "tables/file_lock.h"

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

using namespace detail;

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

// A pack that was committed but not yet copied into place is finished before anything is read;
// one that never committed is cleared away, the table itself being untouched.
void Table::settlePack() {
  const std::string &path = path_;
  const OpenMode mode = mode_;
  const bool exclusive = mode == OpenMode::Exclusive;
  if (fileExists(path + ".pak")) {
    if (!exclusive && !file_lock::tryLock(fd_, file_lock::kOpenMode, file_lock::Kind::Write))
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
    overwriteInPlace(path + ".new", fd_, path);
    ::unlink((path + ".pak").c_str());
    ::unlink((path + ".new").c_str());
    ::unlink(memoNew.c_str());
    warnings_.push_back(fileName(path) + ": an interrupted pack was completed");
    if (!exclusive) file_lock::tryLock(fd_, file_lock::kOpenMode, file_lock::Kind::Read);
  } else if (mode != OpenMode::ReadOnly && fileExists(path + ".new")) {
    ::unlink((path + ".new").c_str()); // a pack that never committed; the table itself is untouched
    ::unlink((path + ".memo.new").c_str());
  }
}

} // namespace tables
