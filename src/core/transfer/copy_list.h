#pragma once

#include "core/clients/chgs_screen.h"
#include "core/clients/clis_screen.h"
#include "core/clients/copy_screen.h"
#include "core/store/claim_store.h"
#include "core/shell/ui.h"
#include "tables/table.h"

#include <cstdint>
#include <functional>
#include <string>

// The copy list: a new claim of the same client made from the claim shown, its plant names and,
// when asked, its line items, under the location and terms the adjuster confirms; whatever the new
// terms no longer allow is dropped and named in the exception report.
namespace core::transfer {

struct CopyContext {
  store::ClientTables tables;
  std::string g_data2;
  tables::Table &rsozone;  // the catalog's zones by office, tag `store_code` (office, then serial)
  tables::Table &botnical; // the catalog's names, tag `TYPE`
  clients::ChgsContext chgs;        // for `VX_CHGS`: `vx_nstat`, `counties`, the state names
  std::function<void(clients::CopyScreen &)> showCopy; // runs `AP_COPY` until it closes
  std::function<void(clients::ChgsScreen &)> showChgs; // runs `VX_CHGS` until it closes
  // The exception report through the report runner: its title, what it is about, the text `info`.
  std::function<void(const std::string &title, const std::string &subject, const std::string &info)> showReport;
  store::StopHook stop = {}; // lets a test stop the store
};

// `clis_i_copy` over the claim shown: returns the new claim's number, or 0 when nothing was copied
// (cancelled, or refused with the reason told). The old claim is never changed; the new claim is
// stored whole (header, plant names, line items) or not at all.
std::int64_t clis_i_copy(CopyContext &context, Ui &ui, const clients::ClientValues &client,
                         const clients::ClaimValues &old);

} // namespace core::transfer
