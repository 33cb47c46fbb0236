/*
 * Runs a built tool through the shell inside the test's folder, and hands back its exit code and
 * both output streams, caught in files there.
 */
#include "support/tool_run.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
} // namespace

ToolRun runTool(const TempDir &dir, const std::string &tool, const std::string &args) {
  const std::string path = std::string(APPRAISAL_BINARY_DIR "/tools/") + tool;
  ToolRun r;
  if (::access(path.c_str(), X_OK) != 0) {
    r.err = path + " is not built";
    return r;
  }
  // args stands unquoted, so the shell splits and expands it; a later run in the same folder
  // overwrites both files.
  std::string cmd = "cd '" + dir.path() + "' && '" + path + "' " + args + " >out.txt 2>err.txt";
  int status = std::system(cmd.c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(dir.file("out.txt"));
  r.err = slurp(dir.file("err.txt"));
  return r;
}

} // namespace testing_support
