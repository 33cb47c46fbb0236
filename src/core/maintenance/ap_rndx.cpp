#include "core/maintenance/ap_rndx.h"

#include "core/maintenance/backup.h"
#include "core/store/client_tables.h"
#include "core/store/share_notice.h"
#include "core/shell/files.h"
#include "core/shell/ui.h"
#include "tables/journal.h"
#include "tables/table_check.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

namespace core::maintenance {

namespace fs = std::filesystem;
using tables::OpenMode;
using tables::Table;
using tables::TableError;

namespace {

constexpr const char *kBusy = "WARNING:; Other users are in;the files cannot be packed!";

std::string stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H%M%S", &tm);
  return text;
}

std::string withCount(std::uint32_t n) {
  std::string s = std::to_string(n);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), ",");
  return s;
}

} // namespace

std::string backupClientData(const std::string &g_data2, const std::string &parent,
                             const std::function<std::uint32_t(const char *table)> &recordsOf,
                             const std::function<void(const std::string &step)> &step) {
  std::string folder = shell::asFolder(parent) + "client data " + stamp() + "/";
  std::error_code ec;
  if (fs::exists(folder, ec)) throw TableError("The backup folder " + folder + " exists already");
  if (!shell::makeFolder(folder, shell::FolderAccess::group)) throw TableError("Cannot create " + folder + ": " + std::strerror(errno));
  verifyCopies(copyFiles(clientDataFiles(g_data2), folder, step), [&](const std::string &t) { return recordsOf(t.c_str()); }, step);
  return folder;
}

RndxScreen::RndxScreen(Ui &ui, RndxEnv env, char packrndx, std::string backupFolder)
    : ui_(ui), env_(std::move(env)), packrndx_(packrndx), backupFolder_(std::move(backupFolder)) {}

void RndxScreen::set(std::size_t table, const char *status) {
  status_[table] = status;
  if (changed_) changed_();
}

void RndxScreen::setProgress(std::string text) {
  progress_ = std::move(text);
  if (changed_) changed_();
}

bool RndxScreen::showProgress(std::string text, bool cancellable) {
  setProgress(text);
  return ui_.progress((packing() ? "Packing the client data;;" : "Reindexing the client data;;") + progress_, cancellable);
}

void RndxScreen::run() {
  if (env_.closeCatalog) env_.closeCatalog();
  {
    ProgressScope progress(ui_); // whatever ends the step, its progress window goes with it
    try {
      // While this desktop holds the catalog's county table alone, no other desktop can start the
      // program on this installation, and none has it running now. The hold needs no write
      // permission: an installed catalog is read-only.
      std::unique_ptr<tables::FileHold> counties;
      std::string path = shell::findFile(env_.g_data1, "counties.dbf");
      try {
        counties = tables::holdAlone(path);
      } catch (const tables::LockRefused &) {
        outcome_ = Outcome::busy;
        say(kBusy);
      }
      if (counties) treatTables();
    } catch (const TableError &e) {
      outcome_ = Outcome::failed;
      say(e.what());
    }
  }
  setProgress({});
  if (env_.reopenCatalog) env_.reopenCatalog();
}

void RndxScreen::say(const std::string &text) {
  ui_.progressDone();
  ui_.alert(text);
}

