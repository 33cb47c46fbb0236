#pragma once

#include <string>

namespace core {
class Ui;
}

namespace core::maintenance {

// Where the backups of the running program's client data go and how many are kept.
struct BackupPlace {
  std::string g_data2;
  std::string folder;
  int keep = 0;
};
// From the settings: the backups folder (`g_backups`, blank for the one beside the per-user data
// in `g_home`) and how many are kept (`g_keep`, 0 for the usual number).
BackupPlace backupPlace(const std::string &g_data2, const std::string &g_home, const std::string &g_backups, int g_keep);

// The backup taken when the program ends and before a pack, an import or a copy. A failure is told
// in one message and leaves every older backup as it was; the work goes on. Returns the new
// backup's folder, or "" when none was made.
std::string autoBackup(const BackupPlace &place, Ui &ui);

} // namespace core::maintenance
