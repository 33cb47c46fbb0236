/*
 * Runs work in a forked child and kills it just as it enters its n-th file-changing system call,
 * so a test can see what an interrupted save leaves on disk. The parent traces the child with
 * ptrace, stopping it at the entry and exit of each call and counting the entries that
 * changesAFile() accepts. Preparation runs before the counting starts.
 */
#include "support/kill_at_write.h"

#include <gtest/gtest.h>

#include <csignal>
#include <elf.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

#if defined(__x86_64__) || defined(__aarch64__)
// Has to cover the same processors as the branches of syscallNumber().
constexpr bool kTraceable = true;
#else
constexpr bool kTraceable = false;
#endif

long syscallNumber(pid_t pid) {
#if defined(__x86_64__)
  user_regs_struct regs{};
  if (::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) return -1;
  // orig_rax keeps the call number; rax itself is overwritten with the result.
  return long(regs.orig_rax);
#elif defined(__aarch64__)
  user_pt_regs regs{};
  iovec io{&regs, sizeof regs};
  if (::ptrace(PTRACE_GETREGSET, pid, reinterpret_cast<void *>(NT_PRSTATUS), &io) != 0) return -1;
  return long(regs.regs[8]);
#else
  (void)pid;
  return -1;
#endif
}

// Goes by the call number alone, whatever the descriptor, so a write to standard output counts
// too. The -1 of a failed register read matches nothing.
bool changesAFile(long nr) {
  static const long calls[] = {
      SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_ftruncate, SYS_truncate, SYS_renameat, SYS_unlinkat,
      SYS_fallocate,
#ifdef SYS_pwritev2
      SYS_pwritev2,
#endif
#ifdef SYS_renameat2
      SYS_renameat2,
#endif
#ifdef SYS_rename
      SYS_rename,
#endif
#ifdef SYS_unlink
      SYS_unlink,
#endif
  };
  for (long c : calls)
    if (c == nr) return true;
  return false;
}

} // namespace

// n counts from 1. A result of finished means the child ended before reaching its n-th such call,
// so a caller can raise n until then.
KillOutcome runKilledAtWrite(int n, const std::function<void()> &prepare, const std::function<void()> &work) {
  if (!kTraceable) return KillOutcome::unsupported;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
    prepare();
    // A failure recorded in the child is lost to the parent's test, so exit code 4 carries it
    // over.
    if (::testing::Test::HasFailure()) ::_exit(4);
    ::raise(SIGSTOP); // counting starts here
    work();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 4) ADD_FAILURE() << "the child's preparation failed";
  if (!WIFSTOPPED(status)) return KillOutcome::unsupported;
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void *>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  // With pass at 0 the first resume drops the SIGSTOP, and the child goes on into work().
  int writes = 0, pass = 0;
  bool entering = true;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void *>(long(pass))) != 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return KillOutcome::unsupported;
    }
    pass = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) || WIFSIGNALED(status)) return KillOutcome::finished;
    if (!WIFSTOPPED(status)) continue;
    // PTRACE_O_TRACESYSGOOD sets bit 0x80 on system call stops, which tells them from real
    // signals.
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass = WSTOPSIG(status); // the child's own signals go on to it
      continue;
    }
    // The order of the tests matters: writes grows only at an entry that changes a file. With n =
    // 3 two such calls complete and the third is killed before it takes effect.
    if (entering && changesAFile(syscallNumber(pid)) && ++writes == n) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return KillOutcome::killed;
    }
    // Entry and exit stops alternate; signal stops skip this line through continue, or the two
    // would be confused.
    entering = !entering;
  }
}

} // namespace testing_support
