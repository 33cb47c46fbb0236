#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tables {

// Several files of one folder replaced as one step, as far as a killed process is concerned: the
// new files are written beside the old ones under passing names first, then the list of renames is
// made durable as a journal (written under a passing name, then renamed into place), and only then
// are the renames made. Whoever next recovers the folder finishes the renames of a journal whose
// owner died, so the folder holds either every old file or every new one. Renames and removals are
// idempotent, which is what makes finishing them safe.
class FileSwap {
public:
  explicit FileSwap(std::string folder);

  // The file `staged` of the folder, written and made durable by the caller, takes the place of
  // `target`. Both are plain names of the folder.
  void replace(const std::string &staged, const std::string &target);
  // `target` is removed, after every replacement.
  void remove(const std::string &target);

  // Journals, then makes every change. Throws TableError: before the journal is in place nothing
  // is changed; after it, the journal stays for recover().
  void commit();
  // Called after each change is made, with the number made so far; lets a test stop a swap halfway.
  void onStep(std::function<void(std::size_t)> hook) { hook_ = std::move(hook); }

  // Finishes the swaps of processes that died after journalling them, and clears the journals of
  // those that died before. Returns a line for the user for each swap finished or set aside.
  static std::vector<std::string> recover(const std::string &folder);

private:
  std::string folder_;
  std::vector<std::pair<std::string, std::string>> steps_; // staged (empty for a removal), target
  std::function<void(std::size_t)> hook_;
};

} // namespace tables
