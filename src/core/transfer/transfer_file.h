#pragma once

#include "core/transfer/transfer_text.h"

#include <functional>
#include <string>
#include <vector>

namespace core {
class Ui;
}

// Reading a transfer file whole: its lines, the verdict on its kind tags, and its records.
namespace core::transfer {

// The verdict on the tags of a file's records (each as read into the 4-character column), for a
// file expected to be of `kind`. An empty message means accepted.
std::string judgeTags(Kind kind, const std::vector<std::string> &tags);

struct ReadResult {
  bool accepted = false;
  std::string message;         // why it was refused; for the alert (";" is a line break)
  bool formatError = false;    // refused for a malformed line rather than for its kind
  bool canceled = false;       // the user stopped the reading; nothing was read
  Staging records; // the staging table: one record a line, in file order
};

// Reads `bytes` as a file of `kind`: the tags are judged first (a file of another kind is refused
// as such, whatever its values), then every value is read into its column.
ReadResult readTransferText(std::string_view bytes, Kind kind);
// Told the lines read so far, now and then while a file is read; false stops the reading.
using LinesRead = std::function<bool(std::size_t lines)>;

// The same from a file; a file that cannot be read is refused with a message naming it.
ReadResult readTransferFile(const std::string &path, Kind kind, const LinesRead &progress = {});

// The import's first step: reads the file into the staging records and says whether it was
// accepted; a refused file is named to the user in an alert and leaves the staging records empty.
// `progress` is told the lines read; a reading it stops is refused without an alert.
bool verify_claimstext(Ui &ui, const std::string &filename, Kind kind, Staging &textimpo,
                       const LinesRead &progress = {});
bool verify_eplppstext(Ui &ui, const std::string &filename, Kind kind, Staging &textimpo,
                       const LinesRead &progress = {});

} // namespace core::transfer
