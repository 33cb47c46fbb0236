#pragma once

#include "ui/shell/app_context.h"

// The menu's commands: the wiring of every screen the menu opens.
namespace ui {

// Registers every command of the main menu on the program's menu model.
void registerCommands(AppContext &app);

} // namespace ui
