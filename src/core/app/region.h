#pragma once

#include "core/app/globals.h"
#include "core/shell/ui.h"

#include <string>
#include <string_view>
#include <vector>

// The current growing state and its regional office, and the region name tables built for the office.
namespace core::shell {

// `rso_scope`: makes the state with the abbreviation `state_ab` current. The region name tables and
// the keyword list are rebuilt only when none are open or the office changes; the settings record
// and the global values follow any change of state or office.
void rso_scope(Globals &g, Ui &ui, std::string_view state_ab);

// The parts of a rebuild, for one office of the open catalog.
// `rso_bot`: every name of every kind of the office's plants, in name order; orders `name`, `type`,
// `serial`.
RegionTable build_rso_bot(const catalog::Catalog &catalog, std::string_view rso);
// `rso_com`: every common name of the same plants, in name order; orders `name`, `nameonly` (without
// the names that begin with "NO COMMON"), `serial`.
RegionTable build_rso_com(const catalog::Catalog &catalog, std::string_view rso);
// `gakeyword`: a blank entry, then the distinct keyword names of the plants that have a kind B name
// in `rso_bot`, in alphabetical order.
std::vector<std::string> build_keywords(const catalog::Catalog &catalog, const RegionTable &rso_bot);

} // namespace core::shell
