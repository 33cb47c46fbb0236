#pragma once

#include "core/store/claim_records.h"
#include "core/store/client_data.h"
#include "core/store/record_lock.h"
#include "tables/table.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The one door for every write to the client data: `client`, `ap_listc`, `ap_listn`, `ap_lists`
// and `ap_listm`. Each call is one unit of work, whole or not at all for any reader, even when the
// desktop is killed or the disk fills in the middle:
//
// - New numbers (client id, claim number) are given under the header lock of their table, above
//   every record still stored there, deleted ones included, so that no number comes back while
//   anything may still name it, and two desktops never receive the same one.
// - New records first get their places: blank records appended already deleted (one write each,
//   never visible), which the unit then fills and recalls. A desktop killed before the unit leaves
//   only such deleted blanks (the pack removes them) or, killed while filling one, a visible record
//   of client id 0, which no client or claim ever has: the next addition hides those.
// - A record the user edited is written only when it is as it was loaded.
namespace core::store {

inline constexpr std::int64_t kMaxClientId = 99999999; // 8 digits
inline constexpr std::int64_t kMaxListNo = 9999;       // 4 digits

// Where a test or the crash trial may stop a write.
enum class StopPoint {
  placeholder,  // a place is being set aside (n: places set aside before it)
  reserved,     // a place was set aside (n: places set aside so far)
  beforeCommit, // every place is set aside and filled in the unit, nothing visible is written yet
  beforeHeader, // a claim's deletion: its line items are marked, its header is next
  step,         // a change of the unit was made (n: changes made)
};
using StopHook = std::function<void(StopPoint point, std::size_t n)>;

// The outcome of an addition: the numbers given, or the message that says why nothing was written.
struct Added {
  std::int64_t clientId = 0, listNo = 0;
  std::uint32_t recno = 0; // the record added (addClient, addHeader)
  std::string refusal;
  bool ownerGone = false; // refused because the claim's client is no longer there
  explicit operator bool() const { return refusal.empty(); }
};

// The outcome of a save of an edited record.
enum class Saved { saved, inUse, gone, changed };
enum class ClientDeleted { deleted, inUse, hasClaims, missing };
enum class ClaimDeleted { deleted, inUse, missing };

// A new claim, whole: its client when it is a new one, its header, plant names and line items. The
// store sets the numbers of every record.
struct NewClaim {
  std::optional<ClientRecord> client; // a new client; otherwise the claim goes to header.client_id
  HeaderRecord header;
  std::vector<PlantRecord> catalogPlants; // `ap_listn`
  std::vector<PlantRecord> agreedPlants;  // `ap_lists`
  std::vector<LineRecord> lines;          // `ap_listm`
  // Or, for a claim of many lines, `lineCount` more lines that `eachLine` makes one at a time,
  // handing each to the function it is given, as the store takes them: the store then never holds
  // them all at once.
  std::size_t lineCount = 0;
  std::function<void(const std::function<void(LineRecord &)> &)> eachLine;
};

// What a save of an inventory changes. A change names the stored record (0 for a new one) and the
// record it is to hold, which the caller keeps for the length of the save (none: it is deleted); a
// record that would not change is not written.
template <class R> struct Change {
  std::uint32_t recno = 0;
  const R *record = nullptr;
};
struct InventoryChanges {
  std::vector<Change<LineRecord>> lines;          // `ap_listm`
  std::vector<Change<PlantRecord>> catalogPlants; // `ap_listn`
  std::vector<Change<PlantRecord>> agreedPlants;  // `ap_lists`
};
// The records given to the new lines and plants, in the order of the changes (0 for the others),
// and how many records were written.
struct InventorySaved {
  std::vector<std::uint32_t> lines, catalogPlants, agreedPlants;
  std::size_t changes = 0;
};

// A save could not be finished nor undone: the journal stays for the next open of the folder.
class UnfinishedSave : public tables::TableError {
public:
  using tables::TableError::TableError;
};

class ClaimStore {
public:
  ClaimStore(ClientTables tables, std::string folder, StopHook stop = {});

  ClientTables &tables() { return t_; }

  // --- numbering --------------------------------------------------------------------------------
  // The claim number the next claim of the client will receive, unless another desktop adds one first.
  std::int64_t nextListNo(std::int64_t clientId);

  // --- one record ---------------------------------------------------------------------------------
  // `clis_c_incrm`: a new client, numbered; appended in one write.
  Added addClient(ClientRecord client);
  // `clis_i_incr`: a new claim header of header.client_id, numbered; refused when the client is no
  // longer in `client` (the check is made under the header lock that a client's deletion takes).
  Added addHeader(HeaderRecord header);
  // The client or header the user edited, written when the record is as `loaded` (held in `hold`
  // since the edit began; taken again if something gave it back). On `saved` the hold is given back
  // and `loaded` is the record as now stored. The numbers of the record are kept as stored.
  Saved saveClient(RecordHold &hold, LoadedRecord &loaded, const ClientRecord &client);
  Saved saveHeader(RecordHold &hold, LoadedRecord &loaded, const HeaderRecord &header);
  // A client's policy, stored at once (inUse while another desktop edits the client).
  Saved savePolicy(std::int64_t clientId, std::string_view policy);
  // Marks the client deleted, unless another desktop holds it, it is gone already or it has a claim.
  // The claims are counted under the header lock of `ap_listc`, which every claim addition takes.
  ClientDeleted deleteClient(std::uint32_t recno);

  // --- a claim whole ------------------------------------------------------------------------------
  // Copy and import: numbers the client (when new) and the claim and stores every record at once;
  // the last of client, header, plants, lines becomes visible first, so a reader sees the claim once
  // it is whole. Engine failures are TableErrors; what was set aside stays hidden.
  Added addClaim(NewClaim claim);
  // Told, now and then while addClaim stores its records, how far it has come as records of all its
  // records: the first half while they are filled in and journalled, the second while the unit's
  // commit checks and writes them; once more with both equal at the end.
  void onProgress(std::function<void(std::size_t done, std::size_t total)> progress) { progress_ = std::move(progress); }
  // `buil_save`: the changes of one claim's inventory, journalled: a desktop killed in the middle
  // leaves either the old or the new inventory once the folder is next opened, never a mix. After a
  // failed commit the journal is finished if it can be, and the save counts as made when its last
  // change is in place; otherwise the TableError, or UnfinishedSave when it could not be finished.
  InventorySaved saveInventory(const InventoryChanges &changes);
  // `clis_i_delete`: the claim's line items, header, written agreement plants and catalog plants
  // marked deleted as one unit, the header locked for the whole change.
  ClaimDeleted deleteClaim(std::int64_t clientId, std::int64_t listNo);

  // Hides what a desktop killed while filling a place left visible: records of client id 0.
  // Returns how many were hidden.
  std::size_t hidePlaceholders();

private:
  template <class Fill> Saved saveEdited(tables::Table &t, RecordHold &hold, LoadedRecord &loaded, Fill &&fill);
  void stop(StopPoint p, std::size_t n) const {
    if (stop_) stop_(p, n);
  }

  ClientTables t_;
  std::string folder_;
  StopHook stop_;
  std::function<void(std::size_t, std::size_t)> progress_;
};

} // namespace core::store
