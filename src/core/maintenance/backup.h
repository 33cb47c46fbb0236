#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Backups of the client data: verified copies of the five client data tables with their memo and
// index files, each in a folder of its own named by the date and time it was taken, the newest few
// kept. A backup is taken under the tables' header locks with no unit of work under way, so it
// never holds half a change; only a copy that reads back whole with every record counts.
namespace core::maintenance {

// How many backups are kept when the settings say nothing.
inline constexpr int kBackupsKept = 10;

// Where backups go when the settings name no folder: beside the per-user data.
std::string defaultBackupFolder(const std::string &g_home);

// The files of the five client data tables in `folder`: each table with its memo and index files,
// found whatever the case of their names, in the tables' order.
std::vector<std::string> clientDataFiles(const std::string &folder);

// Copies `files` into the folder `to` (which exists) and makes them durable; the copies give others
// no access. Returns the copies' paths; throws TableError.
// `step`, when given, is told every kCopyStepBytes how far a file's copy has come ("Copying
// ap_listm.dbf: 96 of 1,024 MB"), so a window stays painted while one large file is copied.
std::vector<std::string> copyFiles(const std::vector<std::string> &files, const std::string &to,
                                   const std::function<void(const std::string &step)> &step = {});
inline constexpr std::int64_t kCopyStepBytes = std::int64_t(32) << 20;

// Checks each table copy in `copies` (memo and index files are checked with their table): it reads
// whole, memos included, with the records `recordsOf` says its table held, deleted ones included.
// Throws TableError naming the first copy that fails.
// `step` is told each copy before it is checked ("Checking the copy of ap_listm").
void verifyCopies(const std::vector<std::string> &copies,
                  const std::function<std::uint32_t(const std::string &table)> &recordsOf,
                  const std::function<void(const std::string &step)> &step = {});

// What a backup holds, from the list it carries.
struct BackupEntry {
  std::string folder; // with its trailing "/"
  std::string taken;  // "YYYY-MM-DD HH:MM:SS", local time
  std::string from;   // the client data folder it was taken of
  std::uint32_t clients = 0, claims = 0, lines = 0; // records not deleted
};

// Where a test may stop a backup: "copied" once the copies are made, before they are checked.
using BackupHook = std::function<void(const char *point)>;

// Takes a backup of `g_data2` into `backups` (made when missing) and, when `keep` is above 0, removes
// the oldest backups of the same client data beyond `keep`. Waits while another desktop backs up the
// same client data, while a unit of work is under way and while a pack holds the tables. Returns the
// new backup's folder; throws TableError, and then no older backup is touched.
// `step` is told what the backup does next where that may take a while ("Writing ap_listm.dbf",
// "Checking the copy of ap_listm") and, while a large file is copied, how far it has come ("Copying
// ap_listm.dbf: 96 of 1,024 MB"). That copy is made holding the tables' header locks, as it always
// was; the step only paints, at most every kCopyStepBytes, and must not write the client data.
std::string takeBackup(const std::string &g_data2, const std::string &backups, int keep, const BackupHook &hook = {},
                       const std::function<void(const std::string &step)> &step = {});

// The backups of `g_data2` in `backups` (every backup there when `g_data2` is empty), newest first.
// Folders that are no backup or carry no readable list are left out.
std::vector<BackupEntry> listBackups(const std::string &backups, const std::string &g_data2 = {});
// A backup's list; throws TableError when it has none or it cannot be read.
BackupEntry readBackup(const std::string &folder);

// Checks a backup as a whole: its list, every file it names with its size, and every table copy
// as verifyCopies() does. One line per problem; empty when the backup is sound.
std::vector<std::string> verifyBackup(const std::string &folder);

// Removes the oldest backups of `g_data2` in `backups` beyond the newest `keep`.
void pruneBackups(const std::string &backups, const std::string &g_data2, int keep);

// The lock file of a client data folder, shared by every desktop on it. Each running program holds
// the "in use" mark for as long as it runs; a restore holds it alone; a backup holds the "backup"
// mark, so that one desktop at a time writes a backup of the folder.
class ClientFolderLock {
public:
  explicit ClientFolderLock(const std::string &g_data2); // throws TableError when the file cannot be made
  ~ClientFolderLock();
  ClientFolderLock(const ClientFolderLock &) = delete;
  ClientFolderLock &operator=(const ClientFolderLock &) = delete;

  // The program's mark on the folder; false while a restore holds the folder alone.
  bool enter();
  // The mark alone: false while another program holds its mark; then nothing changes.
  bool alone();
  // Back from alone to shared.
  void share();
  // The backup mark, waited for up to `seconds`.
  bool backupTurn(int seconds);
  void endBackupTurn();

private:
  int fd_ = -1;
};

// What a restore did: the backup it restored from and the backup it took of the tables before.
struct Restored {
  std::string from;
  std::string before;
};

// Replaces the five client data tables of `g_data2` by those of the backup `folder`, after checking
// the backup again and backing up the current tables into `backups`: the renames are one step (a
// kill leaves the old tables or the restored ones). The caller holds the folder alone
// (ClientFolderLock::alone()). Throws TableError (LockRefused while another program has a table
// open); nothing is replaced then, unless the text says the restore is to be finished at the next open.
Restored restoreBackup(const std::string &g_data2, const std::string &folder, const std::string &backups, int keep);

} // namespace core::maintenance
