/*
 * Makes a uniquely named temporary folder and deletes it with its contents at destruction.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "appraisal-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Receives a failed removal, so the destructor does not throw.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

} // namespace testing_support
