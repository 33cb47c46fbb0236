#include "core/worksheet/plant_store.h"

#include "core/shell/lookups.h"
#include "tables/journal.h"
#include "tables/text.h"

#include <unordered_map>
#include <unordered_set>

namespace core::worksheet {

namespace text = tables::text;
using tables::Cursor;
using tables::Record;
using tables::RecordView;
using tables::Table;

namespace {

// The fields of a line item, looked up once per table.
struct LineFields {
  int client_id, list_no, line_no, serial, cust_name, w_a, ccode, sizetype, pkg, size, position, qty, mos_recovr,
      mos_market, pct_value, pct_damage, price, price_a, price_cap, ndsmt, uninsured, amt_unins, subtotal,
      subtotal_a, subtotal_u, field_id, rehab, custom;
  explicit LineFields(const Table &t)
      : client_id(t.fieldIndex("client_id")), list_no(t.fieldIndex("list_no")), line_no(t.fieldIndex("line_no")),
        serial(t.fieldIndex("serial")), cust_name(t.fieldIndex("cust_name")), w_a(t.fieldIndex("w_a")),
        ccode(t.fieldIndex("ccode")), sizetype(t.fieldIndex("sizetype")), pkg(t.fieldIndex("pkg")),
        size(t.fieldIndex("size")), position(t.fieldIndex("position")), qty(t.fieldIndex("qty")),
        mos_recovr(t.fieldIndex("mos_recovr")), mos_market(t.fieldIndex("mos_market")),
        pct_value(t.fieldIndex("pct_value")), pct_damage(t.fieldIndex("pct_damage")), price(t.fieldIndex("price")),
        price_a(t.fieldIndex("price_a")), price_cap(t.fieldIndex("price_cap")), ndsmt(t.fieldIndex("ndsmt")),
        uninsured(t.fieldIndex("uninsured")), amt_unins(t.fieldIndex("amt_unins")),
        subtotal(t.fieldIndex("subtotal")), subtotal_a(t.fieldIndex("subtotal_a")),
        subtotal_u(t.fieldIndex("subtotal_u")), field_id(t.fieldIndex("field_id")), rehab(t.fieldIndex("rehab")),
        custom(t.findField("custom")) {}

  Line decode(const RecordView &r) const {
    Line l;
    l.client_id = r.integer(client_id);
    l.list_no = r.integer(list_no);
    l.line_no = r.integer(line_no);
    l.serial = r.integer(serial);
    l.cust_name = r.str(cust_name);
    l.w_a = r.str(w_a);
    l.ccode = r.str(ccode);
    l.sizetype = r.str(sizetype);
    l.pkg = r.str(pkg);
    l.size = r.str(size);
    l.position = r.str(position);
    l.qty = r.integer(qty);
    l.mos_recovr = r.str(mos_recovr);
    l.mos_market = r.num(mos_market);
    l.pct_value = r.integer(pct_value);
    l.pct_damage = r.integer(pct_damage);
    l.price = r.num(price);
    l.price_a = r.num(price_a);
    l.price_cap = r.num(price_cap);
    l.ndsmt = r.str(ndsmt);
    l.uninsured = r.logical(uninsured);
    l.amt_unins = r.num(amt_unins);
    l.subtotal = r.integer(subtotal);
    l.subtotal_a = r.integer(subtotal_a);
    l.subtotal_u = r.integer(subtotal_u);
    l.field_id = r.str(field_id);
    l.rehab = r.integer(rehab);
    if (custom >= 0) l.custom = r.str(custom);
    return l;
  }

