#pragma once

#include <functional>
#include <sys/types.h>

namespace testing_support {

// Another desktop: a process of its own that takes something (opens a table, locks a record or a
// claim) and holds it until it is let go, or until it ends with the object.
class OtherProcess {
public:
  // `body` runs in the child: it takes what it holds, then calls `holding` with whether it got it;
  // `holding` tells this process and waits until letGo().
  using Holding = std::function<void(bool got)>;
  explicit OtherProcess(const std::function<void(const Holding &holding)> &body);
  ~OtherProcess() { letGo(); }
  OtherProcess(const OtherProcess &) = delete;
  OtherProcess &operator=(const OtherProcess &) = delete;

  // Whether the child got what it was to hold.
  bool holds() const { return holds_; }
  // Lets the child end; true when it ended normally, holding what it took.
  bool letGo();

private:
  pid_t pid_ = 0;
  int release_ = -1;
  bool holds_ = false;
  bool ended_ = false;
};

} // namespace testing_support
