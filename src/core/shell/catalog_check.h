#pragma once

#include "tables/table.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The start-up check of the catalog: a table with a halved record count or garbage in a record would
// silently leave plants without their names or price factors, so the program refuses to start on it.
namespace core::shell {

// The catalog tables the start-up checks: those it cannot run without, then those used on demand
// (checked when present).
const std::vector<std::string> &requiredCatalogTables();
const std::vector<std::string> &optionalCatalogTables();

// What is wrong with the catalog in `folder`, as a message for the user naming the file, its folder,
// the damage and what to do; empty when every table is present and passes the table check.
std::string catalogDamage(const std::string &folder);

// The catalog's tables as the check opened them, by file name ("botnical.dbf"), for the catalog to
// take over instead of reading each table again.
using CheckedTables = std::map<std::string, std::unique_ptr<tables::Table>, std::less<>>;

// The same check, keeping the tables it opened in `opened` (filled only when there is no damage).
std::string catalogDamage(const std::string &folder, CheckedTables &opened);

} // namespace core::shell
