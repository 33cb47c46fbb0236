#pragma once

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

} // namespace core::shell
