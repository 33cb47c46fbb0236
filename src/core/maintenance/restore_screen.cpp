/*
 * Lists the backups of the client data as rows and restores the chosen one after a yes from the
 * user. restoreCommand() first tries the folder lock, then builds the screen and hands it to
 * `showScreen`. The lock is let go while the screen is up, so restore() takes it again, and a
 * non-empty restoredFrom() is how the command learns of success.
 */
#include "core/maintenance/restore_screen.h"

#include "core/shell/ui.h"
#include "tables/table.h"

namespace core::maintenance {

namespace {

constexpr const char *kOthersIn = "Another desktop has the client data open.;Nothing was restored.";

// Works from the right so that earlier positions stay valid: 1234567 becomes 1234,567 and then
// 1,234,567.
std::string withCommas(std::uint32_t n) {
  std::string s = std::to_string(n);
  for (int i = int(s.size()) - 3; i > 0; i -= 3) s.insert(std::size_t(i), ",");
  return s;
}

// Holds the client data folder alone for the life of the scope; false when another program is in.
class Alone {
public:
  // No lock at all counts as held; the destructor goes back to shared only when alone() succeeded.
  explicit Alone(ClientFolderLock *lock) : lock_(lock), held_(!lock || lock->alone()) {}
  ~Alone() {
    if (lock_ && held_) lock_->share();
  }
  bool held() const { return held_; }

private:
  ClientFolderLock *lock_;
  bool held_;
};

} // namespace

RestoreScreen::RestoreScreen(Ui &ui, RestoreEnv env)
    : ui_(ui), env_(std::move(env)), entries_(listBackups(env_.backups, env_.g_data2)) {
  // Rows keep the order of entries_, so current_ indexes both.
  for (const BackupEntry &e : entries_)
    rows_.push_back({e.taken, withCommas(e.clients), withCommas(e.claims), withCommas(e.lines)});
}

void RestoreScreen::choose(int row) {
  if (row >= 0 && row < int(rows_.size())) current_ = row;
}

bool RestoreScreen::restore() {
  if (!canRestore()) return false;
  const BackupEntry &e = entries_[std::size_t(current_)];
  if (!ui_.yesno("Replace the client data with the backup of " + e.taken + "?;The current tables are backed up first."))
    return false;
  Alone alone(env_.folderLock);
  if (!alone.held()) {
    ui_.alert(kOthersIn);
    return true;
  }
  WorkNoticeScope notice(ui_);
  notice.show("Restoring the client data");
  try {
    restoreBackup(env_.g_data2, e.folder, env_.backups, env_.keep);
  } catch (const tables::LockRefused &) {
    ui_.workDone();
    ui_.alert("The client data tables are in use by another program.;Nothing was restored.");
    return true;
  } catch (const tables::TableError &err) {
    ui_.workDone();
    ui_.alert(std::string("The backup could not be restored:;") + err.what() + ";Nothing was restored.");
    return false;
  }
  // Drops the folder's trailing "/".
  restoredFrom_ = e.folder.substr(0, e.folder.size() - 1);
  return true;
}

bool restoreCommand(Ui &ui, RestoreEnv env, const std::function<void(RestoreScreen &)> &showScreen) {
  {
    Alone alone(env.folderLock);
    if (!alone.held()) {
      ui.alert(kOthersIn);
      return false;
    }
  }
  HelpTopicScope topic(ui, RestoreScreen::kHelpTopic);
  RestoreScreen screen(ui, env);
  if (screen.rows().empty()) {
    ui.alert("There is no backup of the client data in;" + env.backups);
    return false;
  }
  showScreen(screen);
  if (screen.restoredFrom().empty()) return false;
  ui.status("Restored from " + screen.restoredFrom());
  return true;
}

} // namespace core::maintenance
