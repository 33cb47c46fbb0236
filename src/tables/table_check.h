#pragma once

#include "tables/table.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tables {

struct CheckReport {
  std::vector<std::string> problems; // damage; each names the record and field where it lies
  std::vector<std::string> notes;    // oddities that other programs may mind but that lose nothing
  std::size_t unreported = 0;        // further problems past the limit, only counted
  std::uint32_t records = 0;         // records checked, deleted ones included
  bool opened = true;                // false when the file could not be opened or was locked
  bool ok() const { return opened && problems.empty() && unreported == 0; }
};

// Checks a table and its memo file without changing either: the header against the file's size, the
// field list and its terminator, the record length, the end-of-file mark, and then every record,
// deleted ones too: its deletion flag, every number, date and logical value, every memo pointer (and
// that no two records share a memo). Each tag given is built and walked to see that it holds every
// visible record once, in key order, and that a seek finds each key.
CheckReport checkTable(const std::string &path, const std::vector<TagDef> &tags = {}, std::size_t maxProblems = 50);

// The same check, handing over the read-only open it read the records through (null when the table
// could not be opened), so a caller that goes on to use the table does not read it a second time.
CheckReport checkTable(const std::string &path, std::unique_ptr<Table> &opened, std::size_t maxProblems = 50);

} // namespace tables
