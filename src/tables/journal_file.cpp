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
  int fd = -1;
  // Another desktop's recovery takes a passing journal it can lock for a dead writer's and removes
  // it: one removed between its making and its lock is made again.
  for (int attempt = 0; fd < 0; ++attempt) {
    fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (fd < 0) throw TableError("Cannot write the journal " + path + ": " + std::strerror(errno));
    const bool locked = file_lock::tryLock(fd, 0, file_lock::Kind::Write);
    struct stat mine {}, named {};
    if (attempt < 10 &&
        (!locked || ::fstat(fd, &mine) != 0 || ::lstat(part.c_str(), &named) != 0 || mine.st_ino != named.st_ino)) {
      if (!locked) ::unlink(part.c_str()); // the recovery that holds it removes it anyway
      ::close(fd), fd = -1;
    }
  }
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
