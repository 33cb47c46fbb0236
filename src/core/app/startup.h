#pragma once

#include "core/app/globals.h"
#include "core/shell/instance_lock.h"
#include "core/app/menu.h"
#include "core/shell/screens.h"
#include "core/shell/ui.h"
#include "core/shell/vx_cat.h"
#include "core/app/vx_rso.h"

#include <string>

// The program from start to end (`Shell`): the start-up steps, the folders it starts on, the views
// it shows while starting.
namespace core::shell {

// Where this user's program keeps its files. Folder values end in "/".
struct StartPaths {
  std::string home;             // the program folder: settings, lock, temporary tables
  std::string installedCatalog; // the catalog installed with the program, for a first start
  std::string clientData;       // the client data folder of a first start
};

// What the start-up and the menu show beyond the Ui's dialogs.
class ShellViews {
public:
  virtual ~ShellViews() = default;
  // "" when help is off.
  virtual void setHelpFolder(const std::string &folder) = 0;
  virtual void paintStartupPanel() = 0;
  virtual void showCatalogNotice(VxCat &screen) = 0;
  virtual void showStateSelection(VxRso &screen) = 0;
  virtual void installMenu() = 0;
};

enum class StartResult {
  running,          // the main loop may run
  fileNotLocated,   // a data folder was missing and no file was chosen
  botanicalMissing, // the catalog folder holds no botanical name table
  alreadyRunning,   // another instance holds the lock
  catalogDamaged,   // a catalog table is missing, damaged or could not be opened
  noState,          // the first state choice was left without a state
  settingsDamaged,  // the settings table is damaged and the user kept it
  cannotStart,      // the program folder or the client data folder cannot be used
};

// The program from start to end: the global values, the instance lock, the open screens and the menu.
class Shell {
public:
  Shell(Ui &ui, StartPaths paths);
  ~Shell();
  Shell(const Shell &) = delete;
  Shell &operator=(const Shell &) = delete;

  // `start`: every step up to the main loop. Anything but `running` means the program ends; the
  // user has been told why where there is something to tell.
  StartResult start(ShellViews &views);
  // After the main loop: closes every table, deletes the region name tables, gives up the lock.
  void shutdown();

  // `openfiles`: the botanical table check, the single-instance test and the catalog tables.
  StartResult openfiles();
  // Closes the catalog tables and gives up the lock, as pack and reindex need before `openfiles`.
  void closefiles();

  // `vx_rsoi` over the views given to start(); true when a state was chosen.
  bool vx_rsoi();

  Globals &globals() { return g_; }
  ScreenStack &screens() { return screens_; }
  MainMenu &menu() { return menu_; }
  Ui &ui() { return ui_; }

  static constexpr const char *kAppId = "AP2008";

private:
  enum class Located { present, chosen, none };
  Located locate(std::string &folder, const char *fileName, const char *prompt);
  StartResult startSteps(ShellViews &views);
  StartResult prepareSettings();

  Ui &ui_;
  StartPaths paths_;
  Globals g_;
  InstanceLock lock_;
  ScreenStack screens_;
  MainMenu menu_;
  ShellViews *views_ = nullptr;
};

} // namespace core::shell
