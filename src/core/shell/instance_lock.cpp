#include "core/shell/instance_lock.h"

#include "core/shell/files.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::shell {

bool InstanceLock::IsAppRun(const std::string &id) {
  if (held()) return true;
  std::string name = id;
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  makeFolder(folder_, FolderAccess::user);
  int fd = ::open((folder_ + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A program folder that cannot hold the lock file cannot hold the settings either; start-up
  // reports that when it reads them, so this test does not stand in the way.
  if (fd < 0) return false;
  ::fchmod(fd, 0600); // a lock file of an older version may be readable by all
  // flock belongs to the open file description: a second open in this same process is refused
  // too, as a second instance is.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return true;
  }
  fd_ = fd;
  return false;
}

void InstanceLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

} // namespace core::shell
