#pragma once

#include "core/clients/client_data.h"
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
WorkingTables buil_getplants(clients::ClientTables &stored, const PlantCatalog &catalog, std::int64_t client_id,
                             std::int64_t list_no);

struct SaveHooks {
  std::function<void()> beforeCommit;              // every new record has its place, nothing is written yet
  std::function<void(std::size_t made)> afterStep; // after each change of the unit is made
};

// `buil_save`: makes the stored tables of the claim equal to its working tables, as one unit of work
// journalled in `folder` (the client data folder): a desktop killed in the middle leaves either the
// old or the new inventory once the folder is next opened, never a mix. Only records that changed
// are written; plants and lines the load left out are not touched. Returns the number of changes.
// A TableError leaves the working tables as they were (and the stored ones unchanged, or, when the
// unit could be finished after all, saved).
std::size_t buil_save(clients::ClientTables &stored, const std::string &folder, WorkingTables &working,
                      const SaveHooks &hooks = {});

} // namespace core::worksheet
