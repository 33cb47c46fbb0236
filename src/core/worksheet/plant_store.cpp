/*
 * Moves a claim's plants and lines between the stored tables and WorkingTables. The load keeps the
 * record number of what it takes in beside the working row, and the save reads that number with
 * the dirty and removed marks to choose between adding, rewriting, deleting and skipping. After a
 * successful save the numbers and marks are brought up to date, so the next save starts from the
 * new state.
 */
#include "core/worksheet/plant_store.h"

#include "core/shell/lookups.h"
#include "core/store/client_data.h"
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

// Every record of the claim, in stored order. One pass over the table in memory after one look for
// what others wrote: stepping a cursor through a large claim would ask the file at every record.
template <class F> void forClaim(Table &t, std::int64_t client_id, std::int64_t list_no, F &&f) {
  t.refresh();
  const store::ClaimFields claim(t);
  t.scan([&](const RecordView &r) {
    if (claim.of(r, client_id, list_no)) f(r);
    return true;
  });
}

// Serial and first letter of the customer name in one number: serial 12 with "N" (78) gives 12 *
// 256 + 78 = 3150. The unsigned cast keeps the letter within 0 to 255, so it can't run into the
// next serial; an empty name counts as a blank.
std::int64_t plantKey(std::int64_t serial, std::string_view cust_name) {
  return serial * 256 + (cust_name.empty() ? ' ' : static_cast<unsigned char>(cust_name[0]));
}

} // namespace

