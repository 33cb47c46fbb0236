#include "core/maintenance/auto_backup.h"

#include "core/maintenance/backup.h"
#include "core/shell/files.h"
#include "core/shell/globals.h"
#include "core/shell/ui.h"
#include "tables/table.h"

namespace core::maintenance {

BackupPlace backupPlace(const shell::Globals &g) {
  return {g.g_data2, g.g_backups.empty() ? defaultBackupFolder(g.g_home) : shell::asFolder(g.g_backups),
          g.g_keep > 0 ? g.g_keep : kBackupsKept};
}

std::string autoBackup(const BackupPlace &place, Ui &ui) {
  if (place.g_data2.empty()) return {};
  WorkNoticeScope notice(ui);
  notice.show("Making a backup of the client data");
  try {
    return takeBackup(place.g_data2, place.folder, place.keep);
  } catch (const tables::TableError &e) {
    ui.workDone();
    ui.alert(std::string("The backup of the client data could not be made:;") + e.what() +
             ";The older backups are kept as they were.");
  }
  return {};
}

} // namespace core::maintenance
