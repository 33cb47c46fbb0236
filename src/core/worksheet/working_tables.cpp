/*
 * Holds one claim's plants and lines in two vectors of slots, where a record's id is its index.
 * Deleting marks the slot instead of erasing it, so the other ids stay valid. Plants also have a
 * name order, sorted at the first look after a load and otherwise kept up by binary search. Lines
 * hold no plant id: they belong to the plant with the same serial and cust_name, so updates put
 * those two back from the old record. Flags do not follow line changes by themselves; a caller
 * refreshes them, while totals are summed anew on each call.
 */
#include "core/worksheet/working_tables.h"

#include "core/catalog/price_schedule.h"

#include "tables/table.h"
#include "tables/text.h"

#include <algorithm>
#include <unordered_map>

namespace core::worksheet {

namespace text = tables::text;

// Positions compare as text, character by character: a container line at "7Q98" is a liner, one at
// "7Q99" is not.
bool Line::liner() const { return container() && position < linercutoff; }

// Any other size type, an empty one included, gives a field of nine blanks.
std::string pkgOf(std::string_view sizetype) {
  if (sizetype == "C" || sizetype == "D" || sizetype == "S") return text::pad(catalog::pkgOfSizeType(sizetype), width::pkg);
  return std::string(width::pkg, ' ');
}

namespace {

// Padding lets the rest of the class use the texts raw: linesOf compares cust_name without
// trimming, and refreshAllFlags writes to the first character of each flag, which must exist.
void padPlant(Plant &p) {
  p.cust_name = text::pad(p.cust_name, 1);
  p.ccode = text::pad(p.ccode, width::ccode);
  p.store_code = text::pad(p.store_code, width::store_code);
  for (std::string *z : {&p.cont_req, &p.cont_nreq, &p.grnd_req, &p.grnd_nreq}) *z = text::pad(*z, width::zone);
  for (std::string *f : {&p.hasfg, &p.hascont, &p.hasline}) *f = text::pad(*f, 1);
  p.name = text::pad(p.name, width::name);
  p.common = text::pad(p.common, width::name);
}

void padLine(Line &l) {
  l.cust_name = text::pad(l.cust_name, 1);
  l.w_a = text::pad(l.w_a, 1);
  l.ccode = text::pad(l.ccode, width::ccode);
  l.sizetype = text::pad(l.sizetype, 1);
  l.pkg = text::pad(l.pkg, width::pkg);
  l.size = text::pad(l.size, width::size);
  l.position = text::pad(l.position, width::position);
  l.mos_recovr = text::pad(l.mos_recovr, width::mos_recovr);
  l.ndsmt = text::pad(l.ndsmt, 1);
  l.field_id = text::pad(l.field_id, width::field_id);
  l.custom = text::pad(l.custom, 1);
}

} // namespace

// The id settles ties between plants equal in name and cust_name. No two ids compare equal, so a
// binary search in unplaceByName lands on the exact plant and not on a namesake.
bool WorkingTables::nameLess(PlantId a, PlantId b) const {
  const Plant &x = plants_[a].value, &y = plants_[b].value;
  if (int c = x.name.compare(y.name); c != 0) return c < 0;
  if (int c = x.cust_name.compare(y.cust_name); c != 0) return c < 0;
  return a < b;
}

// Sorts on demand even though it is const, which is why the order and its stale mark are mutable.
// The returned reference shows later additions and removals, so don't loop over it while changing
// plants.
const std::vector<PlantId> &WorkingTables::order() const {
  if (nameOrderStale_) {
    std::sort(nameOrder_.begin(), nameOrder_.end(), [this](PlantId a, PlantId b) { return nameLess(a, b); });
    nameOrderStale_ = false;
  }
  return nameOrder_;
}

void WorkingTables::placeByName(PlantId id) {
  if (nameOrderStale_) { // a load in progress: sorted once, at the first look
    nameOrder_.push_back(id);
    return;
  }
  // The plant must already be in its slot with its final name, because nameLess reads the names
  // through the id.
  auto at = std::lower_bound(nameOrder_.begin(), nameOrder_.end(), id,
                             [this](PlantId a, PlantId b) { return nameLess(a, b); });
  nameOrder_.insert(at, id);
}

void WorkingTables::unplaceByName(PlantId id) {
  // Sorts any pending load first, since the binary search needs a sorted vector. The slot must
  // still hold the name under which the plant was placed.
  order();
  auto at = std::lower_bound(nameOrder_.begin(), nameOrder_.end(), id,
                             [this](PlantId a, PlantId b) { return nameLess(a, b); });
  if (at != nameOrder_.end() && *at == id) nameOrder_.erase(at);
}

PlantId WorkingTables::loadPlant(Plant plant, std::uint32_t recno) {
  plant.client_id = client_id_;
  plant.list_no = list_no_;
  padPlant(plant);
  // A recno of 0 means the plant is not stored yet, so it starts out dirty; a loaded one starts
  // unchanged.
  plants_.push_back({std::move(plant), {recno, {}, recno == 0}, false});
  const PlantId id = plants_.size() - 1;
  // Stored plants come in a claim at a time: put in order together, not each into its place.
  if (recno) nameOrderStale_ = true;
  placeByName(id);
  return id;
}

PlantId WorkingTables::addPlant(Plant plant) { return loadPlant(std::move(plant), 0); }

void WorkingTables::updatePlant(PlantId id, Plant plant) {
  if (!live(id)) throw tables::TableError("ap_list: the plant is no longer on the list");
  Plant &old = plants_[id].value;
  plant.client_id = client_id_;
  plant.list_no = list_no_;
  plant.serial = old.serial;
  plant.cust_name = old.cust_name;
  padPlant(plant);
  // The order of these three steps matters: the plant is found under its old name, then
  // overwritten, then placed under the new one. Overwriting first would make the search look in
  // the wrong place.
  unplaceByName(id);
  old = std::move(plant);
  placeByName(id);
  plants_[id].stored.dirty = true;
}

void WorkingTables::deletePlant(PlantId id) {
  if (!live(id)) return;
  // The lines go first, because linesOf returns nothing for a plant already marked deleted.
  for (LineId l : linesOf(id)) deleteLine(l);
  unplaceByName(id);
  plants_[id].deleted = true;
  if (current_ == id) current_.reset();
}

std::optional<PlantId> WorkingTables::find(std::int64_t serial, std::string_view cust_name) const {
  for (PlantId id : order()) {
    const Plant &p = plants_[id].value;
    // Both sides are trimmed, so a caller may pass cust_name with or without its padding.
    if (p.serial == serial && text::trimRight(p.cust_name) == text::trimRight(cust_name)) return id;
  }
  return std::nullopt;
}

std::vector<PlantId> WorkingTables::shown() const {
  if (!filter_) return order();
  std::vector<PlantId> out;
  for (PlantId id : order())
    if (filter_(plants_[id].value)) out.push_back(id);
  return out;
}

void WorkingTables::firstCurrent() {
  // Cleared before the search, so a list with nothing to show leaves no current plant.
  current_.reset();
  for (PlantId id : order())
    if (!filter_ || filter_(plants_[id].value)) {
      current_ = id;
      return;
    }
}

LineId WorkingTables::loadLine(PlantId plant, Line line, std::uint32_t recno) {
  if (!live(plant)) throw tables::TableError("ap_list2: a line needs a plant on the list");
  const Plant &p = plants_[plant].value;
  line.client_id = client_id_;
  line.list_no = list_no_;
  line.serial = p.serial;
  line.cust_name = p.cust_name;
  // Only a new line takes w_a from its plant; a loaded line keeps the value it was stored with.
  if (recno == 0) line.w_a = p.cust_name;
  padLine(line);
  lines_.push_back({std::move(line), {recno, {}, recno == 0}, false});
  ++liveLines_;
  return lines_.size() - 1;
}

LineId WorkingTables::addLine(PlantId plant, Line line) { return loadLine(plant, std::move(line), 0); }

void WorkingTables::updateLine(LineId id, Line line) {
  if (!lineLive(id)) throw tables::TableError("ap_list2: the line is no longer on the list");
  Line &old = lines_[id].value;
  // The identity comes from the old record whatever the caller passes. The other fields, w_a among
  // them, are taken from the new line.
  line.client_id = old.client_id;
  line.list_no = old.list_no;
  line.line_no = old.line_no;
  line.serial = old.serial;
  line.cust_name = old.cust_name;
  padLine(line);
  old = std::move(line);
  lines_[id].stored.dirty = true;
}

void WorkingTables::deleteLine(LineId id) {
  // A repeated delete stops here, so liveLines_ is not counted down twice.
  if (!lineLive(id)) return;
  lines_[id].deleted = true;
  --liveLines_;
}

std::vector<LineId> WorkingTables::linesOf(PlantId plant) const {
  std::vector<LineId> out;
  if (!live(plant)) return out;
  const Plant &p = plants_[plant].value;
  for (LineId i = 0; i < lines_.size(); ++i) {
    const auto &s = lines_[i];
    if (!s.deleted && s.value.serial == p.serial && s.value.cust_name == p.cust_name) out.push_back(i);
  }
  // The stable sort leaves lines with equal positions in the order they were added.
  std::stable_sort(out.begin(), out.end(),
                   [this](LineId a, LineId b) { return lines_[a].value.position < lines_[b].value.position; });
  return out;
}

std::int64_t WorkingTables::maxLineNo() const {
  std::int64_t m = keptMaxLineNo_;
  forEachLine([&](LineId, const Line &l) { m = std::max(m, l.line_no); });
  return m;
}

std::string WorkingTables::flag(PlantId plant, bool (*test)(const Line &), const char *mark) const {
  for (LineId l : linesOf(plant))
    if (test(lines_[l].value)) return mark;
  return " ";
}

std::string WorkingTables::buil_fg(PlantId plant) const {
  return flag(plant, [](const Line &l) { return l.fieldGrown(); }, "F");
}
std::string WorkingTables::buil_cont(PlantId plant) const {
  return flag(plant, [](const Line &l) { return l.container(); }, "C");
}
std::string WorkingTables::buil_line(PlantId plant) const {
  return flag(plant, [](const Line &l) { return l.liner(); }, "L");
}

void WorkingTables::refreshFlags(PlantId id) {
  if (!live(id)) return;
  Plant &p = plants_[id].value;
  // The flags are worked out from the lines and are not stored: changing them is no edit.
  p.hasfg = buil_fg(id);
  p.hascont = buil_cont(id);
  p.hasline = buil_line(id);
}

void WorkingTables::refreshAllFlags() {
  std::unordered_map<std::int64_t, PlantId> byKey;
  // Joins serial and the cust_name character in one number: serial 12 with "N" (78) gives 12 * 256
  // + 78 = 3150. The cast keeps the character within 0 to 255, so it cannot run into the serial's
  // part.
  auto key = [](std::int64_t serial, const std::string &cust) { return serial * 256 + (unsigned char)cust[0]; };
  for (PlantId id : order()) {
    Plant &p = plants_[id].value;
    // All flags are blanked before the pass over the lines, which only sets marks and never
    // removes one.
    p.hasfg[0] = p.hascont[0] = p.hasline[0] = ' ';
    byKey[key(p.serial, p.cust_name)] = id;
  }
  forEachLine([&](LineId, const Line &l) {
    auto it = byKey.find(key(l.serial, l.cust_name));
    if (it == byKey.end()) return;
    Plant &p = plants_[it->second].value;
    // The flags are one character wide: set in place.
    if (l.fieldGrown()) p.hasfg[0] = 'F';
    if (l.container()) p.hascont[0] = 'C';
    if (l.liner()) p.hasline[0] = 'L';
  });
}

Totals WorkingTables::totals() const {
  Totals t;
  forEachLine([&](LineId, const Line &l) {
    // A line that is neither container nor field grown has no row of its own but still counts in
    // the claim row. A container line of 100 and a field-grown line of 250 give 100, 250 and a
    // claim total of 350.
    Totals::Row *row = l.container() ? &t.container : l.fieldGrown() ? &t.fieldGrown : nullptr;
    for (Totals::Row *r : {row, &t.claim}) {
      if (!r) continue;
      r->before += l.subtotal;
      r->after += l.subtotal_a;
      r->uninsured += l.subtotal_u;
    }
  });
  return t;
}

} // namespace core::worksheet
