/*
 * Adds records to several tables so that they come into view together. Places are reserved first
 * as deleted records; a single unit of work then fills them and recalls them. The header locks
 * must be held by the caller before the first place is reserved, as the adding code takes none
 * itself. A separate pass hides visible records that still carry client id 0.
 */
#include "core/clients/whole_write.h"

#include "tables/journal.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace core::clients {

HeaderLocks::HeaderLocks(std::vector<tables::Table *> tables) {
  for (tables::Table *t : tables) {
    bool held = t->headerLocked();
    // At most 300 tries, 10 ms apart, for each table.
    for (int attempt = 0; attempt < 300 && !held; ++attempt) {
      held = t->tryLockHeader();
      if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Stops with `ok_` still false; the locks taken so far stay in `held_` until the destructor,
    // so the caller must check `ok()` before writing.
    if (!held) return;
    held_.push_back(t);
  }
  ok_ = true;
}

HeaderLocks::~HeaderLocks() {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) (*it)->unlockHeader();
}

std::int64_t highestStored(tables::Table &t, std::string_view field,
                           const std::function<bool(const tables::RecordView &)> &keep) {
  const int f = t.fieldIndex(field);
  // An empty table, or one where `keep` takes nothing, gives 0.
  std::int64_t highest = 0;
  for (std::uint32_t recno = 1; recno <= t.physicalCount(); ++recno) {
    const tables::RecordView r = t.view(recno);
    if (keep(r)) highest = std::max(highest, r.integer(f));
  }
  return highest;
}

void addWhole(const std::string &folder, const std::vector<NewRecord> &records, const WholeWriteHook &hook) {
  std::vector<std::uint32_t> recnos;
  recnos.reserve(records.size());
  if (hook) {
    for (const NewRecord &n : records) {
      // Appended already deleted: no reader ever sees the blank.
      const std::uint32_t recno = n.table->appendDeleted(n.table->blank());
      hook("placeholder", recnos.size());
      recnos.push_back(recno);
      hook("reserved", recnos.size());
    }
  } else {
    // Each table's places in one append of deleted blanks, handed out in the order of the records.
    std::vector<std::pair<tables::Table *, std::uint32_t>> next; // table, its next place
    for (const NewRecord &n : records)
      if (std::none_of(next.begin(), next.end(), [&](const auto &e) { return e.first == n.table; }))
        next.emplace_back(n.table, 0);
    for (auto &[table, place] : next) {
      const auto n = std::uint32_t(std::count_if(records.begin(), records.end(), [&](const NewRecord &r) { return r.table == table; }));
      place = table->appendDeletedBlanks(n);
    }
    // Each record takes its table's next place, which then moves up by one: with first places 8
    // and 21, records for tables A, B, B get 8, 21, 22.
    for (const NewRecord &n : records)
      recnos.push_back(std::find_if(next.begin(), next.end(), [&](const auto &e) { return e.first == n.table; })->second++);
  }
  tables::UnitOfWork unit(folder);
  for (std::size_t i = 0; i < records.size(); ++i) {
    tables::Table &t = *records[i].table;
    tables::Record r = t.read(recnos[i]);
    // Memo fields are left out of the raw copy and set from their texts below.
    for (std::size_t f = 0; f < t.fields().size(); ++f)
      if (t.fields()[f].type != 'M') r.set(int(f), records[i].record.raw(int(f)));
    for (const auto &[field, text] : records[i].memos) r.setMemo(field, text);
    unit.update(t, r);
  }
  // The recalls come after all the updates, so no record is brought back before its contents are
  // in the unit.
  for (std::size_t i = records.size(); i-- > 0;) unit.recall(*records[i].table, recnos[i]);
  if (hook) unit.onStep([&](std::size_t made) { hook("step", made); });
  unit.commit();
}

std::size_t hidePlaceholders(ClientTables &t) {
  std::size_t hidden = 0;
  for (tables::Table *table : {&t.client, &t.ap_listc, &t.ap_listm, &t.ap_lists, &t.ap_listn}) {
    table->refresh();
    const int f = table->fieldIndex("client_id");
    // Record numbers are gathered first and removed after the scan, so the table does not change
    // while it is being read.
    std::vector<std::uint32_t> found;
    table->scan([&](const tables::RecordView &r) {
      if (r.integer(f) == 0) found.push_back(r.recno());
      return true;
    });
    for (std::uint32_t recno : found) table->remove(recno);
    hidden += found.size();
  }
  return hidden;
}

} // namespace core::clients
