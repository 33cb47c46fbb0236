#pragma once

#include <functional>
#include <string>
#include <vector>

// The write paths a crash trial interrupts. Each runs in a child process over a client data folder
// prepared by `seed`, driving the program's own screen models, and says on `report` (a line each)
// what it has committed:
//   "client <id> <name>|<policy>"  a client added with these values
//   "edit client <id> <n>"         the client's edit number n is stored (later ones may follow;
//                                  0 before the first: the seeded values or any edit)
//   "claim <client> <list_no> <claim_no>"  a claim added
//   "edit claim <client> <list_no> <n>"    the claim's number is n or a later edit's
//   "deleting <client> <list_no>"  a claim about to be deleted: from now on whole or wholly gone
//   "gone <client> <list_no>"      a claim deleted with everything it had
//   "saving <client> <list_no> <inventory>"  a worksheet save begun: the old inventory or this one
//   "inventory <client> <list_no> <inventory>"  the claim's whole plant inventory (see inventory())
//   "import shape <m> <s> <n>"     one whole import holds these counts in ap_listm, ap_lists, ap_listn
//   "imported <client> <list_no>"  a claim stored by the import
//   "stored <client> <list_no>"    a claim the second desktop imported: there, whatever it holds
//   "exporting <records>"          the claim file export begins, each whole file of this many records
//   "exported <n>"                 the file holds export n or a later one
//   "copying"                      the copy path begins: the claim it copies must stay as seeded
//   "copied <client> <list_no> <d>"  a copy of the seeded claim stored, plant names only (d 1) or
//                                  with its line items (d 2)
//   "backing up"                   the backup path begins
//   "backup <n>"                   n backups taken; the newest of them (up to 3) are kept, each whole
//                                  and holding the client data as seeded
//   "restoring <X|Y>"              a restore begun: the tables before it or the backup's, whole
//   "restored <X|Y>"               the tables are the backup's
//   "alert <text>"                 what the program told its user (no fact)
// Adding a write path is one entry in writePaths().
namespace crash_trial {

struct Folders {
  std::string catalog; // the reference tables the screens look states, counties and causes up in
  std::string clients; // the client data folder under trial
  // Which of two desktops racing on one folder runs the path ("A" or "B"); empty in a crash trial.
  // It makes the names each one stores its own and splits the claims they delete and save.
  std::string self;
  int rounds = 0; // changes per path (the client, claim, worksheet and import paths); 0: the trial's own
};

struct WritePath {
  std::string name;
  // Runs the path's changes one after the other until they are done (or the child is killed).
  std::function<void(const Folders &, const std::function<void(const std::string &)> &report)> run;
};

const std::vector<WritePath> &writePaths();

// The claim whose worksheet the worksheet save path keeps saving for a desktop.
std::pair<long, long> worksheetClaim(const std::string &self);

// Another desktop on the same folder, its client screen open before the trial's child is killed
// (`opened` returns once it is), which then writes at once what a second adjuster would: after a
// cut worksheet save it deletes the claim saved; after any other path it saves that claim's
// worksheet and deletes a claim of Gamma; then it imports the claim file as a new claim of Alpha
// and copies Zeta's claim with its detail. It reports as the paths do.
void secondDesktop(const Folders &folders, const std::string &path, const std::function<void()> &opened,
                   const std::function<void(const std::string &)> &report);

// Fills a fresh client data folder and catalog folder with what every path works on, and returns
// the facts it holds in the form of report lines (plus "lines <client> <list_no> <m> <s> <n>": the
// line counts of a seeded claim in ap_listm, ap_lists and ap_listn; "copy source <client> <list_no>
// <image>": the claim the copy path copies, "copy names <image>" and "copy detail <image>": what a
// whole copy of it holds, each image as claimImage() gives it; "restore image <X|Y> <image>": what
// the client data holds restored from each of the restore path's backups, as clientDataImage()
// gives it). The folder "../backups/" beside the client data holds those two backups.
std::vector<std::string> seed(const Folders &folders);

// The claim file of the large import path: `lines` line items of one plant, each a record of the
// unit that stores it, so that its journal grows with the file (about 300 bytes a line).
void makeLargeClaimFile(const std::string &path, std::size_t lines);

} // namespace crash_trial
