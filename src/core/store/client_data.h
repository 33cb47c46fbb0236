#pragma once

#include "core/shell/ui.h"
#include "tables/table.h"

#include <memory>
#include <string>
#include <vector>

namespace core::store {

// The five client data tables as a screen works on them.
struct ClientTables {
  tables::Table &client;
  tables::Table &ap_listm;
  tables::Table &ap_listc;
  tables::Table &ap_lists;
  tables::Table &ap_listn;
};

// The five tables of the client data folder, opened together for the life of a screen.
class ClientData {
public:
  // First finishes whatever change a desktop that died in the middle left half made in the folder
  // (so a deletion is never seen half done), then opens the tables with their tags.
  explicit ClientData(std::string g_data2, tables::OpenMode mode = tables::OpenMode::Shared);

  const std::string &folder() const { return folder_; }
  // One line for each interrupted change that was completed on opening.
  const std::vector<std::string> &recovered() const { return recovered_; }
  // Everything put right on opening: the interrupted changes finished and what each table's open
  // repaired (records adopted or dropped), one line each; empty when nothing needed it.
  std::vector<std::string> repairs() const;
  // What opening found that no write of the program makes and that it leaves as it is, one line
  // each naming the file: a deletion flag neither blank nor "*" (read as not deleted), two clients
  // with one id, two claim headers with one key.
  const std::vector<std::string> &findings() const { return findings_; }
  ClientTables tables() { return {*client, *ap_listm, *ap_listc, *ap_lists, *ap_listn}; }

  std::unique_ptr<tables::Table> client, ap_listm, ap_listc, ap_lists, ap_listn;

private:
  void lookForOddRecords();
  std::string folder_;
  std::vector<std::string> recovered_;
  std::vector<std::string> findings_;
};

// Tells the user what was put right on opening the client data and what it found, in one message;
// nothing when there was nothing.
void reportRepairs(const ClientData &data, Ui &ui);

// What every write does before it reads what it will change: finishes or undoes what a desktop
// that died in the middle left half made (tables::UnitOfWork::settle), keeping the lines that say
// so until reportSettled shows them. The write itself goes on with its tables as they are now.
void settleBeforeWrite(const std::string &folder);
// Tells the user, in one message, what the writes since the last call finished or undid of other
// desktops' interrupted changes, as the open does; nothing when there was nothing. Screens call it
// once their command is over, so the message never stands in the middle of a write.
void reportSettled(Ui &ui);
// How that message begins.
inline constexpr const char *kSettledHeading = "The client data were put right before this change:";

} // namespace core::store
