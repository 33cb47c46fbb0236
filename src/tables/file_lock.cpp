#include "tables/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>

namespace tables::file_lock {
namespace {

// The lock of one byte at `offset`; `l_pid` 0 as open-file-description locks want it.
struct flock oneByte(short type, std::int64_t offset) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = 1;
  return fl;
}

int setLock(int fd, std::int64_t offset, short type) {
  struct flock fl = oneByte(type, offset);
#ifdef F_OFD_SETLK
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  if (errno != EINVAL) return errno;
  // File systems without open-file-description locks fall back to process locks.
  fl = oneByte(type, offset);
#endif
  if (::fcntl(fd, F_SETLK, &fl) == 0) return 0;
  return errno;
}

} // namespace

bool tryLock(int fd, std::int64_t offset, Kind kind) {
  int err = setLock(fd, offset, kind == Kind::Read ? F_RDLCK : F_WRLCK);
  if (err == 0) return true;
  if (err == EAGAIN || err == EACCES) return false;
  // A file server says so (ESTALE, or ENOENT on FUSE) of a file another machine renamed or removed
  // since it was opened (a journal just committed): whoever did that holds it, not this open.
  if (err == ESTALE || err == ENOENT) return false;
  throw std::system_error(err, std::generic_category(), "lock");
}

void unlock(int fd, std::int64_t offset) { setLock(fd, offset, F_UNLCK); }

namespace {
bool wholeFile(int fd, int how) {
  if (::flock(fd, how | LOCK_NB) == 0) return true;
  // Only a holder refuses; a file system without these locks (or one that emulates them with
  // byte-range locks a read-only open cannot take) leaves the byte-range locks to decide.
  return errno != EWOULDBLOCK;
}
} // namespace

bool tryShareFile(int fd) { return wholeFile(fd, LOCK_SH); }
bool tryHoldFile(int fd) { return wholeFile(fd, LOCK_EX); }

bool heldByOther(int fd, std::int64_t offset) {
  struct flock fl = oneByte(F_WRLCK, offset);
#ifdef F_OFD_GETLK
  if (::fcntl(fd, F_OFD_GETLK, &fl) == 0) return fl.l_type != F_UNLCK;
  if (errno != EINVAL) throw std::system_error(errno, std::generic_category(), "lock test");
  fl = oneByte(F_WRLCK, offset);
#endif
  if (::fcntl(fd, F_GETLK, &fl) != 0) throw std::system_error(errno, std::generic_category(), "lock test");
  return fl.l_type != F_UNLCK;
}

} // namespace tables::file_lock
