#include "tables/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>

namespace tables::file_lock {
namespace {

int setLock(int fd, std::int64_t offset, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = 1;
#ifdef F_OFD_SETLK
  fl.l_pid = 0;
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  if (errno != EINVAL) return errno;
  // File systems without open-file-description locks fall back to process locks.
  fl.l_pid = 0;
#endif
  if (::fcntl(fd, F_SETLK, &fl) == 0) return 0;
  return errno;
}

} // namespace

bool tryLock(int fd, std::int64_t offset, Kind kind) {
  int err = setLock(fd, offset, kind == Kind::Read ? F_RDLCK : F_WRLCK);
  if (err == 0) return true;
  if (err == EAGAIN || err == EACCES) return false;
  // A file server says so of a file another machine renamed or removed since it was opened (a
  // journal that was just committed): whoever did that holds it, not this open.
  if (err == ESTALE) return false;
  throw std::system_error(err, std::generic_category(), "lock");
}

void unlock(int fd, std::int64_t offset) { setLock(fd, offset, F_UNLCK); }

} // namespace tables::file_lock
