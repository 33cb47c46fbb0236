#include "tables/journal_file.h"

#include "tables/file_lock.h"
#include "tables/memo_file.h"
#include "tables/table.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tables::detail {

void syncFolder(const std::string &folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::fsync(fd), ::close(fd);
}

int putJournal(const std::string &folder, const std::string &path, const std::string &contents) {
  std::string part = path + ".part";
  int fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0660);
  if (fd < 0) throw TableError("Cannot write the journal " + path + ": " + std::strerror(errno));
  file_lock::tryLock(fd, 0, file_lock::Kind::Write);
  try {
    writeAll(fd, contents.data(), contents.size(), 0, part);
    if (::fsync(fd) != 0) throw TableError("Cannot write the journal " + path + ": " + std::strerror(errno));
    if (::rename(part.c_str(), path.c_str()) != 0)
      throw TableError("Cannot write the journal " + path + ": " + std::strerror(errno));
    part.clear();
    syncFolder(folder);
  } catch (...) {
    ::close(fd);
    ::unlink((part.empty() ? path : part).c_str());
    throw;
  }
  return fd;
}

} // namespace tables::detail
