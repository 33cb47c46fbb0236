/*
 * Forks a child that reports over one pipe whether it got its hold, then blocks on the other until
 * letGo() writes a byte. Exit status 0 means the hold was taken.
 */
#include "support/other_process.h"

#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

OtherProcess::OtherProcess(const std::function<void(const Holding &holding)> &body) {
  int up[2], down[2];
  if (::pipe(up) != 0 || ::pipe(down) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    bool held = false;
    try {
      body([&](bool got) {
        held = got;
        char c = got ? 'L' : 'X';
        (void)!::write(up[1], &c, 1);
        (void)!::read(down[0], &c, 1);
      });
    } catch (...) {
      char c = 'X';
      (void)!::write(up[1], &c, 1);
    }
    ::_exit(held ? 0 : 1);
  }
  ::close(up[1]);
  ::close(down[0]);
  release_ = down[1];
  char c = 0;
  // A child that dies unreported ends the pipe, so read returns 0 and this stays false.
  holds_ = ::read(up[0], &c, 1) == 1 && c == 'L';
  ::close(up[0]);
}

bool OtherProcess::letGo() {
  if (pid_ <= 0) return ended_;
  (void)!::write(release_, "g", 1);
  ::close(release_);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = 0;
  ended_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return ended_;
}

} // namespace testing_support
