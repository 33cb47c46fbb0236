#pragma once

#include "core/app/globals.h"

#include <functional>
#include <string>
#include <vector>

// The one-record settings table `global` in the program folder: the two data folders, the current
// region and state, and the lookup options.
namespace core::shell {

std::vector<tables::FieldDef> settingsFields();
// The settings table's path in the program folder; empty when there is none yet.
std::string settingsPath(const std::string &g_home);

// Creates the table with one record holding the values of `g`.
void createSettings(const Globals &g);
// Every field of the record becomes the global value of its name; the folders are trimmed.
void readSettings(Globals &g);

// What is wrong with the settings table (it cannot be opened or fails the table check); empty when
// it is sound. A table of an older version that lacks some fields is sound: they keep their defaults.
std::string settingsDamage(const std::string &g_home);
// Renames a damaged settings table out of the way, keeping it for the user; its new path.
std::string setAsideSettings(const std::string &g_home);

// Writes the catalog folder, the client data folder, or the current region of `g` into the record.
void saveCatalogFolder(const Globals &g);
void saveClientFolder(const Globals &g);
void saveRegion(const Globals &g);

} // namespace core::shell
