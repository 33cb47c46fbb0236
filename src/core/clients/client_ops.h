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
  explicit operator bool() const { return refusal.empty(); }
};

// Allocates the next client id and appends a client record holding only that id. The highest id
// is read and the record appended under the table's header lock, so two desktops saving at the
// same moment never receive the same id. `client` needs the tag `client_id`.
Allocation clis_c_incrm(tables::Table &client);

// Allocates the client's next claim number and appends a header holding only client id and number,
// under the header lock. `ap_listc` needs the tag `key`.
Allocation clis_i_incr(tables::Table &ap_listc, std::int64_t clientId);

// The client's highest claim number; 0 when it has none.
std::int64_t clis_i_max(tables::Table &ap_listc, std::int64_t clientId);
// True when the client has at least one claim.
bool clis_c_invs(tables::Table &ap_listc, std::int64_t clientId);
// True when `ap_listm` (tag `key`) holds a line item of the client, or of the given claim.
bool clis_plants(tables::Table &ap_listm, std::int64_t clientId, std::optional<std::int64_t> listNo = {});
// The regional office of a state (by abbreviation) in `vx_nstat`; blank when the state is unknown.
std::string chg_rso(const tables::Table &vx_nstat, std::string_view stateAbbreviation);

} // namespace core::clients
