#pragma once

#include "core/store/client_data.h"
#include "core/store/claim_store.h"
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

// `impo_client`, `impo_list`, `impo_plants` and `impo_detail` over the kept rows of `conversion`:
// the records of the new claim, which the claim store numbers and adds whole. Engine failures (a
// full disk, a refused lock) are told in `refusal` and leave the client data as it was.
Stored storeImport(store::ClientTables &tables, const std::string &folder, const Conversion &conversion,
                   const StoreRequest &request, const store::StopHook &stop = {},
                   const std::function<void(std::size_t done, std::size_t total)> &progress = {});
// The same, spending the conversion: its rows are let go once the claim's records are made from
// them, before they are stored, so that a large import holds its rows and its records in turn.
Stored storeImport(store::ClientTables &tables, const std::string &folder, Conversion &&conversion,
                   const StoreRequest &request, const store::StopHook &stop = {},
                   const std::function<void(std::size_t done, std::size_t total)> &progress = {});

} // namespace core::transfer
