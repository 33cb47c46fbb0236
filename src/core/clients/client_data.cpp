/*
 * Opens the five client and claim tables of one folder, but first finishes any unit of work left
 * in its journal, so that they are opened only after recovery.
 */
#include "core/clients/client_data.h"

#include "core/clients/client_tables.h"
#include "tables/journal.h"

namespace core::clients {

ClientData::ClientData(std::string g_data2, tables::OpenMode mode) : folder_(std::move(g_data2)) {
  recovered_ = tables::UnitOfWork::recover(folder_);
  client = openClientTable(folder_, "client", mode);
  ap_listm = openClientTable(folder_, "ap_listm", mode);
  ap_listc = openClientTable(folder_, "ap_listc", mode);
  ap_lists = openClientTable(folder_, "ap_lists", mode);
  ap_listn = openClientTable(folder_, "ap_listn", mode);
}

} // namespace core::clients
