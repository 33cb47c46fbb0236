#pragma once

#include "core/shell/ui.h"
#include "tables/share.h"
#include "tables/table.h"

#include <string>

// The client data folder on a file server: what the program tells the adjuster, and the refusal to
// write where the server's settings are known to lose other desktops' writes.
namespace core::store {

// The Help page for the office's administrator.
inline constexpr const char *kShareHelpPage = "client-data-on-a-file-server.html";

// What a write meets on a share that is known to lose other desktops' writes; empty otherwise.
std::string shareRefusal(const tables::share::Judgement &j);
// The message for the adjuster, in plain words: what the share needs; empty on a local disk or a
// share whose settings were checked and found right.
std::string shareNotice(const tables::share::Judgement &j);

// Refuses the table's writes when its folder is on such a share.
void guardShare(tables::Table &table, const std::string &folder);
// Tells the adjuster what the share of the folder needs, once for each folder while the program runs.
void reportShare(const std::string &folder, Ui &ui);

} // namespace core::store
