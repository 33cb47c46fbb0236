#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }
  // The folder with a trailing "/", as the program writes folder values.
  std::string folder() const { return path_ + "/"; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Every file of a folder, by name, with its bytes: what a step that must change nothing is held to.
std::map<std::string, std::string> filesOf(const std::string &folder);

} // namespace testing_support
