#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tables {

// The memo file beside a table: FoxPro's .fpt (blocks with a type and length) or dBase III's .dbt
// (512-byte blocks ended by 0x1A). New memos are always written to fresh blocks at the end, so a
// killed process leaves at worst an unreferenced block, which pack removes.
class MemoFile {
public:
  enum class Kind { Fpt, Dbt };
  // How far past the end of the file the header's next free block may lie: further is damage, and
  // a write there would make a file of gigabytes of nothing.
  static constexpr std::uint64_t kMaxGap = 1u << 20;

  static std::unique_ptr<MemoFile> open(const std::string &path, Kind kind, bool writable);
  // Makes an empty memo file afresh (a file or link in the way is removed first); when it is to
  // replace the memo file `replaces`, it takes that file's mode, less what it gave others.
  static void createFpt(const std::string &path, std::uint32_t blockSize = 64, const std::string &replaces = {});
  ~MemoFile();

  const std::string &path() const { return path_; }
  Kind kind() const { return kind_; }
  std::uint32_t blockSize() const { return blockSize_; }
  int fd() const { return fd_; }

  // The memo at `block`; `where` names the table, record and field for the error of a bad pointer.
  std::string read(std::uint32_t block, const std::string &where) const;
  // Writes `data` to new blocks and returns the first block's number. The caller holds the
  // table's header lock, which serialises allocation between processes.
  std::uint32_t write(const std::string &data);
  std::uint64_t size() const;

private:
  MemoFile() = default;
  std::string path_;
  Kind kind_ = Kind::Fpt;
  int fd_ = -1;
  std::uint32_t blockSize_ = 512;
  bool onServer_ = false; // its size is asked of the file server
};

// Writes and reads of whole buffers that retry short transfers; failures throw TableError.
void writeAll(int fd, const void *data, std::size_t size, std::uint64_t offset, const std::string &path);
void readAll(int fd, void *data, std::size_t size, std::uint64_t offset, const std::string &path);

} // namespace tables
