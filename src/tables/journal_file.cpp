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
  // Between the open and the lock, another desktop's recovery may take the passing file for a dead
  // writer's and remove it: the journal is then written again, nothing having been changed yet.
  for (int attempt = 1;; ++attempt) {
    std::string part = path + ".part";
    int fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (fd < 0) throw TableError("Cannot write the journal " + path + ": " + std::strerror(errno));
    const bool locked = file_lock::tryLock(fd, 0, file_lock::Kind::Write);
    bool taken = false;
    try {
      if (locked) {
        writeAll(fd, contents.data(), contents.size(), 0, part);
        if (::fsync(fd) != 0) throw TableError("Cannot write the journal " + path + ": " + std::strerror(errno));
        if (::rename(part.c_str(), path.c_str()) != 0) {
          if (errno != ENOENT || attempt == 5) throw TableError("Cannot write the journal " + path + ": " + std::strerror(errno));
          taken = true;
        } else {
          part.clear();
          syncFolder(folder);
        }
      } else if (attempt == 5) {
        throw TableError("Cannot write the journal " + path + ": another desktop holds it");
      }
    } catch (...) {
      ::close(fd);
      ::unlink((part.empty() ? path : part).c_str());
      throw;
    }
    if (locked && !taken) return fd;
    ::close(fd);
    if (!locked) ::unlink(part.c_str()); // a recovery holds it and removes it; make sure of it
  }
}

} // namespace tables::detail
