#include "core/shell/startup.h"

#include "core/clients/client_tables.h"
#include "core/shell/files.h"
#include "core/shell/help.h"
#include "core/shell/settings.h"
#include "tables/text.h"

namespace core::shell {

// Members are built in the order of their declarations, not of this list: `lock_` reads
// `paths_.home`, and `menu_` is given `g_` and `screens_`, so those must stay declared before
// their users.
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

StartResult Shell::start(ShellViews &views) {
  views_ = &views;
  g_ = Globals{};
  g_.g_home = g_.g_temp = paths_.home;
  g_.g_data1 = paths_.installedCatalog;
  g_.g_data2 = paths_.clientData;

  if (settingsPath(g_.g_home).empty()) {
    // A first start: the installed catalog, and a client data folder of this user's with empty tables.
    if (!fileExists(g_.g_data2, "client.dbf")) clients::createClientTables(g_.g_data2);
    createSettings(g_);
  }
  readSettings(g_);

  Located catalogFolder = locate(g_.g_data1, "botnical.dbf", "Find the Botnical.dbf");
  if (catalogFolder == Located::chosen) saveCatalogFolder(g_);
  Located clientFolder =
      catalogFolder == Located::none ? Located::none : locate(g_.g_data2, "client.dbf", "Find the Client.dbf");
  if (clientFolder == Located::chosen) saveClientFolder(g_);
  if (clientFolder == Located::none) {
    ui_.notice("FILE COULD NOT BE LOCATED", 0);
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
  try {
    g_.catalog = std::make_unique<catalog::Catalog>(g_.g_data1);
  } catch (const tables::TableError &e) {
    lock_.release();
    ui_.alert(e.what());
    return StartResult::catalogDamaged;
  }
  return StartResult::running;
}

// Leaves `g_.region` as it is, unlike `shutdown`, which clears it.
void Shell::closefiles() {
  g_.catalog.reset();
  lock_.release();
}

bool Shell::vx_rsoi() {
  // Before `start` there are no views to show the choice, so the menu command set in the
  // constructor ends here with nothing chosen.
  if (!views_) return false;
  return core::shell::vx_rsoi(g_, ui_, [this](VxRso &screen) { views_->showStateSelection(screen); });
}

// Can run twice, from a failed start and then from the destructor, so its steps must stand
// repeating. The region goes first, while the catalog is still there.
void Shell::shutdown() {
  g_.region.clear();
  g_.catalog.reset();
  lock_.release();
}

} // namespace core::shell
