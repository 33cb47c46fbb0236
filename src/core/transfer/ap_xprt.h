#pragma once

#include "core/transfer/transfer_text.h"
#include "core/worksheet/working_tables.h"
#include "core/worksheet/worksheet_screen.h"

#include <functional>
#include <string>
#include <vector>

namespace core {
class Ui;
}

// `AP_XPRT` (its model `XprtScreen`): the export of the claim open on the worksheet to a claim
// transfer file, unsaved edits included.
namespace core::transfer {

// The client's values that every record of a claim file carries.
struct ExportClient {
  std::string policy, name, address1, address2, city, state, zip;
};
// The client's record in `client` (tag `client_id`); blank values when there is none.
ExportClient exportClient(tables::Table &client, std::int64_t client_id);

// `xprtfile`: the line item records sorted by plant name, size type and position, then one plant
// name record per plant in the order the working plant table holds them.
std::vector<Record> xprtfile(const ExportClient &client, const worksheet::ClaimHeader &header,
                             const worksheet::WorkingTables &working);

// Writes the records to `path` so that the file is either the old one or the whole new one: into a
// temporary file in the same folder, flushed to the disk, then renamed over the target. Throws
// tables::TableError naming the file.
void writeClaimFile(const std::string &path, const std::vector<Record> &records);

// A claim file's name must end in ".XC4", whatever the case.
bool validXc4Name(std::string_view name);

// The dialog `AP_XPRT`: the chosen file's name and folder, its export command and `lblworking`.
class XprtScreen {
public:
  XprtScreen(Ui &ui, std::string filename, std::function<std::vector<Record>()> records);
  const std::string &filename() const { return filename_; }
  const std::string &folder() const { return folder_; } // the name part
  const std::string &path() const { return path_; }     // the folder part
  const std::string &working() const { return working_; }
  bool exportEnabled() const { return exportEnabled_; }
  // `xprt_go`: writes the file again each time; "Done" once it is written.
  bool xprt_go();

private:
  Ui &ui_;
  std::string filename_, folder_, path_, working_;
  std::function<std::vector<Record>()> records_;
  bool exportEnabled_ = true;
};

// `ap_xprti`: asks for the file (refusing names without ".XC4", confirming an overwrite) and shows
// the dialog. `proposedFolder` is where the save dialog starts. Returns false when nothing was shown.
bool ap_xprti(Ui &ui, const std::string &proposedFolder, std::size_t unlistedPlants,
              std::function<std::vector<Record>()> records, const std::function<void(XprtScreen &)> &showDialog);

} // namespace core::transfer
