#pragma once

#include "tables/table.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The stored client data tables of the client data folder: `client`, `ap_listc`, `ap_listn`,
// `ap_lists` and `ap_listm`, their fields and their index tags.
namespace core::store {

struct ClientTableDef {
  std::string name; // also the file name, with ".dbf"
  std::vector<tables::FieldDef> fields;
  std::vector<tables::TagDef> tags;
};

// The five tables, in the order above.
const std::vector<ClientTableDef> &clientTables();
// One of them by name; a TableError for any other name.
const ClientTableDef &clientTable(std::string_view name);

// Creates, empty, each of the five tables that the folder does not hold yet; existing tables are
// left as they are. Creates the folder when it is missing.
void createClientTables(const std::string &folder);

// Opens a client data table of the folder (its file found whatever the case of its name) with its tags.
std::unique_ptr<tables::Table> openClientTable(const std::string &folder, std::string_view name,
                                               tables::OpenMode mode = tables::OpenMode::Shared);

} // namespace core::store
