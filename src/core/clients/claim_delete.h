#pragma once

#include "core/clients/client_data.h"

#include <cstdint>
#include <functional>
#include <string>

namespace core::clients {

enum class ClaimDeleted { deleted, inUse, missing };

struct ClaimDeleteHooks {
  std::function<void()> beforeHeader;              // the line items are marked, the header is next
  std::function<void(std::size_t made)> afterStep; // after each record is marked
};

// Marks deleted the claim's line items (`ap_listm`), its header (`ap_listc`), its written agreement
// plant names (`ap_lists`) and its catalog plants (`ap_listn`) as one unit of work journalled in
// `folder`: a desktop that dies halfway leaves the journal, and the next open of the client data
// finishes the deletion, so line items never outlive their header nor the reverse. The header is
// locked for the whole change; when another desktop holds it nothing is changed (inUse).
ClaimDeleted clis_i_delete(ClientTables &t, const std::string &folder, std::int64_t clientId, std::int64_t listNo,
                           const ClaimDeleteHooks &hooks = {});

} // namespace core::clients