std::optional<Plant> catalogPlant(const PlantCatalog &catalog, std::int64_t serial) {
  Cursor c(catalog.rsozone, "store_code");
  // The key has to be built as the `store_code` order is: office padded to two characters, then
  // the serial.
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

WorkingTables buil_getplants(store::ClientTables &stored, const PlantCatalog &catalog, std::int64_t client_id,
                             std::int64_t list_no) {
  // Loaded only once a dead desktop's half-made change is settled: a save built on the half would
  // keep the records it never saw.
  const std::string &path = stored.ap_listm.path();
  store::settleBeforeWrite(path.substr(0, path.rfind('/') + 1));
  WorkingTables w(client_id, list_no);
  // Shared by both plant passes and the line pass; catalog plants are entered under the letter
  // "N".
  std::unordered_map<std::int64_t, PlantId> loaded;
  std::unordered_set<std::int64_t> unlisted;

  // Room for the whole claim first: a large claim's lines are not moved again and again as they come.
  std::size_t plants = 0, lineCount = 0;
  forClaim(stored.ap_listn, client_id, list_no, [&](const RecordView &) { ++plants; });
  forClaim(stored.ap_listm, client_id, list_no, [&](const RecordView &) { ++lineCount; });
  w.reserve(plants, lineCount);
  loaded.reserve(plants);

  const store::PlantCodec catalogCodec(stored.ap_listn), agreedCodec(stored.ap_lists);
  forClaim(stored.ap_listn, client_id, list_no, [&](const RecordView &r) {
    const std::int64_t serial = catalogCodec.decode(r).serial;
    if (auto it = loaded.find(plantKey(serial, "N")); it != loaded.end()) {
      // A repeated record makes no second plant, but its number is kept so that deleting the plant
      // deletes the copies too.
      w.storedPlant(it->second).duplicates.push_back(r.recno());
      return;
    }
    // Spares a second catalog search for the same serial and counts it once, however many records
    // carry it.
    if (unlisted.count(serial)) return;
    std::optional<Plant> p = catalogPlant(catalog, serial);
    if (!p) {
      unlisted.insert(serial);
      return;
    }
    loaded[plantKey(serial, "N")] = w.loadPlant(std::move(*p), r.recno());
  });
  forClaim(stored.ap_lists, client_id, list_no, [&](const RecordView &r) {
    Plant p;
    // Assigns just the stored part of the plant; the other members keep their defaults.
    static_cast<store::PlantRecord &>(p) = agreedCodec.decode(r);
    const std::int64_t k = plantKey(p.serial, p.cust_name);
    if (auto it = loaded.find(k); it != loaded.end()) {
      w.storedPlant(it->second).duplicates.push_back(r.recno());
      return;
    }
    loaded[k] = w.loadPlant(std::move(p), r.recno());
  });
  const store::LineCodec lines(stored.ap_listm);
  forClaim(stored.ap_listm, client_id, list_no, [&](const RecordView &r) {
    // Lines find their plant through the map, so both plant passes must be finished by now.
    auto it = loaded.find(plantKey(r.integer(lines.serialField()), r.raw(lines.custNameField())));
    if (it == loaded.end()) {
      // The line stays in the stored table, so its number is still reported to the working tables.
      w.keepStoredLineNo(r.integer(lines.lineNoField()));
      return;
    }
    w.loadLine(it->second, Line{lines.decode(r)}, r.recno());
  });
  w.setUnlistedPlants(unlisted.size());
  // Comes after the last line is loaded, because flags computed earlier would miss lines.
  w.refreshAllFlags();
  w.firstCurrent();
  return w;
}

std::size_t buil_save(store::ClientTables &stored, const std::string &folder, WorkingTables &w,
                      const store::StopHook &stop) {
  if (w.saveUnfinished())
    throw tables::TableError("The last save could not be finished; it will be when the claim is next opened.;"
                             "Exit the worksheet without saving and open the claim again.");
  // What changed since the load or the last save, in the order of the working tables.
  store::InventoryChanges changes;
  std::vector<LineId> lineOf;
  std::vector<PlantId> catalogOf, agreedOf;
  for (LineId id = 0; id < w.lineSlots(); ++id) {
    const WorkingTables::Stored &s = w.storedLine(id);
    // A removed line matters only if it was stored, a live one only if it is new or changed. A
    // line added and deleted between two saves has record number 0 and is skipped.
    if (w.lineRemoved(id) ? !s.recno : s.recno && !s.dirty) continue;
    // A null pointer asks for a deletion, record number 0 for a new record. The pointers lead into
    // the working tables, which must not change until saveInventory returns.
    changes.lines.push_back({s.recno, w.lineRemoved(id) ? nullptr : &w.line(id)});
    lineOf.push_back(id);
  }
  for (PlantId id = 0; id < w.plantSlots(); ++id) {
    const WorkingTables::Stored &s = w.storedPlant(id);
    const bool agreed = w.plant(id).writtenAgreement();
    auto &list = agreed ? changes.agreedPlants : changes.catalogPlants;
    auto &of = agreed ? agreedOf : catalogOf;
    if (w.plantRemoved(id)) {
      // The id list grows in step with the change list, as the results are matched by position; a
      // plant with duplicates appears in it several times.
      if (s.recno) list.push_back({s.recno, nullptr}), of.push_back(id);
      for (std::uint32_t recno : s.duplicates) list.push_back({recno, nullptr}), of.push_back(id);
    } else if (!s.recno || (s.dirty && agreed)) {
      list.push_back({s.recno, &w.plant(id)});
      of.push_back(id);
    }
  }

  store::InventorySaved saved;
  try {
    // Any exception leaves here before record numbers and dirty marks are touched, so the changes
    // still count as unsaved.
    saved = store::ClaimStore(stored, folder, stop).saveInventory(changes);
  } catch (const store::UnfinishedSave &) {
    w.setSaveUnfinished();
    throw;
  }

  // Results stand in the order of the changes sent; a zero leaves the number as it was.
  for (std::size_t i = 0; i < saved.lines.size(); ++i)
    if (saved.lines[i]) w.storedLine(lineOf[i]).recno = saved.lines[i];
  for (std::size_t i = 0; i < saved.catalogPlants.size(); ++i)
    if (saved.catalogPlants[i]) w.storedPlant(catalogOf[i]).recno = saved.catalogPlants[i];
  for (std::size_t i = 0; i < saved.agreedPlants.size(); ++i)
    if (saved.agreedPlants[i]) w.storedPlant(agreedOf[i]).recno = saved.agreedPlants[i];
  for (LineId id = 0; id < w.lineSlots(); ++id) {
    WorkingTables::Stored &s = w.storedLine(id);
    s.dirty = false;
    // With the number gone, the next save passes over this removed line instead of deleting its
    // record again.
    if (w.lineRemoved(id)) s.recno = 0;
  }
  for (PlantId id = 0; id < w.plantSlots(); ++id) {
    WorkingTables::Stored &s = w.storedPlant(id);
    s.dirty = false;
    if (w.plantRemoved(id)) s.recno = 0, s.duplicates.clear();
  }
  return saved.changes;
}

} // namespace core::worksheet
