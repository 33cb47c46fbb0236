#pragma once

#include "core/app/globals.h"
#include "core/shell/screens.h"
#include "core/shell/ui.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// The main menu (`MainMenu`): its entries, their enabling rules and check marks, and what each
// entry runs.
namespace core::shell {

enum class Command {
  // File
  plantLookup, appraisalWorksheet, clientMaintenance, pack, reindex, restore, import, exportClaim,
  volumeCalculator, volumeRound, volumeRectangular,
  print, printContainerWorksheet, printFieldGrownWorksheet, printPartialWorksheet, printRehabValue, printClientReport,
  exit,
  // Edit
  copy, paste,
  // Options
  changeState, searchOptionsHeading, includeBotanical, includeCommercial, includeInvalid,
  searchMethodHeading, searchBotanical, searchCommon,
  // Help
  help, hints, about,
};

struct MenuItem {
  enum class Kind { entry, separator, submenu } kind = Kind::entry;
  Command command{};
  std::string text;
  char hotKey = 0;          // the letter underlined in `text`
  std::string shortcut;     // "Alt+P", "F4", "Ctrl+C"
  bool checkable = false;
  std::vector<MenuItem> items; // of a submenu
};

struct MenuTitle {
  std::string text;
  char hotKey;
  std::vector<MenuItem> items;
};

// The menu bar, left to right.
const std::vector<MenuTitle> &menuLayout();

class MainMenu {
public:
  MainMenu(Globals &g, ScreenStack &screens, Ui &ui);

  // Decided afresh at every call from which screens exist and which is on top.
  bool enabled(Command command) const;
  bool checked(Command command) const;

  // What the view does once a command has run.
  enum class After { nothing, reopenOptions };
  // Runs the command if it is enabled.
  After choose(Command command);

  // The screens plug in here; the program registers every entry's screen.
  void setCommand(Command command, std::function<void()> run);
  bool hasCommand(Command command) const { return commands_.count(command) != 0; }

  // Ends the main loop: Exit with no screen open.
  std::function<void()> quit;

private:
  void exit();

  Globals &g_;
  ScreenStack &screens_;
  Ui &ui_;
  std::map<Command, std::function<void()>> commands_;
};

} // namespace core::shell