void RndxScreen::treatTables() {
  // Every table is held from the start, so that another desktop using the client data folder with
  // another catalog cannot come in halfway and find some tables treated and others not. They are
  // opened without their tags: a pack renumbers the records and a reindex builds the tags anew.
  std::array<std::unique_ptr<Table>, 5> held;
  for (std::size_t i = 0; i < kRndxTables.size(); ++i) {
    const std::string name = kRndxTables[i];
    showProgress("Opening " + name, false);
    std::string path = shell::findFile(env_.g_data2, name + ".dbf");
    if (path.empty()) throw TableError("The client data table " + name + ".dbf is missing from " + env_.g_data2);
    try {
      held[i] = Table::open(path, OpenMode::Exclusive);
    } catch (const tables::LockRefused &) {
      outcome_ = Outcome::busy;
      say(kBusy);
      return;
    }
    store::guardShare(*held[i], env_.g_data2);
  }
  // A change another desktop left half made names records by their numbers: it is finished before
  // a pack renumbers them.
  tables::UnitOfWork::recover(env_.g_data2);

  if (!backupFolder_.empty()) {
    showProgress("Making the backup copy", false);
    try {
      backupMade_ = backupClientData(env_.g_data2, backupFolder_, [&](const char *name) {
        for (std::size_t i = 0; i < kRndxTables.size(); ++i)
          if (std::string_view(kRndxTables[i]) == name) return held[i]->physicalCount();
        return std::uint32_t{0};
      }, [&](const std::string &step) { showProgress(step, false); });
    } catch (const TableError &e) {
      outcome_ = Outcome::failed;
      say(std::string("The backup copy could not be made:;") + e.what() + ";Nothing was packed.");
      return;
    }
  }
  if (packing()) {
    packTables(held);
    return;
  }
  for (std::size_t i = 0; i < held.size(); ++i) {
    set(i, "Working");
    showProgress("Rebuilding the index tags of " + std::string(kRndxTables[i]), false);
    reindexTable(*held[i], kRndxTables[i]);
    set(i, "Finished");
  }
  outcome_ = Outcome::done;
}

void RndxScreen::packTables(std::array<std::unique_ptr<Table>, 5> &held) {
  // Each table's kept records are written beside it first; until every table is so written nothing
  // has changed, and Cancel drops what was written. Then all five are put in place as one step,
  // which is not offered to be canceled.
  struct Canceled {};
  std::vector<Table *> tables;
  try {
    for (std::size_t i = 0; i < held.size(); ++i) {
      Table &t = *held[i];
      set(i, "Working");
      const std::string name = kRndxTables[i];
      showProgress("Packing " + name, true);
      t.stagePack([&](std::uint32_t done, std::uint32_t total) {
        // Often enough to be seen moving, seldom enough to cost nothing.
        if (done % 4096 != 0 && done != total) return;
        if (!showProgress("Packing " + name + ": " + withCount(done) + " of " + withCount(total) + " records", true))
          throw Canceled{};
      });
      tables.push_back(&t);
    }
  } catch (const Canceled &) {
    for (auto &t : held) t->dropPack();
    status_ = {};
    outcome_ = Outcome::canceled;
    return;
  } catch (...) {
    for (auto &t : held) t->dropPack();
    throw;
  }
  showProgress("Putting the packed tables in place", false);
  Table::commitPacks(tables);
  for (std::size_t i = 0; i < held.size(); ++i) set(i, "Finished");
  outcome_ = Outcome::done;
}

void reindexTable(Table &table, const std::string &name) {
  const bool keyOnly = name == "ap_lists" || name == "ap_listn";
  if (keyOnly) table.removeTag("key");
  else table.removeTags();
  for (const tables::TagDef &tag : store::clientTable(name).tags)
    if (!keyOnly || tag.name == "key") table.addTag(tag);
}

void ap_rndxi(Ui &ui, RndxEnv env, char packrndx, const std::function<void(RndxScreen &)> &showDialog) {
  std::string backupFolder;
  if (packrndx == 'P') {
    if (!ui.yesno("Backing up your files before packing is recommended.;Do you still wish to proceed with the pack?"))
      return;
    if (ui.yesno("Make a backup copy of the client data tables before the pack?", true)) {
      backupFolder = ui.chooseFolder("Folder for the backup copy");
      if (backupFolder.empty()) {
        ui.alert("No folder was chosen for the backup copy.;Nothing was packed.");
        return;
      }
    }
  }
  if (packrndx == 'P' && env.backupFirst) env.backupFirst();
  RndxScreen screen(ui, std::move(env), packrndx, backupFolder);
  showDialog(screen);
  if (screen.outcome() == RndxScreen::Outcome::canceled) ui.notice("Pack canceled by user;Nothing was packed.", 2);
  if (screen.outcome() != RndxScreen::Outcome::done) return;
  std::string done = packrndx == 'P' ? "Packing complete" : "Reindexing complete";
  if (!screen.backupMade().empty()) done += ";;The backup copy is in;" + screen.backupMade();
  ui.alert(done);
}

} // namespace core::maintenance
