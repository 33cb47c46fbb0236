/*
 * Narrows the catalog's plant names to those of one regional office and makes the result the
 * program's current region. The office's records are first reduced to a set of plant serials; the
 * two name tables are then filtered through that set, and the keyword list is drawn from the
 * botanical table so obtained. Switching state looks up its office and rebuilds these tables only
 * when none are open or the office differs. The values in Globals are replaced, and the settings
 * saved, after that work is done.
 */
#include "core/shell/region.h"

#include "core/shell/settings.h"
#include "tables/text.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace core::shell {

namespace text = tables::text;

namespace {

// The plants of one office, as a bit per serial: the name tables are scanned once each, and a
// membership test must cost next to nothing.
class SerialSet {
public:
  // Grows the bits to the largest serial seen, so serial 7 in an empty set makes eight bits.
  // Negative serials, serialOf's mark for an unreadable field, are dropped, and a repeated serial
  // is counted once.
  void add(std::int64_t serial) {
    if (serial < 0) return;
    if (std::size_t(serial) >= bits_.size()) bits_.resize(std::size_t(serial) + 1);
    if (!bits_[std::size_t(serial)]) ++count_;
    bits_[std::size_t(serial)] = true;
  }
  // The range check comes before the bit is read, since a serial above the largest one added has
  // no bit.
  bool contains(std::int64_t serial) const { return serial >= 0 && std::size_t(serial) < bits_.size() && bits_[std::size_t(serial)]; }
  bool empty() const { return count_ == 0; }

private:
  std::vector<bool> bits_;
  std::size_t count_ = 0;
};

// A serial field read straight from its digits; anything else in it is no serial (-1).
std::int64_t serialOf(std::string_view raw) {
  std::int64_t n = 0;
  bool any = false;
  for (char c : raw) {
    // Blanks before the digits are skipped and the first blank after them ends the number: "  120
    // " gives 120, "12A" gives -1 and an all-blank field gives -1.
    if (c == ' ') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
    any = true;
  }
  return any ? n : -1;
}

SerialSet officeSerials(const catalog::Catalog &catalog, std::string_view rso) {
  const tables::Table &rsozone = catalog.rsozone();
  const int fs = rsozone.fieldIndex("serial"), fr = rsozone.fieldIndex("rso");
  // The office is blank-filled to two characters because it is compared with the raw field, which
  // keeps its trailing blanks.
  const std::string office = text::pad(rso, 2);
  SerialSet serials;
  rsozone.scan([&](const tables::RecordView &r) {
    if (r.raw(fr) == office) serials.add(serialOf(r.raw(fs)));
    return true;
  });
  return serials;
}

// The names of `table` whose plant is one of `serials`, in name order; they point into the open table.
std::vector<RegionSource> namesOf(const catalog::Catalog &catalog, const tables::Table &table, const SerialSet &serials,
                                bool withType) {
  const int fn = table.fieldIndex("name");
  const int ft = withType ? table.fieldIndex("type") : -1;
  std::vector<RegionSource> rows;
  if (serials.empty()) return rows;
  // The rows must come out in name order: both callers pass them on as `inNameOrder`, so
  // RegionTable does not sort them, and its binary search would miss names if they stood
  // otherwise.
  for (const auto &named : catalog.nameOrder(table)) {
    if (!serials.contains(named.serial)) continue;
    const tables::RecordView r = table.view(named.recno);
    // The name order can still list a record marked as deleted, so the mark is tested on the
    // record itself.
    if (r.deleted()) continue;
    const std::int64_t serial = named.serial;
    char type = ' ';
    if (ft >= 0) {
      std::string_view t = r.raw(ft);
      type = t.empty() ? ' ' : t[0];
    }
    rows.push_back({text::trimRight(r.raw(fn)), serial, type});
  }
  return rows;
}

std::size_t nameWidth(const tables::Table &table) {
  return std::size_t(table.fields()[std::size_t(table.fieldIndex("name"))].length);
}

// Tells real names from placeholders such as "No common name", in any mix of capitals; `nameonly`
// leaves the placeholders out, while `name` and `serial` keep them.
bool hasRealCommonName(const RegionName &r) {
  return !text::prefixEquals(text::upper(std::string_view(r.name).substr(0, 9)), "NO COMMON");
}

RegionTable botTable(const catalog::Catalog &catalog, const SerialSet &serials) {
  RegionTable t("rso_bot", nameWidth(catalog.botnical()), namesOf(catalog, catalog.botnical(), serials, true),
                RegionTable::Given::inNameOrder);
  t.addOrder("name", RegionTable::Key::upperName);
  t.addOrder("type", RegionTable::Key::type);
  t.addOrder("serial", RegionTable::Key::serial);
  return t;
}

RegionTable comTable(const catalog::Catalog &catalog, const SerialSet &serials) {
  RegionTable t("rso_com", nameWidth(catalog.common()), namesOf(catalog, catalog.common(), serials, false),
                RegionTable::Given::inNameOrder);
  t.addOrder("name", RegionTable::Key::upperName);
  t.addOrder("nameonly", RegionTable::Key::upperName, hasRealCommonName);
  t.addOrder("serial", RegionTable::Key::serial);
  return t;
}

} // namespace

