#pragma once

#include <functional>

namespace testing_support {

enum class KillOutcome {
  killed,      // the child died just before the write asked for
  finished,    // the work was done with fewer writes; the child ended by itself
  unsupported, // this machine cannot trace a child (the test should skip)
};

// Runs `prepare` then `work` in a child process and kills the child with SIGKILL just before its
// `n`th call (from 1, counted from the start of `work`) that changes a file: a write of any kind, a
// truncation, a rename or an unlink. Calling it with n = 1, 2, 3 … until it reports `finished`
// stops a piece of work between every two of its writes, as a power cut or a killed program would.
// The child leaves its memory and descriptors alone at the end (no destructors run).
KillOutcome runKilledAtWrite(int n, const std::function<void()> &prepare, const std::function<void()> &work);

} // namespace testing_support
