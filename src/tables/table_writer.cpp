/*
 * Builds a new table file under a temporary name and moves it to its real path only once it is
 * complete. The constructor creates an empty table there and opens a second descriptor on it.
 * append() collects records in a memory buffer, which flush() writes after the header at a running
 * offset. finish() must come last: it adds the end mark and the count, syncs and renames. An open
 * descriptor marks a writer as unfinished, and the destructor then deletes the temporary file.
 */
#include "tables/table_writer.h"

#include "tables/table_internal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tables {

namespace {

constexpr std::size_t kBufferSize = std::size_t(1) << 20;
constexpr std::uint64_t kMaxFile = 0x7FFFFFFE; // as the engine's tables: the byte where the header lock sits

std::string fileName(const std::string &path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// pwrite may store fewer bytes than asked, so the loop advances pointer, length and offset
// together until nothing is left. A call interrupted by a signal is simply repeated.
void writeAt(int fd, const char *p, std::size_t n, std::uint64_t offset, const std::string &path) {
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, off_t(offset));
    if (w < 0) {
      if (errno == EINTR) continue;
      throw TableError("Cannot write " + path + ": " + std::strerror(errno));
    }
    p += w, n -= std::size_t(w), offset += std::uint64_t(w);
  }
}

// A rename is durable only once its folder is synced. This is best effort: a failure here is not
// reported, as the table is already in place.
void syncFolderOf(const std::string &path) {
  auto slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) ::fsync(fd), ::close(fd);
}

} // namespace

TableWriter::TableWriter(const std::string &path, const std::vector<FieldDef> &fields, std::uint8_t codePage)
    : path_(path), building_(path + ".building") {
  for (const FieldDef &f : fields)
    if (f.type == 'M' || f.type == 'G')
      throw TableError("Cannot write " + path + " in one pass: field " + f.name + " is a memo");
  layout_ = Table::create(building_, fields, OpenMode::Exclusive, codePage);
  fd_ = ::open(building_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd_ < 0) {
    int e = errno;
    layout_.reset();
    ::unlink(building_.c_str());
    throw TableError("Cannot write " + path + ": " + std::strerror(e));
  }
  // Before an append the buffer is below kBufferSize, so one more record and the end mark fit
  // without reallocating.
  buffer_.reserve(kBufferSize + std::size_t(layout_->recordLength()) + 1);
}

TableWriter::~TableWriter() {
  if (fd_ < 0) return;
  ::close(fd_);
  layout_.reset();
  ::unlink(building_.c_str());
}

Record TableWriter::blank() const {
  if (fd_ < 0) throw TableError(fileName(path_) + " is already finished");
  return layout_->blank();
}

void TableWriter::append(const Record &record) {
  if (fd_ < 0) throw TableError(fileName(path_) + " is already finished");
  const std::size_t length = std::size_t(layout_->recordLength());
  // The record must come from this writer's own blank(), since its table is compared by address.
  if (record.bytes().size() != length || &record.table() != layout_.get())
    throw TableError(fileName(path_) + ": the record belongs to another table");
  // The size includes this record and the end mark: with a 100-byte header, 50-byte records and
  // two already appended, 100 + 3 * 50 + 1 = 251.
  std::uint64_t end = std::uint64_t(layout_->headerLength()) + (std::uint64_t(count_) + 1) * length + 1;
  if (end > kMaxFile) throw TableError(fileName(path_) + " would pass 2 GB; the table is full");
  // The first byte is always written as a blank, whatever the record holds there; the rest is
  // copied from its second byte on.
  buffer_ += ' ';
  buffer_.append(record.bytes(), 1, length - 1);
  ++count_;
  if (buffer_.size() >= kBufferSize) flush();
}

void TableWriter::flush() {
  writeAt(fd_, buffer_.data(), buffer_.size(), std::uint64_t(layout_->headerLength()) + written_, building_);
  written_ += buffer_.size();
  buffer_.clear();
}

void TableWriter::finish() {
  if (fd_ < 0) throw TableError(fileName(path_) + " is already finished");
  buffer_ += '\x1A';
  flush();
  // The count goes in last, as the engine's own appends do: the records are all there before the
  // header claims them.
  char count[4] = {char(count_), char(count_ >> 8), char(count_ >> 16), char(count_ >> 24)};
  // Four bytes at offset 4, lowest first: 0x00012345 goes in as 45 23 01 00.
  writeAt(fd_, count, sizeof count, 4, building_);
  detail::keepModeOf(path_, fd_);
  if (::fsync(fd_) != 0) throw TableError("Cannot write " + path_ + ": " + std::strerror(errno));
  ::close(fd_);
  // From here the destructor does nothing, so a failed rename has to delete the temporary file
  // itself.
  fd_ = -1;
  layout_.reset();
  if (::rename(building_.c_str(), path_.c_str()) != 0) {
    int e = errno;
    ::unlink(building_.c_str());
    throw TableError("Cannot write " + path_ + ": " + std::strerror(e));
  }
  syncFolderOf(path_);
}

} // namespace tables
