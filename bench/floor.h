#pragma once
// The machine's floor for a benchmark's writes, measured beside it in the same run: the same number
// of bytes written to a new file in the same folder and made durable, or the same files copied.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench_floor {

// Milliseconds to write `bytes` in 1 MB writes to a new file in `folder` and fsync it.
inline double writeFsyncMs(const std::string &folder, std::uint64_t bytes) {
  const std::string path = folder + "/.floor-" + std::to_string(::getpid());
  std::vector<char> block(1 << 20, 'x');
  const auto t0 = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  for (std::uint64_t done = 0; fd >= 0 && done < bytes;) {
    const std::size_t n = std::size_t(std::min<std::uint64_t>(block.size(), bytes - done));
    if (::write(fd, block.data(), n) != ssize_t(n)) break;
    done += n;
  }
  if (fd >= 0) ::fsync(fd), ::close(fd);
  const auto t1 = std::chrono::steady_clock::now();
  ::unlink(path.c_str());
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Milliseconds to copy every file of `from` into `to` (made afresh) with each copy fsynced: what
// `cp` and a sync of each file cost.
inline double copyFsyncMs(const std::string &from, const std::string &to) {
  namespace fs = std::filesystem;
  fs::remove_all(to);
  fs::create_directories(to);
  std::vector<char> block(1 << 20);
  const auto t0 = std::chrono::steady_clock::now();
  for (const auto &e : fs::directory_iterator(from)) {
    if (!e.is_regular_file()) continue;
    int in = ::open(e.path().c_str(), O_RDONLY);
    int out = ::open((fs::path(to) / e.path().filename()).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (ssize_t n; in >= 0 && out >= 0 && (n = ::read(in, block.data(), block.size())) > 0;)
      if (::write(out, block.data(), std::size_t(n)) != n) break;
    if (out >= 0) ::fsync(out), ::close(out);
    if (in >= 0) ::close(in);
  }
  const auto t1 = std::chrono::steady_clock::now();
  fs::remove_all(to);
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Bytes of the regular files of a folder.
inline std::uint64_t folderBytes(const std::string &folder) {
  std::uint64_t n = 0;
  for (const auto &e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) n += e.file_size();
  return n;
}

} // namespace bench_floor
