/*
 * Makes a state current: finds its office, selects the botanical and common names of that office's
 * plants, derives the keyword list and saves the choice. namesOf does the selecting for both
 * tables, and botTable and comTable add the sort orders. rso_scope fetches the office's serials
 * once for both, while build_rso_bot and build_rso_com each fetch them for a single table. The
 * keywords come last because they are worked out from the finished botanical table.
 */
#include "core/app/region.h"

#include "core/app/settings.h"
#include "tables/text.h"

#include <string_view>

namespace core::shell {

namespace text = tables::text;

namespace {

using catalog::SerialSet;

// The names of `table` whose plant is one of `serials`: positions in its name order, which they keep.
RegionTable namesOf(const catalog::Catalog &catalog, const tables::Table &table, const SerialSet &serials,
                    std::string tableName) {
  // The region table is given a share in the ownership of the sorted names and a list of row
  // positions, instead of copies of the names.
  std::shared_ptr<const SortedNames> names = catalog.sortedNames(table);
  std::vector<std::uint32_t> picked;
  if (!serials.empty()) {
    picked.reserve(names->size());
    for (std::uint32_t i = 0; i < names->size(); ++i)
      if (serials.contains(names->row(i).serial)) picked.push_back(i);
  }
  return RegionTable(std::move(tableName), std::move(names), std::move(picked));
}

// Tests the start of the name without regard to case: "No common name" matches all 9 characters
// and gives false, while a name of 8 characters or fewer is too short to match and counts as real.
bool hasRealCommonName(const RegionName &r) {
  constexpr std::string_view placeholder = "NO COMMON";
  if (r.name.size() < placeholder.size()) return true;
  for (std::size_t i = 0; i < placeholder.size(); ++i)
    if (text::upper(r.name[i]) != placeholder[i]) return true;
  return false;
}

RegionTable botTable(const catalog::Catalog &catalog, const SerialSet &serials) {
  RegionTable t = namesOf(catalog, catalog.botnical(), serials, "rso_bot");
  t.addOrder("name", RegionTable::Key::upperName);
  t.addOrder("type", RegionTable::Key::type);
  t.addOrder("serial", RegionTable::Key::serial);
  return t;
}

RegionTable comTable(const catalog::Catalog &catalog, const SerialSet &serials) {
  RegionTable t = namesOf(catalog, catalog.common(), serials, "rso_com");
  t.addOrder("name", RegionTable::Key::upperName);
  t.addOrder("nameonly", RegionTable::Key::upperName, hasRealCommonName);
  t.addOrder("serial", RegionTable::Key::serial);
  return t;
}

} // namespace

RegionTable build_rso_bot(const catalog::Catalog &catalog, std::string_view rso) {
  return botTable(catalog, catalog.officeSerials(rso));
}

RegionTable build_rso_com(const catalog::Catalog &catalog, std::string_view rso) {
  return comTable(catalog, catalog.officeSerials(rso));
}

std::vector<std::string> build_keywords(const catalog::Catalog &catalog, const RegionTable &rso_bot) {
  SerialSet botanical;
  for (std::size_t i = 0; i < rso_bot.size(); ++i)
    if (rso_bot.row(i).type == 'B') botanical.add(rso_bot.row(i).serial);

  std::vector<std::string> names{std::string()};
  if (botanical.empty()) return names;
  const catalog::Catalog::KeywordIndex &index = catalog.keywordIndex();
  // One flag for each distinct name: several entries with the same name set the same flag, so the
  // name is offered once, and the later pass over the flags keeps the order of index.names.
  std::vector<bool> offered(index.names.size(), false);
  for (const auto &e : index.entries)
    if (botanical.contains(e.serial)) offered[e.name] = true;
  for (std::size_t i = 0; i < offered.size(); ++i)
    if (offered[i]) names.push_back(index.names[i]);
  return names;
}

void rso_scope(Globals &g, Ui &ui, std::string_view state_ab) {
  std::string state, fips, rso;
  {
    auto vx_nstat = g.catalog->openReference("vx_nstat");
    state = ab2state(*vx_nstat, state_ab);
    fips = ab2fips(*vx_nstat, state_ab);
    rso = ab2rso(*vx_nstat, state_ab);
  }

  // Everything is made first and the state saved next; only then do the program-wide values change,
  // so a failed save leaves the program as it was, as its message says.
  const bool rebuild = !g.region.open || rso != g.g_rso;
  RegionNames region;
  std::vector<std::string> keywords;
  if (rebuild) {
    WorkNoticeScope notice(ui);
    notice.show("Selecting botanical plant names for " + state);
    const SerialSet &serials = g.catalog->officeSerials(rso);
    RegionTable bot = botTable(*g.catalog, serials);
    notice.show("Selecting common plant names for " + state);
    RegionTable com = comTable(*g.catalog, serials);
    notice.show("Selecting keywords for " + state);
    // This must run before bot is moved into region, since it reads the rows of that table.
    keywords = build_keywords(*g.catalog, bot);
    region.rso_bot = std::move(bot);
    region.rso_com = std::move(com);
    region.rso = rso;
    region.open = true;
  } else if (state != g.g_state) {
    ui.notice("Changing to " + state, 2);
  }

  // When the state already saved is chosen at start-up, the tables are rebuilt because none are
  // open, yet nothing is saved since neither value differs.
  if (state != g.g_state || rso != g.g_rso) {
    // Globals holds the catalog through a unique_ptr and so cannot be copied. The values are
    // carried over one by one: g_home locates the settings table, and the folders and switches are
    // used if that table has no record yet and change has to fill a new one.
    Globals chosen;
    chosen.g_home = g.g_home;
    chosen.g_data1 = g.g_data1, chosen.g_data2 = g.g_data2;
    chosen.g_incbot = g.g_incbot, chosen.g_inccom = g.g_inccom, chosen.g_incinv = g.g_incinv, chosen.g_botanic = g.g_botanic;
    chosen.g_rso = rso;
    chosen.g_state = state;
    chosen.g_state_no = fips;
    chosen.g_state_ab = std::string(text::trimRight(state_ab));
    saveRegion(chosen);
    g.g_rso = chosen.g_rso;
    g.g_state = chosen.g_state;
    g.g_state_no = chosen.g_state_no;
    g.g_state_ab = chosen.g_state_ab;
  }
  if (rebuild) {
    g.region = std::move(region);
    g.gakeyword = std::move(keywords);
  }
}

} // namespace core::shell
