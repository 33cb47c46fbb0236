/*
 * Carries one worksheet session from the choice of a claim to the closing of its screen. `run`
 * opens the client data, has the host pick a claim, locks it, loads header and plants, then stays
 * in `showModal` until the screen closes. Everything it builds lives on its stack, so the screen
 * goes before the working tables and the lock it depends on.
 */
#include "core/worksheet/ap_buili.h"

#include "core/store/client_tables.h"
#include "core/worksheet/claim_lock.h"
#include "core/worksheet/plant_store.h"

namespace core::worksheet {

std::string unlistedMessage(std::size_t plants, const std::string &state) {
  // Only 1 takes the singular: 2 gives "2 plants of this claim are" and "They are".
  const bool one = plants == 1;
  return std::to_string(plants) + (one ? " plant of this claim is" : " plants of this claim are") +
         " not listed in the catalog of " + state + ".;" + (one ? "It is" : "They are") +
         " not shown, and kept with " + (one ? "its" : "their") + " line items as saved.";
}

namespace {

void run(shell::ProgramValues &g, catalog::Catalog &plants, Ui &ui, shell::ScreenStack &screens, const WorksheetHost &host) {
  // A folder of an older installation may lack the plant tables: they start empty.
  store::createClientTables(g.g_data2);
  store::ClientData data(g.g_data2);
  store::reportRepairs(data, ui);
  store::ClientTables stored = data.tables();
  const clients::ClisResult picked = host.pickClaim(stored);
  if (!picked.selected || !picked.claim) return;
  const auto [client_id, list_no] = picked.claim;

  // Taken before header and plants are read, so a claim that cannot be locked is never loaded.
  ClaimLock lock(g.g_data2, client_id, list_no);
  if (!lock.held()) {
    ui.alert(lock.outcome() == ClaimLock::Outcome::inUse ? ClaimLock::kInUse : ClaimLock::kMissing);
    return;
  }
  auto causes = plants.openReference("causes");
  ClaimHeader header = buil_header(stored, *causes, client_id, list_no);
  HelpTopicScope topic(ui, BuilScreen::kHelpTopic);
  const PlantCatalog catalog{plants.rsozone(), plants.botnical(), plants.common(), g.g_rso};
  WorkingTables working = buil_getplants(stored, catalog, client_id, list_no);
  store::reportSettled(ui);
  if (working.unlistedPlants() > 0) ui.alert(unlistedMessage(working.unlistedPlants(), g.g_state));

  BuilScreen screen(std::move(header), working, stored, g.g_data2, catalog, host.services, ui);
  // The callback holds `screen` by reference, so this is declared after it and destroyed first.
  shell::ScreenStack::Scope registered(screens, {std::string(shell::AP_BUIL),
                                                 [&screen] {
                                                   screen.escape();
                                                   if (screen.changed) screen.changed();
                                                 },
                                                 {}});
  host.showModal(screen);
}

} // namespace

void ap_buili(shell::ProgramValues &g, catalog::Catalog &catalog, Ui &ui, shell::ScreenStack &screens,
              const WorksheetHost &host) {
  try {
    // A TableError has already unwound `run`, screen and lock included, when the alert shows;
    // other exceptions pass to the caller.
    run(g, catalog, ui, screens, host);
  } catch (const tables::TableError &e) {
    ui.alert(e.what());
  }
  ui.status(kIdleStatus);
}

} // namespace core::worksheet
