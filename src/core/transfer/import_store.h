#pragma once

#include "core/clients/client_data.h"
#include "core/transfer/import_convert.h"

#include <cstdint>
#include <functional>
#include <string>

// Storing a converted import in the client data: the new client (when one is made), the claim
// header, the plant names and the line items, as one unit of work: a desktop killed or a disk
// filled at any moment leaves either the whole claim or nothing of it.
namespace core::transfer {

struct StoreRequest {
  Kind source = Kind::xc4;
  int lb_detail = 2;         // 1 plant names only, 2 with line items
  bool newClient = true;     // import type 1; otherwise a new claim of `clientId`
  std::int64_t clientId = 0; // the current client, for a new claim
  std::string policy;        // the new client's policy
};

struct Stored {
  std::int64_t clientId = 0, listNo = 0;
  std::size_t lines = 0;
  std::string refusal; // why nothing was stored; for the alert
  explicit operator bool() const { return refusal.empty(); }
};

// Where a test may stop the store: "reserved" after each record set aside (n counts them),
// "placeholder" between a record's reservation and its hiding, "step" after each change of the unit.
using StoreHook = std::function<void(const char *point, std::size_t n)>;

// `impo_client`, `impo_list`, `impo_plants` and `impo_detail` over the kept rows of `conversion`.
// The client id and claim number are allocated under the tables' header locks, above every record
// still in the tables, deleted ones included; the locks are held until the unit is made, so no
// other desktop can take the same numbers. Engine failures (a full disk, a refused lock) are told
// in `refusal` and leave the client data as it was.
Stored storeImport(clients::ClientTables &tables, const std::string &folder, const Conversion &conversion,
                   const StoreRequest &request, const StoreHook &hook = {});

// Hides what a desktop killed in the middle of reserving left behind: visible records of client id
// 0, which no client or claim ever has. Returns how many were hidden.
std::size_t hidePlaceholders(clients::ClientTables &tables);

} // namespace core::transfer
