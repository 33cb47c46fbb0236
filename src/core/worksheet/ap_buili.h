#pragma once

#include "core/store/client_data.h"
#include "core/clients/clis_screen.h"
#include "core/catalog/catalog.h"
#include "core/shell/program_values.h"
#include "core/shell/screens.h"
#include "core/shell/ui.h"
#include "core/worksheet/worksheet_screen.h"

#include <functional>
#include <string>

namespace core::worksheet {

// How the program runs the worksheet's parts.
struct WorksheetHost {
  // `buil_pick`: the client screen in selection mode over the worksheet's tables.
  std::function<clients::ClisResult(store::ClientTables &)> pickClaim;
  // Shows `AP_BUIL` and returns when it has closed.
  std::function<void(BuilScreen &)> showModal;
  WorksheetServices services;
};

// What the adjuster is told when the region's catalog leaves plants of the claim out.
std::string unlistedMessage(std::size_t plants, const std::string &state);

// `ap_buili`: the claim is chosen on the client screen, locked for as long as the worksheet is open
// (a claim open elsewhere is refused), loaded into working tables of this process and shown as the
// screen `AP_BUIL` on `screens`. Nothing opens without a claim.
void ap_buili(shell::ProgramValues &g, catalog::Catalog &catalog, Ui &ui, shell::ScreenStack &screens,
              const WorksheetHost &host);

} // namespace core::worksheet
