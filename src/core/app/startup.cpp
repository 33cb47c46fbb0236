#include "core/app/startup.h"

#include "core/store/client_tables.h"
#include "core/shell/catalog_check.h"
#include "core/shell/files.h"
#include "core/shell/help.h"
#include "core/app/settings.h"
#include "tables/text.h"

namespace core::shell {

Shell::Shell(Ui &ui, StartPaths paths)
    : ui_(ui), paths_(std::move(paths)), lock_(paths_.home), menu_(g_, screens_, ui_) {
  menu_.setCommand(Command::changeState, [this] { vx_rsoi(); });
}

Shell::~Shell() { shutdown(); }

// Asks for a file missing from its folder and takes the chosen file's folder. The folder is cut
// after the last "/", not before the first occurrence of the file's name, so a folder whose name
// holds the file's name still yields the folder the file is in.
Shell::Located Shell::locate(std::string &folder, const char *fileName, const char *prompt) {
  if (fileExists(folder, fileName)) return Located::present;
  std::string chosen = ui_.locateFile(prompt, {"*.dbf", "*.DBF"});
  if (chosen.empty()) return Located::none;
  folder = folderOf(chosen);
  return Located::chosen;
}

// The settings of an earlier start, or those of a first start; a damaged table is set aside and
// made again when the user agrees.
StartResult Shell::prepareSettings() {
  const std::string &home = g_.g_home;
  try {
    if (settingsPath(home).empty()) {
      // A first start: the installed catalog, and a client data folder of this user's with empty tables.
      // The program folder is made first, so that a client data folder inside it does not make it
      // the group's.
      makeFolder(home, FolderAccess::user);
      if (!fileExists(g_.g_data2, "client.dbf")) {
        try {
          store::createClientTables(g_.g_data2);
        } catch (const tables::TableError &e) {
          ui_.alert(std::string("The client data folder ") + g_.g_data2 + " cannot be made: " + e.what() +
                    ".;Make sure that you can write there and that the disk is not full, then start the program again.");
          return StartResult::cannotStart;
        }
      }
      createSettings(g_);
    } else if (std::string damage = settingsDamage(home); !damage.empty()) {
      const std::string path = settingsPath(home);
      if (!ui_.yesno("The settings table " + path + " is damaged: " + damage + ".;Set it aside (it is kept "
                     "beside the new one, its name ending in .damaged) and start with new settings?;The catalog and "
                     "client data folders are then asked for where they are not the installed ones, and the state "
                     "is chosen again.")) {
        ui_.alert("The program ends; " + path + " was left as it is.;Restore it from a backup, or start the program "
                  "again and answer Yes to set it aside.");
        return StartResult::settingsDamaged;
      }
      setAsideSettings(home);
      createSettings(g_);
    }
    readSettings(g_);
  } catch (const tables::TableError &e) {
    ui_.alert(std::string("The program cannot keep its settings in the folder ") + home + ": " + e.what() +
              ".;Make sure that you can write to that folder and that its disk is not full, then start the "
              "program again.");
    return StartResult::cannotStart;
  }
  makePrivate(home, {"global.dbf", std::string(kAppId) + ".lock"});
  return StartResult::running;
}

StartResult Shell::start(ShellViews &views) {
  try {
    return startSteps(views);
  } catch (const tables::TableError &e) {
    shutdown();
    ui_.alert(std::string("The program cannot start: ") + e.what() +
              ".;Put right what this names (or restore the file from a backup), then start the program again.");
    return StartResult::cannotStart;
  }
}

StartResult Shell::startSteps(ShellViews &views) {
  views_ = &views;
  g_ = Globals{};
  g_.g_home = g_.g_temp = paths_.home;
  g_.g_data1 = paths_.installedCatalog;
  g_.g_data2 = paths_.clientData;

  if (StartResult r = prepareSettings(); r != StartResult::running) return r;

  Located catalogFolder = locate(g_.g_data1, "botnical.dbf", "Find the Botnical.dbf");
  if (catalogFolder == Located::chosen) saveCatalogFolder(g_);
  Located clientFolder =
      catalogFolder == Located::none ? Located::none : locate(g_.g_data2, "client.dbf", "Find the Client.dbf");
  if (clientFolder == Located::chosen) saveClientFolder(g_);
  if (clientFolder == Located::none) {
    ui_.notice("FILE COULD NOT BE LOCATED", 0);
    const bool catalog = catalogFolder == Located::none;
    ui_.alert(std::string(catalog ? "The catalog table botnical.dbf" : "The client table client.dbf") +
              " is not in the folder " + (catalog ? g_.g_data1 : g_.g_data2) + ", and no other was chosen.;" +
              "Start the program again and choose the " + (catalog ? "Botnical.dbf of the plant catalog" : "Client.dbf of your client data") +
              ", or restore the folder from a backup.");
    return StartResult::fileNotLocated;
  }

  g_.helpOn = helpPresent(g_.g_data1);
  views.setHelpFolder(g_.helpOn ? helpFolder(g_.g_data1) : std::string());
  if (g_.helpOn) ui_.setHelpTopic(kStartTopic);

  views.paintStartupPanel();

  if (StartResult r = openfiles(); r != StartResult::running) return r;

  VxCat notice;
  views.showCatalogNotice(notice);

  g_.gakeyword = {std::string()};
  if (!vx_rsoi()) {
    shutdown();
    return StartResult::noState;
  }

  views.installMenu();
  ui_.status(kIdleStatus);
  return StartResult::running;
}

StartResult Shell::openfiles() {
  if (!catalog::Catalog::hasBotanical(g_.g_data1)) {
    ui_.alert("Botanical file missing");
    return StartResult::botanicalMissing;
  }
  if (lock_.IsAppRun(kAppId)) {
    ui_.alert("You already have this program open!;Closing this instance.");
    return StartResult::alreadyRunning;
  }
  // The check reads every table once; the catalog takes its opens over instead of reading them again.
  CheckedTables checked;
  if (std::string damage = catalogDamage(g_.g_data1, checked); !damage.empty()) {
    lock_.release();
    ui_.alert(damage);
    return StartResult::catalogDamaged;
  }
  try {
    g_.catalog = std::make_unique<catalog::Catalog>(g_.g_data1, std::move(checked));
  } catch (const tables::TableError &e) {
    lock_.release();
    ui_.alert(std::string("The plant catalog in the folder ") + g_.g_data1 + " cannot be used: " + e.what() +
              ".;Install the plant catalog again into that folder, or restore it from a backup, then start the "
              "program again.");
    return StartResult::catalogDamaged;
  }
  return StartResult::running;
}

void Shell::closefiles() {
  g_.catalog.reset();
  lock_.release();
}

bool Shell::vx_rsoi() {
  if (!views_) return false;
  return core::shell::vx_rsoi(g_, ui_, [this](VxRso &screen) { views_->showStateSelection(screen); });
}

void Shell::shutdown() {
  g_.region.clear();
  g_.catalog.reset();
  lock_.release();
}

} // namespace core::shell