// The table copies the names into its own text, so it does not rely on the catalog's views after
// it is built.
RegionTable build_rso_bot(const catalog::Catalog &catalog, std::string_view rso) {
  return botTable(catalog, officeSerials(catalog, rso));
}

RegionTable build_rso_com(const catalog::Catalog &catalog, std::string_view rso) {
  return comTable(catalog, officeSerials(catalog, rso));
}

// Takes keywords only from plants having a kind B row in `rso_bot`. The list starts with a blank
// entry, which is all it holds when there are no such plants.
std::vector<std::string> build_keywords(const catalog::Catalog &catalog, const RegionTable &rso_bot) {
  SerialSet botanical;
  for (std::size_t i = 0; i < rso_bot.size(); ++i)
    if (rso_bot.row(i).type == 'B') botanical.add(rso_bot.row(i).serial);

  const tables::Table &keyword = catalog.keyword();
  const int fs = keyword.fieldIndex("serial"), fn = keyword.fieldIndex("name");
  // Few distinct names among many records: gather views into the open table, copy each name once.
  std::unordered_set<std::string_view> distinct;
  if (!botanical.empty())
    keyword.scan([&](const tables::RecordView &r) {
      if (botanical.contains(serialOf(r.raw(fs)))) distinct.insert(text::trimRight(r.raw(fn)));
      return true;
    });
  std::vector<std::string> names(distinct.begin(), distinct.end());
  std::sort(names.begin(), names.end());
  // Put in after the sort, so that the blank choice stands first.
  names.insert(names.begin(), std::string());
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

  // An office shared by two states keeps its tables: moving between them skips the rebuild.
  if (!g.region.open || rso != g.g_rso) {
    // Clearing also resets `open`, which is set again only after everything is built; if a step
    // throws, the next call builds anew.
    g.region.clear();
    WorkNoticeScope notice(ui);
    notice.show("Selecting botanical plant names for " + state);
    const SerialSet serials = officeSerials(*g.catalog, rso);
    RegionTable bot = botTable(*g.catalog, serials);
    notice.show("Selecting common plant names for " + state);
    RegionTable com = comTable(*g.catalog, serials);
    notice.show("Selecting keywords for " + state);
    // Must run before `bot` is moved into the region, as it reads that table's rows.
    g.gakeyword = build_keywords(*g.catalog, bot);
    g.region.rso_bot = std::move(bot);
    g.region.rso_com = std::move(com);
    g.region.rso = rso;
    g.region.open = true;
  } else if (state != g.g_state) {
    ui.notice("Changing to " + state, 2);
  }

  // Opening the region for the state and office already current builds the tables but saves
  // nothing.
  if (state != g.g_state || rso != g.g_rso) {
    g.g_rso = rso;
    g.g_state = state;
    g.g_state_no = fips;
    g.g_state_ab = std::string(text::trimRight(state_ab));
    saveRegion(g);
  }
}

} // namespace core::shell
