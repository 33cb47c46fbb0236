#pragma once

#include <string>

namespace core::shell {

// The one-instance-per-desktop test. The lock is an operating-system lock on a file in the program
// folder, held for as long as the instance runs: it goes with the process, however the process ends,
// so an instance that crashed never keeps the next one out.
class InstanceLock {
public:
  explicit InstanceLock(std::string folder) : folder_(std::move(folder)) {}
  ~InstanceLock() { release(); }
  InstanceLock(const InstanceLock &) = delete;
  InstanceLock &operator=(const InstanceLock &) = delete;

  // `IsAppRun`: true when this instance already holds the lock for `id` or another instance does;
  // otherwise takes the lock and gives false. Blanks in `id` are removed.
  bool IsAppRun(const std::string &id);
  bool held() const { return fd_ >= 0; }
  void release();

private:
  std::string folder_;
  int fd_ = -1;
};

} // namespace core::shell
