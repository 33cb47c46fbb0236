/*
 * Reads memos from Fpt and dBase III memo files and appends new ones to Fpt files. A memo is named
 * by its block number, and its byte offset is that number times the block size. `open` fixes the
 * block size that `read` and `write` later rely on. `write` puts a memo at or past the file's end,
 * then moves the header's next-free pointer, and returns the block number that `read` takes. File
 * transfers go through `readAll` and `writeAll`, which move every byte or throw TableError.
 */
#include "tables/memo_file.h"
#include "tables/share.h"

#include "tables/table.h"
#include "tables/table_internal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tables {
namespace {

std::uint32_t be32(const unsigned char *p) {
  // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would
  // overflow when shifted by 24.
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
void putBe32(unsigned char *p, std::uint32_t v) {
  p[0] = v >> 24, p[1] = v >> 16, p[2] = v >> 8, p[3] = v;
}

constexpr std::uint64_t kMaxFile = 0x7FFFFFFE;
// Checked before `read` allocates, so a garbage length cannot ask for gigabytes; it also bounds
// the dBase III scan.
constexpr std::uint32_t kMaxMemo = 64u << 20; // no memo of this program comes near; guards bad pointers

} // namespace

void writeAll(int fd, const void *data, std::size_t size, std::uint64_t offset, const std::string &path) {
  auto p = static_cast<const char *>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(fd, p, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is reported as EIO; retrying it could loop forever.
    if (n <= 0) throw TableError("Cannot write " + path + ": " + std::strerror(n < 0 ? errno : EIO));
    p += n, size -= std::size_t(n), offset += std::uint64_t(n);
  }
}

void readAll(int fd, void *data, std::size_t size, std::uint64_t offset, const std::string &path) {
  auto p = static_cast<char *>(data);
  while (size > 0) {
    ssize_t n = ::pread(fd, p, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw TableError("Cannot read " + path + ": " + std::strerror(errno));
    if (n == 0) throw TableError("Cannot read " + path + ": the file ends early");
    p += n, size -= std::size_t(n), offset += std::uint64_t(n);
  }
}

std::unique_ptr<MemoFile> MemoFile::open(const std::string &path, Kind kind, bool writable) {
  // The object owns the descriptor from here on, so any throw below closes it through the
  // destructor.
  std::unique_ptr<MemoFile> m(new MemoFile);
  m->path_ = path;
  m->kind_ = kind;
  m->fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (m->fd_ < 0) throw TableError("Cannot open memo file " + path + ": " + std::strerror(errno));
  m->onServer_ = writable && share::onServer(m->fd_);
  if (kind == Kind::Fpt) {
    unsigned char h[8];
    if (m->size() < 512) throw TableError("Memo file " + path + " is damaged: its header is incomplete");
    readAll(m->fd_, h, 8, 0, path);
    // The block size is two bytes, high byte first: 0x02 0x00 gives 512. Zero is refused because
    // `write` divides by it.
    m->blockSize_ = (std::uint32_t(h[6]) << 8) | h[7];
    if (m->blockSize_ == 0) throw TableError("Memo file " + path + " is damaged: its block size is 0");
  } else {
    m->blockSize_ = 512;
  }
  return m;
}

void MemoFile::createFpt(const std::string &path, std::uint32_t blockSize, const std::string &replaces) {
  int fd = detail::createFresh(path);
  if (fd < 0) throw TableError("Cannot create memo file " + path + ": " + std::strerror(errno));
  if (!replaces.empty()) detail::keepModeOf(replaces, fd);
  unsigned char h[512] = {};
  // The first free block is the header's 512 bytes rounded up to whole blocks: 8 for blocks of 64,
  // 1 for blocks of 1024.
  putBe32(h, (512 + blockSize - 1) / blockSize);
  h[6] = blockSize >> 8, h[7] = blockSize & 0xFF;
  try {
    writeAll(fd, h, sizeof h, 0, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

MemoFile::~MemoFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t MemoFile::size() const { return share::stateOf(fd_, onServer_, path_).size; }

std::string MemoFile::read(std::uint32_t block, const std::string &where) const {
  // On a file server the size may lag behind a memo another machine just wrote; there a read past
  // the true end fails by itself.
  const std::uint64_t fileSize = onServer_ && kind_ == Kind::Fpt ? kMaxFile : size();
  // Widened to 64 bits first, since a damaged block number times the block size can exceed 32
  // bits.
  const std::uint64_t offset = std::uint64_t(block) * blockSize_;
  auto bad = [&](const std::string &why) {
    return TableError(where + ": memo pointer " + std::to_string(block) + " " + why + " (" + path_ + ")");
  };
  if (kind_ == Kind::Fpt) {
    if (offset < 512 || offset + 8 > fileSize) throw bad("is past the end of the memo file");
    unsigned char h[8];
    readAll(fd_, h, 8, offset, path_);
    std::uint32_t length = be32(h + 4);
    // The length is tested against the cap even when `fileSize` is only the 2 GB limit used on a
    // server.
    if (length > kMaxMemo || offset + 8 + length > fileSize) throw bad("names a memo longer than the memo file");
    std::string data(length, '\0');
    if (length) readAll(fd_, data.data(), length, offset + 8, path_);
    return data;
  }
  if (offset < 512 || offset >= fileSize) throw bad("is past the end of the memo file");
  std::string data;
  char chunk[512];
  // With no stored length, the memo is gathered in chunks until the 0x1A mark, which is not
  // returned. The last chunk may be shorter than 512 bytes.
  for (std::uint64_t at = offset; at < fileSize && data.size() < kMaxMemo; at += sizeof chunk) {
    std::size_t n = std::size_t(std::min<std::uint64_t>(sizeof chunk, fileSize - at));
    readAll(fd_, chunk, n, at, path_);
    const void *end = std::memchr(chunk, 0x1A, n);
    if (end) {
      data.append(chunk, static_cast<const char *>(end) - chunk);
      return data;
    }
    data.append(chunk, n);
  }
  // A dBase III memo whose end mark is lost would run on to the end of the file.
  throw bad("has no end mark before the end of the memo file");
}

std::uint32_t MemoFile::write(const std::string &data) {
  if (kind_ != Kind::Fpt) throw TableError("Memo file " + path_ + ": writing dBase III memos is not supported");
  unsigned char h[4];
  // No other writer may come between this read and the header's rewrite below, or both would take
  // the same block.
  readAll(fd_, h, 4, 0, path_);
  std::uint32_t next = be32(h);
  const std::uint64_t fileSize = size();
  // A next-free pointer behind the file's end is damage; never write over existing blocks.
  std::uint64_t endBlock = (fileSize + blockSize_ - 1) / blockSize_;
  // The first test keeps the unsigned subtraction from wrapping. A smaller gap is accepted and
  // stays as a hole in the file.
  if (next > endBlock && (next - endBlock) * blockSize_ > kMaxGap)
    throw TableError("Memo file " + path_ + " is damaged: its next free block " + std::to_string(next) +
                     " lies far past the end of the file");
  // With blocks of 64 and a file of 700 bytes, `endBlock` is 11, so a pointer of 9 becomes 11 and
  // the memo starts at byte 704.
  if (next < endBlock) next = std::uint32_t(endBlock);
  std::uint64_t offset = std::uint64_t(next) * blockSize_;
  // Eight bytes of type and length precede the text: 100 bytes of text in blocks of 64 take 2
  // blocks, the rest zero-filled.
  std::uint64_t blocks = (8 + data.size() + blockSize_ - 1) / blockSize_;
  if (offset + blocks * blockSize_ > kMaxFile)
    throw TableError("Memo file " + path_ + " would pass 2 GB; the table is full");
  std::string block(blocks * blockSize_, '\0');
  auto *b = reinterpret_cast<unsigned char *>(block.data());
  putBe32(b, 1);
  putBe32(b + 4, std::uint32_t(data.size()));
  std::memcpy(block.data() + 8, data.data(), data.size());
  try {
    writeAll(fd_, block.data(), block.size(), offset, path_);
    // The pointer moves only after the memo is written, so a failure before this leaves it naming
    // the old free block.
    putBe32(h, std::uint32_t(next + blocks));
    writeAll(fd_, h, 4, 0, path_);
  } catch (const TableError &) {
    // A memo that did not fit leaves nothing behind (the header is rewritten in place or not at all).
    [[maybe_unused]] int shrunk = ::ftruncate(fd_, off_t(fileSize));
    throw;
  }
  return next;
}

} // namespace tables
