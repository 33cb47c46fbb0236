#pragma once

#include "tables/table.h"

#include <functional>
#include <string>
#include <vector>

namespace tables {

// A change to several records of several tables that must happen whole or not at all, as far as a
// killed process is concerned. The whole intent is written to a journal file beside the tables and
// made durable before the first change; the journal is removed when every change is made. Whoever
// next runs recover() on the folder finishes an interrupted unit, so a crash leaves either nothing
// changed or everything changed. Every change is idempotent (a deletion mark, a record's bytes at
// its record number), which is what makes finishing it safe.
class UnitOfWork {
public:
  explicit UnitOfWork(std::string folder);
  ~UnitOfWork();
  UnitOfWork(const UnitOfWork &) = delete;
  UnitOfWork &operator=(const UnitOfWork &) = delete;

  void remove(Table &table, std::uint32_t recno);
  void recall(Table &table, std::uint32_t recno);
  // Writes the record's new memos at once (unreferenced blocks are harmless), the record at commit.
  void update(Table &table, const Record &record);

  // Journals, then applies every change. Throws TableError when the journal cannot be written
  // (nothing is changed then) or a change fails (the journal stays, for recover()).
  void commit();
  bool empty() const { return steps_.empty(); }
  // Called after each change is made, with the number made so far; lets a test stop a unit halfway.
  void onStep(std::function<void(std::size_t)> hook) { hook_ = std::move(hook); }

  // Finishes the units of processes that died in the middle; returns one line per unit finished.
  // Journals still owned by a running process are left alone.
  static std::vector<std::string> recover(const std::string &folder);

private:
  struct Step {
    char op; // 'D' remove, 'R' recall, 'U' update
    Table *table;
    std::string path;
    std::uint32_t recno;
    std::string bytes;
  };
  std::string folder_;
  std::vector<Step> steps_;
  std::function<void(std::size_t)> hook_;
};

} // namespace tables
