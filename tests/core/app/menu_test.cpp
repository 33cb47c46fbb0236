/*
 * Checks which menu entries are enabled, what the toggles and Exit do, and how registered commands
 * run, using a fake user interface and a stack of screens pushed by hand. A test makes its own
 * MenuState, changes the globals or the stack, and then asks the menu or chooses a command. No
 * real screen is opened: a screen here is a name with an optional escape and an optional rebuild
 * callback.
 */
#include "core/app/menu.h"
#include "support/fake_ui.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using core::shell::Command;
using core::shell::MainMenu;
using core::shell::MenuItem;
using core::shell::ScreenStack;

// Walks the items depth first. A submenu's own command is taken before those of its children, so
// the entry that opens a submenu is tested as well.
void collect(const std::vector<MenuItem> &items, std::vector<Command> &out) {
  for (const auto &item : items) {
    if (item.kind == MenuItem::Kind::separator) continue;
    out.push_back(item.command);
    collect(item.items, out);
  }
}

// The titles of the menu bar themselves are left out; only the items below them are collected.
std::vector<Command> everyEntry() {
  std::vector<Command> all;
  for (const auto &title : core::shell::menuLayout()) collect(title.items, all);
  return all;
}

// The menu is built from the three members above it, so it has to stay declared last. Tests change
// g, screens and ui directly and the menu sees the change.
struct MenuState {
  core::shell::Globals g;
  ScreenStack screens;
  testing_support::FakeUi ui;
  MainMenu menu{g, screens, ui};
};

using C = Command;
// Enabled whatever is open: the calculators' submenu, Exit, Edit, the lookup options and About.
const std::set<Command> kAlways = {C::volumeRound, C::volumeRectangular, C::exit, C::copy, C::paste,
                                   C::includeBotanical, C::includeCommercial, C::includeInvalid,
                                   C::searchBotanical, C::searchCommon, C::about};

// The expected set must be complete: an entry found neither here nor in kAlways is expected to be
// disabled.
struct EnablingCase {
  const char *what;
  std::vector<std::string> open; // outermost first
  bool helpOn;
  std::set<Command> alsoEnabled; // besides kAlways
};

// The cases pin down how position in the stack matters. The worksheet's print entries stay enabled
// with AP_BUIL underneath another screen, but Export needs it on top, and VX_LOOK over it turns
// the print entries off. The volume calculator is still enabled with four screens nested and
// disabled with five.
TEST(MainMenu, EnablingFollowsTheOpenScreens) {
  const std::vector<EnablingCase> cases = {
      {"no screen open", {}, true,
       {C::plantLookup, C::appraisalWorksheet, C::clientMaintenance, C::pack, C::reindex, C::restore, C::volumeCalculator,
        C::print, C::changeState, C::help, C::hints}},
      {"the lookup open", {"VX_LOOK"}, true, {C::volumeCalculator, C::help, C::hints}},
      {"the worksheet on top", {"AP_BUIL"}, true,
       {C::plantLookup, C::exportClaim, C::volumeCalculator, C::print, C::printContainerWorksheet,
        C::printFieldGrownWorksheet, C::printPartialWorksheet, C::printRehabValue, C::help, C::hints}},
      {"the client screen on top", {"AP_CLIS"}, true,
       {C::plantLookup, C::import, C::volumeCalculator, C::print, C::printClientReport, C::help, C::hints}},
      {"claim selection over the worksheet", {"AP_BUIL", "AP_CLIS"}, true,
       {C::plantLookup, C::import, C::volumeCalculator, C::print, C::printContainerWorksheet,
        C::printFieldGrownWorksheet, C::printPartialWorksheet, C::printRehabValue, C::help, C::hints}},
      {"the lookup over the worksheet", {"AP_BUIL", "VX_LOOK"}, true, {C::volumeCalculator, C::help, C::hints}},
      {"line entry over the worksheet", {"AP_BUIL", "AP_PLIN"}, true,
       {C::plantLookup, C::volumeCalculator, C::print, C::printContainerWorksheet, C::printFieldGrownWorksheet,
        C::printPartialWorksheet, C::printRehabValue, C::help, C::hints}},
      {"the report runner over the worksheet", {"AP_BUIL", "REPORT"}, true,
       {C::plantLookup, C::volumeCalculator, C::printContainerWorksheet, C::printFieldGrownWorksheet,
        C::printPartialWorksheet, C::printRehabValue, C::help, C::hints}},
      {"four screens nested", {"AP_BUIL", "AP_PLIN", "AP_CUST", "VX_POT"}, true,
       {C::plantLookup, C::volumeCalculator, C::print, C::printContainerWorksheet, C::printFieldGrownWorksheet,
        C::printPartialWorksheet, C::printRehabValue, C::help, C::hints}},
      {"five screens nested", {"AP_BUIL", "AP_PLIN", "AP_CUST", "VX_POT", "VX_RECT"}, true,
       {C::plantLookup, C::print, C::printContainerWorksheet, C::printFieldGrownWorksheet, C::printPartialWorksheet,
        C::printRehabValue, C::help, C::hints}},
      {"no help pages", {}, false,
       {C::plantLookup, C::appraisalWorksheet, C::clientMaintenance, C::pack, C::reindex, C::restore, C::volumeCalculator,
        C::print, C::changeState}},
  };
  const std::vector<Command> all = everyEntry();
  for (const auto &c : cases) {
    MenuState m;
    m.g.helpOn = c.helpOn;
    // Pushed in the listed order, so the last name ends up on top. The empty callbacks are enough
    // because nothing is escaped or rebuilt here.
    for (const auto &name : c.open) m.screens.push({name, {}, {}});
    for (Command command : all) {
      bool expected = kAlways.count(command) || c.alsoEnabled.count(command);
      EXPECT_EQ(m.menu.enabled(command), expected) << c.what << ", entry " << int(command);
    }
  }
}

