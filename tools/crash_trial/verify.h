#pragma once

#include "core/store/client_data.h"
#include "core/worksheet/working_tables.h"

#include <string>
#include <vector>

namespace crash_trial {

struct Verdict {
  std::vector<std::string> problems; // anything lost, half done, damaged or blank
  std::vector<std::string> recovery; // what the reopening said it did
  int leftovers = 0;                 // temporary files a killed export left beside its file
};

// A claim's whole plant inventory in one word: its catalog plants, written agreement plants (with
// their names) and lines (number, plant, quantity), sorted. The same from the stored tables and
// from a worksheet's working tables.
std::string plantPart(std::int64_t serial, std::string_view cust_name, std::string_view name);
std::string linePart(std::int64_t line_no, std::int64_t serial, std::string_view cust_name, std::int64_t qty);
std::string joinParts(std::vector<std::string> parts);
std::string inventory(core::store::ClientTables &t, std::int64_t client_id, std::int64_t list_no);
std::string inventory(const core::worksheet::WorkingTables &w);

// Every field of every record of a claim in ap_listc, ap_listn, ap_lists and ap_listm (each table's
// records sorted), the list number left out and memos by their text; with `lines` false the line
// items are left out as well. `exact` adds where each memo is stored: two claims with the same exact
// image are byte for byte the same.
std::string claimImage(core::store::ClientTables &t, std::int64_t client_id, std::int64_t list_no, bool lines, bool exact);

// How many backups the backup path keeps.
inline constexpr int kBackupsKept = 3;

// Every visible record of the five tables, memos by their text, in one checksum.
std::string clientDataImage(core::store::ClientTables &t);

// Reopens the client data folder as the program does (recovery first), then checks every table with
// the engine's check and its tags, that every fact (the seed's, then the child's reports in order)
// still holds, and that no half unit and no blank record is visible. A claim file the child
// exported is checked in the folder "../export/" beside the client data.
Verdict verify(const std::string &clients, const std::vector<std::string> &facts);

} // namespace crash_trial
