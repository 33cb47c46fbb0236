#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace core {
class Ui;
}
namespace tables {
class Table;
}

// `AP_RNDX` (its model `RndxScreen`), pack and reindex of the five client data tables: the deleted records removed for good, or every
// index tag rebuilt. Both need the tables to themselves, so they first make sure that no other
// desktop has the program open on the catalog, then hold every client data table exclusively.
namespace core::maintenance {

// What the commands need of the running program.
struct RndxEnv {
  std::string g_data1; // catalog folder, with its trailing "/"
  std::string g_data2; // client data folder
  std::function<void()> closeCatalog;
  std::function<void()> reopenCatalog;
  // The automatic backup taken before a pack, once the adjuster has confirmed it.
  std::function<void()> backupFirst = {};
};

// The tables treated, in this order.
inline constexpr std::array<const char *, 5> kRndxTables = {"client", "ap_listc", "ap_listm", "ap_lists", "ap_listn"};

// The screen `AP_RNDX`: one status per table ("", "Working", "Finished") and a line on the work
// going on, refreshed through `onChange` each time they change.
class RndxScreen {
public:
  enum class Outcome { notRun, busy, failed, canceled, done };

  RndxScreen(Ui &ui, RndxEnv env, char packrndx, std::string backupFolder = {});

  bool packing() const { return packrndx_ == 'P'; }
  const std::array<std::string, 5> &status() const { return status_; }
  const std::string &progress() const { return progress_; }
  Outcome outcome() const { return outcome_; }
  // Where the backup copy was made, once it was.
  const std::string &backupMade() const { return backupMade_; }
  void onChange(std::function<void()> f) { changed_ = std::move(f); }

  // `pack_init` or `rndx_init`: the whole step, from closing the catalog to reopening it.
  void run();

private:
  void treatTables();
  void packTables(std::array<std::unique_ptr<tables::Table>, 5> &held);
  void set(std::size_t table, const char *status);
  void setProgress(std::string text);
  // The line on the work going on, also in the program's progress window; false once the adjuster
  // chose Cancel where `cancellable`.
  bool showProgress(std::string text, bool cancellable);
  // A message, with the progress window out of its way.
  void say(const std::string &text);

  Ui &ui_;
  RndxEnv env_;
  char packrndx_;
  std::string backupFolder_;
  std::string backupMade_;
  std::array<std::string, 5> status_;
  std::string progress_;
  Outcome outcome_ = Outcome::notRun;
  std::function<void()> changed_;
};

// The reindex of one of the five tables: `client`, `ap_listc` and `ap_listm` lose every tag and get
// theirs anew; `ap_lists` and `ap_listn` get their `key` rebuilt and keep any other tag they carry.
void reindexTable(tables::Table &table, const std::string &name);

// `ap_rndxi`: "P" packs, "R" reindexes. Before a pack the adjuster is asked to confirm and offered a
// backup copy of the client data tables; `showDialog` shows the screen while it runs its step.
void ap_rndxi(Ui &ui, RndxEnv env, char packrndx, const std::function<void(RndxScreen &)> &showDialog);

// Copies the client data tables (and their memo files) of `g_data2` into a new dated folder under
// `parent` and checks that every copy reads whole, with the records `recordsOf` the table says it
// holds, deleted ones included. Returns the new folder; throws TableError.
std::string backupClientData(const std::string &g_data2, const std::string &parent,
                             const std::function<std::uint32_t(const char *table)> &recordsOf,
                             const std::function<void(const std::string &step)> &step = {});

} // namespace core::maintenance