  void encode(const Line &l, Record &r) const {
    r.setNum(client_id, l.client_id);
    r.setNum(list_no, l.list_no);
    r.setNum(line_no, l.line_no);
    r.setNum(serial, l.serial);
    r.set(cust_name, l.cust_name);
    r.set(w_a, l.w_a);
    r.set(ccode, l.ccode);
    r.set(sizetype, l.sizetype);
    r.set(pkg, l.pkg);
    r.set(size, l.size);
    r.set(position, l.position);
    r.setNum(qty, l.qty);
    r.set(mos_recovr, l.mos_recovr);
    r.setNum(mos_market, l.mos_market);
    r.setNum(pct_value, l.pct_value);
    r.setNum(pct_damage, l.pct_damage);
    r.setNum(price, l.price);
    r.setNum(price_a, l.price_a);
    r.setNum(price_cap, l.price_cap);
    r.set(ndsmt, l.ndsmt);
    r.setLogical(uninsured, l.uninsured);
    r.setNum(amt_unins, l.amt_unins);
    r.setNum(subtotal, l.subtotal);
    r.setNum(subtotal_a, l.subtotal_a);
    r.setNum(subtotal_u, l.subtotal_u);
    r.set(field_id, l.field_id);
    r.setNum(rehab, l.rehab);
    if (custom >= 0) r.set(custom, l.custom);
  }
};

// The stored fields of a written agreement plant (`ap_lists`).
const char *const kNameFields[] = {"ccode", "store_code", "cont_req", "cont_nreq", "grnd_req", "grnd_nreq", "name", "common"};
std::string Plant::*const kNameMembers[] = {&Plant::ccode,    &Plant::store_code, &Plant::cont_req, &Plant::cont_nreq,
                                            &Plant::grnd_req, &Plant::grnd_nreq,  &Plant::name,     &Plant::common};

Plant decodeWrittenAgreement(const RecordView &r) {
  Plant p;
  p.serial = r.integer("serial");
  p.cust_name = r.str("cust_name");
  for (std::size_t i = 0; i < std::size(kNameFields); ++i) p.*kNameMembers[i] = r.str(kNameFields[i]);
  return p;
}

void encodePlant(const Plant &p, Record &r, bool writtenAgreement) {
  r.setNum("client_id", p.client_id);
  r.setNum("list_no", p.list_no);
  r.setNum("serial", p.serial);
  if (!writtenAgreement) return;
  r.set("cust_name", p.cust_name);
  for (std::size_t i = 0; i < std::size(kNameFields); ++i) r.set(kNameFields[i], p.*kNameMembers[i]);
}

// Every record of the claim, in stored order. One pass over the table in memory after one look for
// what others wrote: stepping a cursor through a large claim would ask the file at every record.
template <class F> void forClaim(Table &t, std::int64_t client_id, std::int64_t list_no, F &&f) {
  t.refresh();
  const int client = t.fieldIndex("client_id"), list = t.fieldIndex("list_no");
  t.scan([&](const RecordView &r) {
    if (r.integer(client) == client_id && r.integer(list) == list_no) f(r);
    return true;
  });
}

std::int64_t plantKey(std::int64_t serial, std::string_view cust_name) {
  return serial * 256 + (cust_name.empty() ? ' ' : static_cast<unsigned char>(cust_name[0]));
}

// Places for new records: blank records that belong to no claim, appended already marked deleted
// (in one write, never visible) before the unit starts, which then fills and recalls them. Killed
// before the unit, a desktop leaves only such deleted blanks behind; the pack removes them.
std::vector<std::uint32_t> reserve(Table &t, std::size_t n) {
  std::vector<std::uint32_t> out(n);
  const std::uint32_t first = t.appendDeletedBlanks(std::uint32_t(n));
  for (std::size_t i = 0; i < n; ++i) out[i] = first + std::uint32_t(i);
  return out;
}

// What has been queued, so that after a failed commit the save can tell whether the unit was made.
struct LastChange {
  Table *table = nullptr;
  std::uint32_t recno = 0;
  char op = 0;
  std::string bytes;
  bool made() const {
    table->refresh();
    const Record now = table->read(recno);
    if (op == 'D') return now.deleted();
    if (op == 'R') return !now.deleted();
    return now.bytes().substr(1) == bytes.substr(1);
  }
};

} // namespace

std::optional<Plant> catalogPlant(const PlantCatalog &catalog, std::int64_t serial) {
  Cursor c(catalog.rsozone, "store_code");
  if (!c.seek(text::pad(catalog.rso, 2) + text::key8(serial))) return std::nullopt;
  const RecordView r = c.view();
  Plant p;
  p.serial = serial;
  p.ccode = r.str("ccode");
  p.store_code = r.str("store_code");
  p.cont_req = r.str("cont_req");
  p.cont_nreq = r.str("cont_nreq");
  p.grnd_req = r.str("grnd_req");
  p.grnd_nreq = r.str("grnd_nreq");
  p.name = shell::bcom_name(catalog.botnical, serial);
  p.common = shell::commonn(catalog.common, serial);
  return p;
}

WorkingTables buil_getplants(clients::ClientTables &stored, const PlantCatalog &catalog, std::int64_t client_id,
                             std::int64_t list_no) {
  WorkingTables w(client_id, list_no);
  std::unordered_map<std::int64_t, PlantId> loaded;
  std::unordered_set<std::int64_t> unlisted;

  forClaim(stored.ap_listn, client_id, list_no, [&](const RecordView &r) {
    const std::int64_t serial = r.integer("serial");
    if (auto it = loaded.find(plantKey(serial, "N")); it != loaded.end()) {
      w.storedPlant(it->second).duplicates.push_back(r.recno());
      return;
    }
    if (unlisted.count(serial)) return;
    std::optional<Plant> p = catalogPlant(catalog, serial);
    if (!p) {
      unlisted.insert(serial);
      return;
    }
    loaded[plantKey(serial, "N")] = w.loadPlant(std::move(*p), r.recno());
  });
  forClaim(stored.ap_lists, client_id, list_no, [&](const RecordView &r) {
    Plant p = decodeWrittenAgreement(r);
    const std::int64_t k = plantKey(p.serial, p.cust_name);
    if (auto it = loaded.find(k); it != loaded.end()) {
      w.storedPlant(it->second).duplicates.push_back(r.recno());
      return;
    }
    loaded[k] = w.loadPlant(std::move(p), r.recno());
  });
  const LineFields f(stored.ap_listm);
  forClaim(stored.ap_listm, client_id, list_no, [&](const RecordView &r) {
    auto it = loaded.find(plantKey(r.integer(f.serial), r.raw(f.cust_name)));
    if (it == loaded.end()) {
      w.keepStoredLineNo(r.integer(f.line_no));
      return;
    }
    w.loadLine(it->second, f.decode(r), r.recno());
  });
  w.setUnlistedPlants(unlisted.size());
  w.refreshAllFlags();
  w.firstCurrent();
  return w;
}

std::size_t buil_save(clients::ClientTables &stored, const std::string &folder, WorkingTables &w,
                      const SaveHooks &hooks) {
  if (w.saveUnfinished())
    throw tables::TableError("The last save could not be finished; it will be when the claim is next opened.;"
                             "Exit the worksheet without saving and open the claim again.");
  const LineFields f(stored.ap_listm);
  tables::UnitOfWork unit(folder);
  LastChange last;
  std::size_t changes = 0;
  auto remove = [&](Table &t, std::uint32_t recno) {
    unit.remove(t, recno);
    last = {&t, recno, 'D', {}};
    ++changes;
  };
  auto update = [&](Table &t, const Record &r) {
    unit.update(t, r);
    last = {&t, r.recno(), 'U', r.bytes()};
    ++changes;
  };
  auto insert = [&](Table &t, const Record &r) {
    update(t, r);
    unit.recall(t, r.recno());
    last = {&t, r.recno(), 'R', {}};
  };

  // New records first get their places, so that the unit itself only writes records in place.
  std::size_t newLines = 0, newCatalog = 0, newWritten = 0;
  w.forEachLine([&](LineId id, const Line &) { newLines += w.storedLine(id).recno == 0; });
  for (PlantId id = 0; id < w.plantSlots(); ++id)
    if (!w.plantRemoved(id) && w.storedPlant(id).recno == 0) ++(w.plant(id).writtenAgreement() ? newWritten : newCatalog);
  std::vector<std::uint32_t> lineSlots = reserve(stored.ap_listm, newLines);
  std::vector<std::uint32_t> catalogSlots = reserve(stored.ap_listn, newCatalog);
  std::vector<std::uint32_t> writtenSlots = reserve(stored.ap_lists, newWritten);

  std::vector<std::pair<LineId, std::uint32_t>> linesPlaced;
  for (LineId id = 0, next = 0; id < w.lineSlots(); ++id) {
    WorkingTables::Stored &s = w.storedLine(id);
    if (w.lineRemoved(id)) {
      if (s.recno) remove(stored.ap_listm, s.recno);
      continue;
    }
    if (s.recno && !s.dirty) continue;
    const std::uint32_t recno = s.recno ? s.recno : lineSlots[next++];
    Record r = stored.ap_listm.read(recno);
    const std::string before = r.bytes();
    f.encode(w.line(id), r);
    if (!s.recno) {
      insert(stored.ap_listm, r);
      linesPlaced.emplace_back(id, recno);
    } else if (r.bytes() != before) {
      update(stored.ap_listm, r);
    }
  }
  std::vector<std::pair<PlantId, std::uint32_t>> plantsPlaced;
  for (PlantId id = 0, nextCatalog = 0, nextWritten = 0; id < w.plantSlots(); ++id) {
    WorkingTables::Stored &s = w.storedPlant(id);
    const bool written = w.plant(id).writtenAgreement();
    Table &t = written ? stored.ap_lists : stored.ap_listn;
    if (w.plantRemoved(id)) {
      if (s.recno) remove(t, s.recno);
      for (std::uint32_t d : s.duplicates) remove(t, d);
      continue;
    }
    if (s.recno && !(s.dirty && written)) continue;
    const std::uint32_t recno = s.recno ? s.recno : written ? writtenSlots[nextWritten++] : catalogSlots[nextCatalog++];
    Record r = t.read(recno);
    const std::string before = r.bytes();
    encodePlant(w.plant(id), r, written);
    if (!s.recno) {
      insert(t, r);
      plantsPlaced.emplace_back(id, recno);
    } else if (r.bytes() != before) {
      update(t, r);
    }
  }

  if (hooks.beforeCommit) hooks.beforeCommit();
  if (hooks.afterStep) unit.onStep(hooks.afterStep);
  if (!unit.empty()) {
    try {
      unit.commit();
    } catch (const tables::TableError &) {
      // The journal may have been written before the change failed: finish it now if it can be, and
      // count the save as made only when its last change is in place.
      try {
        tables::UnitOfWork::recover(folder);
      } catch (const tables::TableError &) {
        w.setSaveUnfinished();
        throw;
      }
      if (!last.made()) throw;
    }
  }

  for (auto [id, recno] : linesPlaced) w.storedLine(id).recno = recno;
  for (auto [id, recno] : plantsPlaced) w.storedPlant(id).recno = recno;
  for (LineId id = 0; id < w.lineSlots(); ++id) {
    WorkingTables::Stored &s = w.storedLine(id);
    s.dirty = false;
    if (w.lineRemoved(id)) s.recno = 0;
  }
  for (PlantId id = 0; id < w.plantSlots(); ++id) {
    WorkingTables::Stored &s = w.storedPlant(id);
    s.dirty = false;
    if (w.plantRemoved(id)) s.recno = 0, s.duplicates.clear();
  }
  return changes;
}

} // namespace core::worksheet
