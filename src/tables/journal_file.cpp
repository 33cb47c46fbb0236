#include "tables/journal_file.h"

#include "tables/file_lock.h"
#include "tables/memo_file.h"
#include "tables/table.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tables::detail {

namespace {

// Opens the passing file afresh and takes its owner's lock. Between the open and the lock another
// desktop's recovery may take the file for a dead writer's and remove it: the file is then made
// again, nothing having been changed yet. The lock is only counted once the name still leads to the
// file locked, so a recovery can no longer take it; a rename that fails later is a real failure.
int openLocked(const std::string &part, const std::string &path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (fd < 0 && errno == EEXIST) { // that recovery has it open still
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (fd < 0) throw TableError("Cannot write the journal " + path + ": " + std::strerror(errno));
    bool locked = false;
    for (int i = 0; i < 200 && !(locked = file_lock::tryLock(fd, 0, file_lock::Kind::Write)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    struct stat mine {}, named {};
    if (locked && ::fstat(fd, &mine) == 0 && ::lstat(part.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
        mine.st_dev == named.st_dev)
      return fd;
    ::close(fd);
  }
  throw TableError("Cannot write the journal " + path + ": its file was taken away again and again");
}

} // namespace

void syncFolder(const std::string &folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::fsync(fd), ::close(fd);
}

int openJournalPart(const std::string &path) { return openLocked(path + ".part", path); }

void nameJournal(const std::string &folder, const std::string &path, int fd) {
  const std::string part = path + ".part";
  if (::fsync(fd) != 0) throw TableError("Cannot write the journal " + path + ": " + std::strerror(errno));
  if (::rename(part.c_str(), path.c_str()) != 0)
    throw TableError("Cannot write the journal " + path + ": " + std::strerror(errno));
  syncFolder(folder);
}

int putJournal(const std::string &folder, const std::string &path, const std::string &contents) {
  int fd = openJournalPart(path);
  try {
    writeAll(fd, contents.data(), contents.size(), 0, path + ".part");
    nameJournal(folder, path, fd);
  } catch (...) {
    ::close(fd);
    ::unlink((path + ".part").c_str());
    ::unlink(path.c_str());
    throw;
  }
  return fd;
}

} // namespace tables::detail
