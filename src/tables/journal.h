#pragma once

#include "tables/table.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tables {

// A change to several records of several tables that must happen whole or not at all, as far as a
// killed process is concerned. The whole intent is written to a journal file beside the tables and
// made durable (written under a passing name, then renamed into place) before the first change; the
// journal is removed when every change is made. Whoever
// next runs recover() on the folder finishes an interrupted unit, so a crash leaves either nothing
// changed or everything changed. Every change is idempotent (a deletion mark, a record's bytes at
// its record number), which is what makes finishing it safe.
//
// The journal also holds each record's bytes as they were before the unit, so that recovery never
// replays it onto records another writer changed since: then what the unit had made is undone
// instead. Before its journal is written a unit finishes or undoes what dead desktops left in the
// folder, under the header locks of its tables, and checks that no record it changes was changed
// since it was read; every single write does the same when a table's header is marked pending.
//
// Every table of a unit lies in the unit's folder, and the journal names it by its file name alone:
// a shared folder mounted at another path on another desktop, or moved, replays the same, and a
// journal can never reach a file outside the folder it lies in.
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
  bool empty() const { return steps_ == 0; }
  // Called after each change is made, with the number made so far; lets a test stop a unit halfway.
  // A unit with a hook makes its changes one at a time, so that the hook sees each; without one,
  // each table's changes are written together (Table::applyChanges).
  void onStep(std::function<void(std::size_t)> hook) { hook_ = std::move(hook); }
  // Told how far commit() has come (`done` of `total`, in bytes of the journal checked and then
  // applied), at most every `every` of work and once at the end; for a window that shows a long
  // commit moving. Between two calls the work goes on undisturbed.
  void onProgress(std::function<void(std::uint64_t done, std::uint64_t total)> progress,
                  std::chrono::milliseconds every = std::chrono::milliseconds(4)) {
    progress_ = std::move(progress);
    progressEvery_ = every;
  }

  // Finishes the units of processes that died in the middle. Returns one line for the user per
  // journal it dealt with: each unit finished, and each journal set aside instead. A journal that
  // is cut short, fails its checksum, names a file outside the folder (a folder part, "..", a link)
  // or cannot be finished is renamed to "<journal>.damaged" and left for the user to look at, so it
  // never stands in the way of the folder. Journals still owned by a running process are left
  // alone. Throws LockRefused (leaving the journal) only when a table it names is held exclusively.
  static std::vector<std::string> recover(const std::string &folder);
  // The same, as every write path does before it reads what it will change: cheap when no journal
  // is there.
  static std::vector<std::string> settle(const std::string &folder) { return recover(folder); }

  // A journal larger than this is set aside unread. It lies above any unit the program makes: the
  // largest transfer file the import takes stores every record it holds as one unit.
  static constexpr std::uint64_t largestJournal = std::uint64_t(4) << 30;

  // The suffix given to a journal that was set aside.
  static constexpr const char *damagedSuffix = ".damaged";

private:
  struct Journalled; // the journal as it is written
  struct Named {
    Table *table;
    std::string name;          // the table's file name in the unit's folder
    std::string blank;         // a place set aside: the blank record marked deleted
    std::vector<bool> touched; // records a step of the unit names already
  };
  void queue(char op, Table &table, std::uint32_t recno, const std::string *bytes);
  std::size_t indexOf(Table &table);

  std::string folder_;
  std::vector<Named> tables_; // in the order the unit first named them: their number in the journal
  std::unique_ptr<Journalled> journal_;
  std::size_t steps_ = 0;
  std::function<void(std::size_t)> hook_;
  std::function<void(std::uint64_t, std::uint64_t)> progress_;
  std::chrono::milliseconds progressEvery_{4};
  std::string patch_; // an update's runs, built again for each
};

} // namespace tables
