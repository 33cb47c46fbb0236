#pragma once

#include "tables/table.h"

#include <cstdint>
#include <optional>
#include <string>

// The small shared operations on the client and claim tables. Each reads through its own cursor, so
// the caller's current record and order are left as they were.
namespace core::clients {

inline constexpr std::int64_t kMaxClientId = 99999999; // 8 digits
inline constexpr std::int64_t kMaxListNo = 9999;       // 4 digits

// The claim key: client id right-aligned in 8 characters, then the claim number in 4.
std::string claimKey(std::int64_t clientId, std::int64_t listNo);

// The outcome of an allocation: the new number and the record appended for it, or the message
// that says why nothing was written.
struct Allocation {
  std::int64_t number = 0;
  std::uint32_t recno = 0;
  std::string refusal;
  bool ownerGone = false; // refused because the client of a claim is no longer there
  explicit operator bool() const { return refusal.empty(); }
};

// Allocates the next client id and appends `record` (every field but the id filled by the caller)
// with that id, in one write. The id is read and the record appended under the table's header
// lock, so two desktops saving at the same moment never receive the same id, and a desktop killed
// at any moment leaves either no record or the whole record. The id is above every record still in
// the table, deleted ones included, so that no id comes back while anything may still name it.
Allocation clis_c_incrm(tables::Table &client, tables::Record record);

// Allocates the client's next claim number and appends `header` with client id and number set, in
// one write under the header lock of `ap_listc`; the number is above every header of the client
// still in the table, deleted ones included. Refused when the client is no longer in `client`
// (tag `client_id`): the check is made under the same lock that a client deletion takes.
Allocation clis_i_incr(tables::Table &ap_listc, tables::Table &client, std::int64_t clientId, tables::Record header);

// The record of the claim's header in `ap_listc` (tag `key`); 0 when there is none. The record lock
// of this header is what "claim in use" means for every program on the folder: the client screen
// holds it while the header is edited or deleted, the worksheet while the claim is open.
std::uint32_t claimHeader(tables::Table &ap_listc, std::int64_t clientId, std::int64_t listNo);

// The claim number the next claim of the client will receive, unless another desktop adds one first.
std::int64_t clis_i_next(tables::Table &ap_listc, std::int64_t clientId);
// The client's highest claim number; 0 when it has none.
std::int64_t clis_i_max(tables::Table &ap_listc, std::int64_t clientId);
// True when the client has at least one claim.
bool clis_c_invs(tables::Table &ap_listc, std::int64_t clientId);
// True when `ap_listm` (tag `key`) holds a line item of the client, or of the given claim.
bool clis_plants(tables::Table &ap_listm, std::int64_t clientId, std::optional<std::int64_t> listNo = {});
// The regional office of a state (by abbreviation) in `vx_nstat`; blank when the state is unknown.
std::string chg_rso(const tables::Table &vx_nstat, std::string_view stateAbbreviation);

enum class ClientDeleted { deleted, inUse, hasClaims, missing };

// Marks the client at `recno` deleted, unless another desktop holds its record (inUse), it is gone
// already (missing) or it has a claim (hasClaims). The claims are counted under the header lock of
// `ap_listc`, which every claim addition takes, so that no claim can be added to a client in the
// moment of its deletion.
ClientDeleted clis_c_delete(tables::Table &client, tables::Table &ap_listc, std::uint32_t recno);

} // namespace core::clients
