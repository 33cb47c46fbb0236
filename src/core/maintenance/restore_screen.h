#pragma once

#include "core/maintenance/backup.h"

#include <functional>
#include <string>
#include <vector>

namespace core {
class Ui;
}

// The menu's Restore Backup: the screen that lists the backups of the client data and puts the one
// chosen back in place of the current tables.
namespace core::maintenance {

struct RestoreEnv {
  std::string g_data2;
  std::string backups; // the backups folder
  int keep = kBackupsKept;
  ClientFolderLock *folderLock = nullptr; // this program's mark on the client data folder
};

class RestoreScreen {
public:
  struct Row {
    std::string taken, clients, claims, lines;
  };

  static constexpr const char *kHelpTopic = "BACKUPS";

  RestoreScreen(Ui &ui, RestoreEnv env);

  // One row per backup, newest first.
  const std::vector<Row> &rows() const { return rows_; }
  int current() const { return current_; }
  void choose(int row);
  bool canRestore() const { return current_ >= 0 && current_ < int(rows_.size()); }

  // cmdRestore: asks first, then checks the backup again, backs up the current tables and replaces
  // them. True when the screen is to close (restored, or refused for good).
  bool restore();
  // The backup restored from, once one was.
  const std::string &restoredFrom() const { return restoredFrom_; }

private:
  Ui &ui_;
  RestoreEnv env_;
  std::vector<BackupEntry> entries_;
  std::vector<Row> rows_;
  int current_ = 0;
  std::string restoredFrom_;
};

// The command: refused while another desktop has the client data open or when there is no backup;
// otherwise `showScreen` shows the screen, and "Restored from ..." goes to the status bar after.
// True when a backup was restored.
bool restoreCommand(Ui &ui, RestoreEnv env, const std::function<void(RestoreScreen &)> &showScreen);

} // namespace core::maintenance
