#pragma once

#include "support/temp_dir.h"

#include <string>

namespace testing_support {

// One run of a command-line tool of the build, in `dir`, as an administrator runs it.
struct ToolRun {
  int status = -1; // the exit code; -1 when the tool did not exit normally
  std::string out, err;
};
ToolRun runTool(const TempDir &dir, const std::string &tool, const std::string &args);

} // namespace testing_support
