#pragma once

#include "core/store/claim_store.h"
#include "core/store/client_data.h"
#include "core/worksheet/working_tables.h"
#include "tables/table.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Between the stored plant tables of a claim (`ap_listn`, `ap_lists`, `ap_listm`) and its working
// tables: the load (`buil_getplants`) and the save (`buil_save`).
namespace core::worksheet {

// The catalog tables the load and Add Plant read, with the orders the catalog gives them: `rsozone`
// (`store_code`: office, then serial), `botnical` (`TYPE`), `common` (`serial`).
struct PlantCatalog {
  tables::Table &rsozone;
  tables::Table &botnical;
  tables::Table &common;
  std::string rso; // the current regional office
};

// A catalog plant as the current region's catalog describes it; nothing when the region doesn't
// list the serial.
std::optional<Plant> catalogPlant(const PlantCatalog &catalog, std::int64_t serial);

// `buil_getplants`: the working tables of the claim. Catalog plants that the region doesn't list are
// left out with their lines and counted (unlistedPlants()); so are lines whose plant the claim does
// not hold. Every plant's flags are computed and the first plant in name order is current.
WorkingTables buil_getplants(store::ClientTables &stored, const PlantCatalog &catalog, std::int64_t client_id,
                             std::int64_t list_no);

// `buil_save`: makes the stored tables of the claim equal to its working tables, through the claim
// store's saveInventory in `folder` (the client data folder). Only records that changed are
// written; plants and lines the load left out are not touched. Returns the number of changes. A
// TableError leaves the working tables as they were (and the stored ones unchanged, or, when the
// unit could be finished after all, saved).
std::size_t buil_save(store::ClientTables &stored, const std::string &folder, WorkingTables &working,
                      const store::StopHook &stop = {});

} // namespace core::worksheet
