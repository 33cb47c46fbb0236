#include "core/store/client_data.h"

#include "core/store/client_tables.h"
#include "core/shell/files.h"
#include "tables/journal.h"

namespace core::store {

ClientData::ClientData(std::string g_data2, tables::OpenMode mode) : folder_(std::move(g_data2)) {
  // Tables an older version made readable by anyone are given to the group only.
  std::vector<std::string> files;
  for (const auto &t : clientTables())
    for (const char *ext : {".dbf", ".fpt", ".dbt"}) files.push_back(t.name + ext);
  shell::shareWithGroup(folder_, files);
  recovered_ = tables::UnitOfWork::recover(folder_);
  client = openClientTable(folder_, "client", mode);
  ap_listm = openClientTable(folder_, "ap_listm", mode);
  ap_listc = openClientTable(folder_, "ap_listc", mode);
  ap_lists = openClientTable(folder_, "ap_lists", mode);
  ap_listn = openClientTable(folder_, "ap_listn", mode);
}

std::vector<std::string> ClientData::repairs() const {
  std::vector<std::string> lines = recovered_;
  for (const tables::Table *t : {client.get(), ap_listm.get(), ap_listc.get(), ap_lists.get(), ap_listn.get()})
    lines.insert(lines.end(), t->warnings().begin(), t->warnings().end()); // each names its file
  return lines;
}

void reportRepairs(const ClientData &data, Ui &ui) {
  const std::vector<std::string> lines = data.repairs();
  if (lines.empty()) return;
  std::string text = "The client data were put right on opening:";
  for (const std::string &line : lines) text += ";" + line;
  ui.alert(text);
}

} // namespace core::store