// The rebuild callback records the option as it stands at that moment. The result {!before,
// before} therefore proves two things: the option is flipped before the lookup is rebuilt, and
// there is one rebuild for each choice.
TEST(MainMenu, IncludeToggleTwiceRestoresTheOptionAndRebuildsTheLookupEachTime) {
  MenuState m;
  m.g.helpOn = true;
  std::vector<bool> builtFor;
  m.screens.push({"VX_LOOK", {}, [&] { builtFor.push_back(m.g.g_incinv); }});
  const bool before = m.g.g_incinv;
  EXPECT_EQ(m.menu.choose(C::includeInvalid), MainMenu::After::reopenOptions);
  EXPECT_EQ(m.menu.checked(C::includeInvalid), !before);
  EXPECT_EQ(m.menu.choose(C::includeInvalid), MainMenu::After::reopenOptions);
  EXPECT_EQ(m.g.g_incinv, before);
  EXPECT_EQ(builtFor, (std::vector<bool>{!before, before}));

  // The two search entries are a pair over the single flag g_botanic, so choosing one must uncheck
  // the other.
  EXPECT_EQ(m.menu.choose(C::searchCommon), MainMenu::After::reopenOptions);
  EXPECT_FALSE(m.menu.checked(C::searchBotanical));
  EXPECT_TRUE(m.menu.checked(C::searchCommon));
  EXPECT_FALSE(m.g.g_botanic);
}

// The escape callbacks here only record their name and leave the stack alone, so the test pops
// each screen itself. Exit reaches only the topmost screen, and quit runs once the stack is empty.
TEST(MainMenu, ExitEndsTheLoopOnlyWithNoScreenOpenElseEscapesTheTopScreen) {
  MenuState m;
  int quits = 0;
  std::vector<std::string> escaped;
  m.menu.quit = [&] { ++quits; };
  m.screens.push({"AP_BUIL", [&] { escaped.push_back("AP_BUIL"); }, {}});
  m.screens.push({"VX_LOOK", [&] { escaped.push_back("VX_LOOK"); }, {}});
  m.menu.choose(C::exit);
  EXPECT_EQ(escaped, std::vector<std::string>{"VX_LOOK"});
  m.screens.pop();
  m.menu.choose(C::exit);
  EXPECT_EQ(escaped, (std::vector<std::string>{"VX_LOOK", "AP_BUIL"}));
  EXPECT_EQ(quits, 0);
  m.screens.pop();
  m.menu.choose(C::exit);
  EXPECT_EQ(quits, 1);
}

TEST(MainMenu, CommandsRunWhenRegisteredAndEnabled) {
  MenuState m;
  int packs = 0;
  m.menu.setCommand(C::pack, [&] {
    ++packs;
    m.ui.status("a hint of the screen");
  });
  // The command leaves its own hint in the status line, and the menu has to put the idle text back
  // after it.
  m.menu.choose(C::pack);
  EXPECT_EQ(packs, 1);
  EXPECT_EQ(m.ui.statuses.back(), core::kIdleStatus); // back on the main window

  m.screens.push({"AP_CLIS", {}, {}});
  m.menu.choose(C::pack); // disabled while a screen is open
  EXPECT_EQ(packs, 1);
  EXPECT_TRUE(m.ui.notices.empty()); // and says nothing
}

// Both entries are disabled while helpOn is false, so it is set first. Help follows the current
// topic, while Hints opens the same page whatever the topic is.
TEST(MainMenu, HelpOpensTheCurrentTopicAndHintsItsOwn) {
  MenuState m;
  m.g.helpOn = true;
  m.ui.topic = "Growing State";
  m.menu.choose(C::help);
  m.menu.choose(C::hints);
  EXPECT_EQ(m.ui.helpShown, (std::vector<std::string>{"Growing State", "Hints"}));
}

} // namespace
