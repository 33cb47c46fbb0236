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
// name record per plant in the order the working plant table holds them. Only the order is kept;
// each record is made as it is written, so a large claim is never held twice. The working tables
// must outlive it.
class XprtFile {
public:
  XprtFile(const ExportClient &client, const worksheet::ClaimHeader &header, const worksheet::WorkingTables &working);
  std::size_t size() const { return lines_.size() + plants_.size(); }
  // Each record in the file's order; the record passed is reused for the next. Stops when `each`
  // returns false, and says whether it went through.
  bool forEach(const std::function<bool(const Record &)> &each) const;
  // Every record at once, for a small claim.
  std::vector<Record> records() const;

private:
  struct Item {
    worksheet::PlantId plant;
    worksheet::LineId line;
  };
  const worksheet::WorkingTables &w_;
  Record blank_; // the client and claim values every record carries
  std::vector<Item> lines_;
  std::vector<worksheet::PlantId> plants_;
};
XprtFile xprtfile(const ExportClient &client, const worksheet::ClaimHeader &header, const worksheet::WorkingTables &working);

// Told the records written so far and how many there are; false cancels the export.
using ExportProgress = std::function<bool(std::size_t written, std::size_t total)>;

// Writes the records to `path` so that the file is either the old one or the whole new one: into a
// temporary file in the same folder, flushed to the disk, then renamed over the target. False when
// `progress` canceled it: the temporary is gone and the target as it was. Throws
// tables::TableError naming the file.
bool writeClaimFile(const std::string &path, const XprtFile &records, const ExportProgress &progress = {});

// A claim file's name must end in ".XC4", whatever the case.
bool validXc4Name(std::string_view name);

// `lblworking` after a Cancel of the export.
inline constexpr const char *kExportCanceled = "Export canceled: nothing was written";

// The dialog `AP_XPRT`: the chosen file's name and folder, its export command and `lblworking`.
class XprtScreen {
public:
  XprtScreen(Ui &ui, std::string filename, std::function<XprtFile()> records);
  const std::string &filename() const { return filename_; }
  const std::string &folder() const { return folder_; } // the name part
  const std::string &path() const { return path_; }     // the folder part
  const std::string &working() const { return working_; }
  bool exportEnabled() const { return exportEnabled_; }
  // `xprt_go`: writes the file again each time; "Done" once it is written. A large claim shows its
  // counts, with a Cancel that leaves the file as it was.
  bool xprt_go();

private:
  Ui &ui_;
  std::string filename_, folder_, path_, working_;
  std::function<XprtFile()> records_;
  bool exportEnabled_ = true;
};

// `ap_xprti`: asks for the file (refusing names without ".XC4", confirming an overwrite) and shows
// the dialog. `proposedFolder` is where the save dialog starts. Returns false when nothing was shown.
bool ap_xprti(Ui &ui, const std::string &proposedFolder, std::size_t unlistedPlants,
              std::function<XprtFile()> records, const std::function<void(XprtScreen &)> &showDialog);

} // namespace core::transfer
