#pragma once

#include "tables/table.h"

#include <cstdint>
#include <optional>
#include <string>

// The small shared look-ups in the client and claim tables; every write goes through the claim
// store. Each reads through its own cursor, so the caller's current record and order are left as
// they were.
namespace core::clients {

// The claim key: client id right-aligned in 8 characters, then the claim number in 4.
std::string claimKey(std::int64_t clientId, std::int64_t listNo);

// The record of the claim's header in `ap_listc` (tag `key`); 0 when there is none. The record lock
// of this header is what "claim in use" means for every program on the folder: the client screen
// holds it while the header is edited or deleted, the worksheet while the claim is open.
std::uint32_t claimHeader(tables::Table &ap_listc, std::int64_t clientId, std::int64_t listNo);

// The client's highest claim number; 0 when it has none.
std::int64_t clis_i_max(tables::Table &ap_listc, std::int64_t clientId);
// True when the client has at least one claim.
bool clis_c_invs(tables::Table &ap_listc, std::int64_t clientId);
// True when `ap_listm` (tag `key`) holds a line item of the client, or of the given claim.
bool clis_plants(tables::Table &ap_listm, std::int64_t clientId, std::optional<std::int64_t> listNo = {});
// The regional office of a state (by abbreviation) in `vx_nstat`; blank when the state is unknown.
std::string chg_rso(const tables::Table &vx_nstat, std::string_view stateAbbreviation);

} // namespace core::clients
