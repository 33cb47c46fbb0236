/*
 * Works out where backups go and how many are kept, then runs one backup under a notice and
 * progress window, turning a TableError into a message and an empty result.
 */
#include "core/maintenance/auto_backup.h"

#include "core/maintenance/backup.h"
#include "core/shell/files.h"
#include "core/shell/ui.h"
#include "tables/table.h"

namespace core::maintenance {

// A negative `g_keep` gets the usual number too.
BackupPlace backupPlace(const std::string &g_data2, const std::string &g_home, const std::string &g_backups, int g_keep) {
  return {g_data2, g_backups.empty() ? defaultBackupFolder(g_home) : shell::asFolder(g_backups),
          g_keep > 0 ? g_keep : kBackupsKept};
}

std::string autoBackup(const BackupPlace &place, Ui &ui) {
  if (place.g_data2.empty()) return {};
  WorkNoticeScope notice(ui);
  notice.show("Making a backup of the client data");
  try {
    ProgressScope progress(ui);
    return takeBackup(place.g_data2, place.folder, place.keep, {}, [&](const std::string &step) {
      progress.show("Making a backup of the client data;;" + step, false);
    });
  } catch (const tables::TableError &e) {
    // The notice was opened outside the try block, so unlike the progress window it is still up
    // here and must go before the alert.
    ui.workDone();
    ui.alert(std::string("The backup of the client data could not be made:;") + e.what() +
             ";The older backups are kept as they were.");
  }
  return {};
}

} // namespace core::maintenance
