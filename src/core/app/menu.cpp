/*
 * Lays out the menu bar as a fixed tree and decides which commands may run, which show a check
 * mark and what choosing one does. choose first asks enabled, which goes by the screen stack and
 * the help flag; it then handles the option switches, help and exit itself and looks for others
 * among the functions given to setCommand. The switches live in the shared Globals, where checked
 * reads them back, so no copy is kept here.
 */
#include "core/app/menu.h"

namespace core::shell {

namespace {

MenuItem entry(Command c, std::string text, char hotKey = 0, std::string shortcut = {}, bool checkable = false) {
  return {MenuItem::Kind::entry, c, std::move(text), hotKey, std::move(shortcut), checkable, {}};
}
// An empty Command has the value of the first enumerator, plantLookup, so code that walks the
// items must look at kind before it uses command.
MenuItem separator() { return {MenuItem::Kind::separator, {}, {}, 0, {}, false, {}}; }
MenuItem submenu(Command c, std::string text, std::string shortcut, std::vector<MenuItem> items) {
  return {MenuItem::Kind::submenu, c, std::move(text), 0, std::move(shortcut), false, std::move(items)};
}

// The checkable entries match the cases in checked, and a command without a case in enabled is
// always available, so a new entry may need a line in both. The two headings are plain entries
// that enabled refuses, which keeps them from being chosen.
std::vector<MenuTitle> buildLayout() {
  using C = Command;
  return {
      {"File", 'F',
       {entry(C::plantLookup, "Plant Lookup", 'P', "Alt+P"),
        entry(C::appraisalWorksheet, "Appraisal Worksheet", 'A'),
        separator(),
        entry(C::clientMaintenance, "Client Maintenance"),
        entry(C::pack, "Pack"),
        entry(C::reindex, "Reindex"),
        entry(C::restore, "Restore Backup", 'B'),
        separator(),
        entry(C::import, "Import"),
        entry(C::exportClaim, "Export"),
        separator(),
        submenu(C::volumeCalculator, "Volume Calculator", "F4",
                {entry(C::volumeRound, "Round"), entry(C::volumeRectangular, "Rectangular/Square")}),
        separator(),
        submenu(C::print, "Print", {},
                {entry(C::printContainerWorksheet, "Appraisal Container Worksheet"),
                 entry(C::printFieldGrownWorksheet, "Appraisal Field Grown Worksheet"),
                 entry(C::printPartialWorksheet, "Partial Worksheet"),
                 entry(C::printRehabValue, "Rehabilitated Plant Value"),
                 separator(),
                 entry(C::printClientReport, "Client Report")}),
        separator(),
        entry(C::exit, "Exit", 'x')}},
      {"Edit", 'E', {entry(C::copy, "Copy", 'C', "Ctrl+C"), entry(C::paste, "Paste", 'P', "Ctrl+V")}},
      {"Options", 'O',
       {entry(C::changeState, "Change State"),
        separator(),
        entry(C::searchOptionsHeading, "   Search Options"),
        separator(),
        entry(C::includeBotanical, "Include Botanical", 0, {}, true),
        entry(C::includeCommercial, "Include Commercial Botanical", 0, {}, true),
        entry(C::includeInvalid, "Include Invalid", 0, {}, true),
        separator(),
        entry(C::searchMethodHeading, "   Default Search Method"),
        separator(),
        entry(C::searchBotanical, "Botanical", 0, {}, true),
        entry(C::searchCommon, "Common", 0, {}, true)}},
      {"Help", 'H', {entry(C::help, "Help", 0, "F1"), entry(C::hints, "Hints"), separator(), entry(C::about, "About", 'A')}},
  };
}

// More nested screens than this leave no room for a calculator on top.
constexpr std::size_t kMaxNestingForCalculator = 4;

} // namespace

const std::vector<MenuTitle> &menuLayout() {
  static const std::vector<MenuTitle> layout = buildLayout();
  return layout;
}

MainMenu::MainMenu(Globals &g, ScreenStack &screens, Ui &ui) : g_(g), screens_(screens), ui_(ui) {}

bool MainMenu::enabled(Command c) const {
  const bool anyOpen = !screens_.empty();
  const bool lookup = screens_.exists(VX_LOOK);
  switch (c) {
  case Command::plantLookup: return !lookup;
  case Command::appraisalWorksheet:
  case Command::clientMaintenance:
  case Command::pack:
  case Command::reindex:
  case Command::restore:
  case Command::changeState: return !anyOpen;
  case Command::import: return screens_.onTop(AP_CLIS);
  case Command::exportClaim: return screens_.onTop(AP_BUIL);
  // The bound is inclusive: at depth 4 the calculator can still be opened, at depth 5 it cannot.
  case Command::volumeCalculator: return screens_.depth() <= kMaxNestingForCalculator;
  case Command::print: return !lookup && !screens_.exists(REPORT);
  case Command::printContainerWorksheet:
  case Command::printFieldGrownWorksheet:
  case Command::printPartialWorksheet:
  case Command::printRehabValue: return !lookup && screens_.exists(AP_BUIL);
  // This report needs AP_CLIS on top and no AP_BUIL, while the four commands above need AP_BUIL,
  // so the two groups are not enabled together.
  case Command::printClientReport: return screens_.onTop(AP_CLIS) && !lookup && !screens_.exists(AP_BUIL);
  case Command::searchOptionsHeading:
  case Command::searchMethodHeading: return false;
  // Without the help pages there is nothing to open.
  case Command::help:
  case Command::hints: return g_.helpOn;
  default: return true;
  }
}

bool MainMenu::checked(Command c) const {
  switch (c) {
  case Command::includeBotanical: return g_.g_incbot;
  case Command::includeCommercial: return g_.g_inccom;
  case Command::includeInvalid: return g_.g_incinv;
  // Both search marks come from one flag, so exactly one of the two shows.
  case Command::searchBotanical: return g_.g_botanic;
  case Command::searchCommon: return !g_.g_botanic;
  default: return false;
  }
}

void MainMenu::setCommand(Command command, std::function<void()> run) { commands_[command] = std::move(run); }

MainMenu::After MainMenu::choose(Command c) {
  if (!enabled(c)) return After::nothing;
  // The flag is flipped before this runs, so a screen that reads it in its hook sees the new
  // value; screens without a hook are passed over.
  auto searchOptionsChanged = [this] {
    for (const auto &s : screens_.screens())
      if (s.searchOptionsChanged) s.searchOptionsChanged();
  };
  switch (c) {
  case Command::exit: exit(); return After::nothing;
  case Command::includeBotanical: g_.g_incbot = !g_.g_incbot; searchOptionsChanged(); return After::reopenOptions;
  case Command::includeCommercial: g_.g_inccom = !g_.g_inccom; searchOptionsChanged(); return After::reopenOptions;
  case Command::includeInvalid: g_.g_incinv = !g_.g_incinv; searchOptionsChanged(); return After::reopenOptions;
  // The search methods set the flag rather than flip it, so choosing the marked one again changes
  // nothing.
  case Command::searchBotanical: g_.g_botanic = true; return After::reopenOptions;
  case Command::searchCommon: g_.g_botanic = false; return After::reopenOptions;
  case Command::help: ui_.showHelp(ui_.helpTopic()); return After::nothing;
  case Command::hints: ui_.showHelp("Hints"); return After::nothing;
  case Command::volumeCalculator:
  case Command::print: return After::nothing; // the view opens the submenu
  default: break;
  }
  // A command with no registered function does nothing here; one registered with an empty function
  // would throw std::bad_function_call.
  if (auto it = commands_.find(c); it != commands_.end()) it->second();
  // The screen it opened has closed and left its last hint behind. A restore says in the status bar
  // what it did.
  if (screens_.empty() && c != Command::restore) ui_.status(kIdleStatus);
  return After::nothing;
}

// With a screen open, Exit calls the top screen's escape and returns, even if that closes the last
// screen; quit is reached only by a choice made with the stack empty. A top screen without an
// escape function makes Exit do nothing.
void MainMenu::exit() {
  if (ScreenStack::Screen *top = screens_.top()) {
    if (top->escape) top->escape();
    return;
  }
  if (quit) quit();
}

} // namespace core::shell
