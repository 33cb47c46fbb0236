#include "core/store/claim_store.h"

#include "tables/journal.h"
#include "tables/text.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace core::store {

namespace text = tables::text;
using tables::Record;
using tables::RecordView;
using tables::Table;

namespace {

const char *const kBusy = "Another user is adding a record;;Please try again.";
const char *const kClientFull = "The client table is full:;no client number above 99999999 can be given.";
const char *const kClaimsFull = "This client has 9999 claims;;no further claim can be added.";
const char *const kOwnerGone = "This client was deleted at another desktop.;The claim was not added.";

std::string folderOf(const Table &t) { return t.path().substr(0, t.path().rfind('/') + 1); }

// The header locks of the tables a write adds records to, taken in the order given (so two desktops
// never wait on each other) and given back together. A header lock is held only for the moment of
// numbering and adding, so a refusal means another desktop is in that moment: each lock is waited
// for, up to the one budget below, before the write gives up with kBusy.
class HeaderLocks {
public:
  static constexpr auto kBudget = std::chrono::seconds(3);

  explicit HeaderLocks(std::initializer_list<Table *> tables) {
    for (Table *t : tables) {
      if (!t) continue;
      if (!take(*t)) return;
      held_.push_back(t);
    }
    ok_ = true;
    // Under the locks, before anything is numbered or read to be changed: what a desktop killed in
    // the middle of a change left half made is finished or undone first, so that no write lands
    // beside it and no number is given that it gives too.
    if (!held_.empty()) settleBeforeWrite(folderOf(*held_.front()));
  }
  ~HeaderLocks() {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) (*it)->unlockHeader();
  }
  HeaderLocks(const HeaderLocks &) = delete;
  HeaderLocks &operator=(const HeaderLocks &) = delete;
  bool ok() const { return ok_; }

private:
  static bool take(Table &t) {
    constexpr auto pause = std::chrono::milliseconds(10);
    for (auto waited = std::chrono::milliseconds(0);; waited += pause) {
      if (t.tryLockHeader()) return true;
      if (waited >= kBudget) return false;
      std::this_thread::sleep_for(pause);
    }
  }
  std::vector<Table *> held_;
  bool ok_ = false;
};

// The highest value of `field` over every record still stored, deleted ones included, of those
// `keep` takes; read after taking in what other desktops wrote.
template <class Keep> std::int64_t highestStored(Table &t, int field, Keep &&keep) {
  t.refresh();
  std::int64_t highest = 0;
  for (std::uint32_t recno = 1; recno <= t.physicalCount(); ++recno) {
    const RecordView r = t.view(recno);
    if (keep(r)) highest = std::max(highest, r.integer(field));
  }
  return highest;
}

std::int64_t highestClientId(Table &client) {
  return highestStored(client, ClientCodec(client).idField(), [](const RecordView &) { return true; });
}

std::int64_t highestListNo(Table &ap_listc, std::int64_t clientId) {
  const ClaimFields f(ap_listc);
  return highestStored(ap_listc, f.list_no, [&](const RecordView &r) { return r.integer(f.client_id) == clientId; });
}

bool clientExists(Table &client, std::int64_t clientId) {
  tables::Cursor c(client, "client_id");
  return c.seek(text::key8(clientId));
}

// Places for new records, set aside before the unit that fills them: in one append of deleted
// blanks, or one at a time where a test stops between them.
std::vector<std::uint32_t> reserve(Table &t, std::size_t n, const std::function<void(StopPoint, std::size_t)> &stop,
                                   std::size_t &count, bool stepwise) {
  std::vector<std::uint32_t> out;
  out.reserve(n);
  if (!stepwise) {
    const std::uint32_t first = t.appendDeletedBlanks(std::uint32_t(n));
    for (std::size_t i = 0; i < n; ++i) out.push_back(first + std::uint32_t(i));
    count += n;
    return out;
  }
  const Record blank = t.blank();
  for (std::size_t i = 0; i < n; ++i) {
    stop(StopPoint::placeholder, count);
    out.push_back(t.appendDeleted(blank));
    stop(StopPoint::reserved, ++count);
  }
  return out;
}

// Places set aside for a write, given back when the write fails before using them (as on a full
// disk), so that no hidden record stays behind until the next pack.
class Places {
public:
  void add(Table &t, const std::vector<std::uint32_t> &recnos) {
    if (!recnos.empty()) taken_.emplace_back(&t, recnos.front());
  }
  void add(Table &t, std::uint32_t recno) {
    for (auto &[table, first] : taken_)
      if (table == &t) return void(first = std::min(first, recno));
    taken_.emplace_back(&t, recno);
  }
  void used() { taken_.clear(); }
  ~Places() {
    for (auto &[t, first] : taken_) {
      try {
        t->giveBack(first);
      } catch (const tables::TableError &) { // they stay hidden; the pack removes them
      }
    }
  }

private:
  std::vector<std::pair<Table *, std::uint32_t>> taken_;
};

// What has been queued last, so that after a failed commit the save can tell whether the unit was made.
struct LastChange {
  enum class Op { update, remove, recall };
  Table *table = nullptr;
  std::uint32_t recno = 0;
  Op op = Op::update;
  std::string bytes; // what an update writes
  bool made() const {
    if (!table) return true;
    table->refresh();
    const Record now = table->read(recno);
    switch (op) {
    case Op::remove: return now.deleted();
    case Op::recall: return !now.deleted();
    case Op::update: break;
    }
    return now.bytes().substr(1) == bytes.substr(1);
  }
};

// The queue of one unit, remembering its last change and counting what it writes.
class Unit {
public:
  explicit Unit(const std::string &folder) : unit_(folder) {}
  void remove(Table &t, std::uint32_t recno) {
    unit_.remove(t, recno);
    last_ = {&t, recno, LastChange::Op::remove, {}};
    ++changes_;
  }
  void update(Table &t, const Record &r) {
    unit_.update(t, r);
    last_ = {&t, r.recno(), LastChange::Op::update, r.bytes()};
    ++changes_;
  }
  void recall(Table &t, std::uint32_t recno) {
    unit_.recall(t, recno);
    last_ = {&t, recno, LastChange::Op::recall, {}};
  }
  // Writes `into` at its place with what `encode` makes of it: an update when it is an existing
  // record and it changed, an insertion (filled and recalled) when `fresh`.
  template <class Encode> void put(Table &t, Record into, bool fresh, Encode &&encode) {
    const std::string before = into.bytes();
    encode(into);
    if (fresh) {
      update(t, into);
      recall(t, into.recno());
    } else if (into.bytes() != before) {
      update(t, into);
    }
  }
  std::size_t changes() const { return changes_; }
  bool empty() const { return unit_.empty(); }
  tables::UnitOfWork &unit() { return unit_; }
  const LastChange &last() const { return last_; }

private:
  tables::UnitOfWork unit_;
  LastChange last_;
  std::size_t changes_ = 0;
};

} // namespace

ClaimStore::ClaimStore(ClientTables tables, std::string folder, StopHook stop)
    : t_(tables), folder_(std::move(folder)), stop_(std::move(stop)) {}

std::int64_t ClaimStore::nextListNo(std::int64_t clientId) { return highestListNo(t_.ap_listc, clientId) + 1; }

Added ClaimStore::addClient(ClientRecord client) {
  HeaderLocks lock({&t_.client});
  if (!lock.ok()) return {.refusal = kBusy};
  const std::int64_t id = highestClientId(t_.client) + 1;
  if (id > kMaxClientId) return {.refusal = kClientFull};
  client.client_id = id;
  Record r = t_.client.blank();
  ClientCodec(t_.client).encode(client, r);
  return {.clientId = id, .recno = t_.client.append(r), .refusal = {}};
}

Added ClaimStore::addHeader(HeaderRecord header) {
  HeaderLocks lock({&t_.ap_listc});
  if (!lock.ok()) return {.refusal = kBusy};
  if (!clientExists(t_.client, header.client_id)) return {.refusal = kOwnerGone, .ownerGone = true};
  header.list_no = nextListNo(header.client_id);
  if (header.list_no > kMaxListNo) return {.refusal = kClaimsFull};
  Record r = t_.ap_listc.blank();
  HeaderCodec(t_.ap_listc).encode(header, r);
  return {.clientId = header.client_id, .listNo = header.list_no, .recno = t_.ap_listc.append(r), .refusal = {}};
}

template <class Fill>
Saved ClaimStore::saveEdited(Table &t, RecordHold &hold, LoadedRecord &loaded, Fill &&fill) {
  if (!hold.take(loaded.recno)) return Saved::inUse;
  switch (loaded.since(t)) {
  case LoadedRecord::Since::gone: return Saved::gone;
  case LoadedRecord::Since::changed: return Saved::changed;
  case LoadedRecord::Since::same: break;
  }
  Record r = t.read(loaded.recno);
  fill(r);
  t.update(r);
  hold.release();
  loaded = LoadedRecord::of(t, loaded.recno);
  return Saved::saved;
}

Saved ClaimStore::saveClient(RecordHold &hold, LoadedRecord &loaded, const ClientRecord &client) {
  const ClientCodec codec(t_.client);
  return saveEdited(t_.client, hold, loaded, [&](Record &r) {
    ClientRecord c = client;
    c.client_id = r.integer(codec.idField());
    c.stored = r.bytes(); // what the user left as it was keeps its stored form
    codec.encode(c, r);
  });
}

Saved ClaimStore::saveHeader(RecordHold &hold, LoadedRecord &loaded, const HeaderRecord &header) {
  const HeaderCodec codec(t_.ap_listc);
  return saveEdited(t_.ap_listc, hold, loaded, [&](Record &r) {
    const HeaderRecord stored = codec.decode(r, false);
    HeaderRecord h = header;
    h.client_id = stored.client_id, h.list_no = stored.list_no;
    h.stored = r.bytes(); // what the user left as it was keeps its stored form
    codec.encode(h, r);
  });
}

Saved ClaimStore::savePolicy(std::int64_t clientId, std::string_view policy) {
  tables::Cursor c(t_.client, "client_id");
  if (!c.seek(text::key8(clientId))) return Saved::gone;
  RecordLock lock(t_.client, c.recno());
  if (!lock.held()) return Saved::inUse;
  t_.client.refresh();
  Record r = t_.client.read(c.recno());
  if (r.deleted()) return Saved::gone;
  const ClientCodec codec(t_.client);
  ClientRecord client = codec.copyOf(r);
  client.policy = policy;
  codec.encode(client, r);
  t_.client.update(r);
  return Saved::saved;
}

ClientDeleted ClaimStore::deleteClient(std::uint32_t recno) {
  Table &client = t_.client;
  RecordLock held(client, recno);
  if (!held.held()) return ClientDeleted::inUse;
  client.refresh();
  if (recno > client.physicalCount() || client.view(recno).deleted()) return ClientDeleted::missing;
  HeaderLocks lock({&t_.ap_listc});
  if (!lock.ok()) return ClientDeleted::inUse;
  tables::Cursor claims(t_.ap_listc, "key");
  if (claims.seek(text::key8(client.view(recno).integer(ClientCodec(client).idField())))) return ClientDeleted::hasClaims;
  client.remove(recno);
  return ClientDeleted::deleted;
}

Added ClaimStore::addClaim(NewClaim claim) {
  const bool newClient = claim.client.has_value();
  HeaderLocks locks({newClient ? &t_.client : nullptr, &t_.ap_listc, &t_.ap_listm, &t_.ap_lists, &t_.ap_listn});
  if (!locks.ok()) return {.refusal = kBusy};
  for (Table *x : {&t_.client, &t_.ap_listc, &t_.ap_listm, &t_.ap_lists, &t_.ap_listn}) x->refresh();
  hidePlaceholders();

  Added added;
  if (newClient) {
    added.clientId = highestClientId(t_.client) + 1;
    if (added.clientId > kMaxClientId) return {.refusal = kClientFull};
    claim.client->client_id = added.clientId;
  } else {
    added.clientId = claim.header.client_id;
    if (!clientExists(t_.client, added.clientId)) return {.refusal = kOwnerGone, .ownerGone = true};
  }
  added.listNo = nextListNo(added.clientId);
  if (added.listNo > kMaxListNo) return {.refusal = kClaimsFull};

  // Every record in the order owners first; each with the table it goes to and how it is written.
  struct Pending {
    Table *table;
    std::function<void(Record &)> encode;
  };
  std::vector<Pending> pending;
  const ClientCodec clientCodec(t_.client);
  const HeaderCodec headerCodec(t_.ap_listc);
  const PlantCodec catalogCodec(t_.ap_listn), agreedCodec(t_.ap_lists);
  const LineCodec lineCodec(t_.ap_listm);
  if (newClient) pending.push_back({&t_.client, [&](Record &r) { clientCodec.encode(*claim.client, r); }});
  claim.header.client_id = added.clientId, claim.header.list_no = added.listNo;
  pending.push_back({&t_.ap_listc, [&](Record &r) { headerCodec.encode(claim.header, r); }});
  auto numbered = [&](auto &records, Table &t, const auto &codec) {
    for (auto &rec : records) {
      rec.client_id = added.clientId, rec.list_no = added.listNo;
      pending.push_back({&t, [&codec, &rec](Record &r) { codec.encode(rec, r); }});
    }
  };
  numbered(claim.catalogPlants, t_.ap_listn, catalogCodec);
  numbered(claim.agreedPlants, t_.ap_lists, agreedCodec);
  numbered(claim.lines, t_.ap_listm, lineCodec);
  // The streamed lines, made as they are stored, come after the pending records: all in ap_listm.
  const std::size_t streamed = claim.eachLine ? claim.lineCount : 0;
  const std::size_t total = pending.size() + streamed;
  auto tableAt = [&](std::size_t i) { return i < pending.size() ? pending[i].table : &t_.ap_listm; };

  std::vector<std::uint32_t> recnos;
  std::size_t reserved = 0;
  auto stop = [this](StopPoint p, std::size_t n) { this->stop(p, n); };
  Places places;
  if (stop_) {
    for (std::size_t i = 0; i < total; ++i) recnos.push_back(reserve(*tableAt(i), 1, stop, reserved, true).front());
  } else {
    // Each table's places together, handed out in the order of the records.
    std::vector<std::pair<Table *, std::vector<std::uint32_t>>> slots;
    std::vector<std::pair<Table *, std::size_t>> counts;
    for (std::size_t i = 0; i < total; ++i) {
      Table *const table = tableAt(i);
      auto it = std::find_if(counts.begin(), counts.end(), [&](const auto &e) { return e.first == table; });
      if (it == counts.end()) it = counts.insert(counts.end(), {table, 0});
      ++it->second;
    }
    for (auto &[table, n] : counts) slots.emplace_back(table, reserve(*table, n, stop, reserved, false));
    std::vector<std::size_t> next(slots.size(), 0);
    recnos.reserve(total);
    for (std::size_t i = 0; i < total; ++i) {
      Table *const table = tableAt(i);
      const auto k = std::size_t(std::find_if(slots.begin(), slots.end(), [&](const auto &e) { return e.first == table; }) - slots.begin());
      recnos.push_back(slots[k].second[next[k]++]);
    }
  }
  for (std::size_t i = 0; i < total; ++i) places.add(*tableAt(i), recnos[i]);
  tables::UnitOfWork unit(folder_);
  std::size_t i = 0;
  auto store = [&](Table &t, auto &&encode) {
    if (progress_ && i % 4096 == 0) progress_(i / 2, total);
    Record r = t.read(recnos[i]);
    encode(r);
    unit.update(t, r);
    ++i;
  };
  while (i < pending.size()) store(*pending[i].table, pending[i].encode);
  if (streamed)
    claim.eachLine([&](LineRecord &rec) {
      if (i == total) throw tables::TableError("The claim has more lines than it counted");
      rec.client_id = added.clientId, rec.list_no = added.listNo;
      store(t_.ap_listm, [&](Record &r) { lineCodec.encode(rec, r); });
    });
  if (i != total) throw tables::TableError("The claim has fewer lines than it counted");
  for (std::size_t i = total; i-- > 0;) unit.recall(*tableAt(i), recnos[i]);
  // Journalled now: the claim's records need not stay in memory through the commit as well.
  std::vector<Pending>().swap(pending);
  claim = NewClaim{};
  if (progress_)
    unit.onProgress([&](std::uint64_t done, std::uint64_t of) {
      progress_(total / 2 + std::size_t(double(total - total / 2) * double(done) / double(std::max<std::uint64_t>(of, 1))), total);
    });
  stop(StopPoint::beforeCommit, 0);
  if (stop_) unit.onStep([&](std::size_t made) { stop(StopPoint::step, made); });
  try {
    unit.commit();
  } catch (const tables::TableError &) {
    // A journal left in place still names the places: they stay for it. Finished or undone now,
    // what it left blank is given back.
    try {
      tables::UnitOfWork::recover(folder_);
    } catch (const tables::TableError &) {
      places.used();
    }
    throw;
  }
  places.used();
  return added;
}

InventorySaved ClaimStore::saveInventory(const InventoryChanges &changes) {
  settleBeforeWrite(folder_); // a dead desktop's half-made change first
  const LineCodec lineCodec(t_.ap_listm);
  const PlantCodec catalogCodec(t_.ap_listn), agreedCodec(t_.ap_lists);
  auto stop = [this](StopPoint p, std::size_t n) { this->stop(p, n); };

  // New records first get their places, so that the unit itself only writes records in place.
  std::size_t newLines = 0, newCatalog = 0, newAgreed = 0, reserved = 0;
  for (const auto &c : changes.lines) newLines += c.recno == 0 && c.record;
  for (const auto &c : changes.catalogPlants) newCatalog += c.recno == 0 && c.record;
  for (const auto &c : changes.agreedPlants) newAgreed += c.recno == 0 && c.record;
  Places places;
  const std::vector<std::uint32_t> lineSlots = reserve(t_.ap_listm, newLines, stop, reserved, bool(stop_));
  places.add(t_.ap_listm, lineSlots);
  const std::vector<std::uint32_t> catalogSlots = reserve(t_.ap_listn, newCatalog, stop, reserved, bool(stop_));
  places.add(t_.ap_listn, catalogSlots);
  const std::vector<std::uint32_t> agreedSlots = reserve(t_.ap_lists, newAgreed, stop, reserved, bool(stop_));
  places.add(t_.ap_lists, agreedSlots);

  InventorySaved saved;
  Unit unit(folder_);
  std::size_t nextLine = 0;
  for (const auto &c : changes.lines) {
    saved.lines.push_back(0);
    if (!c.record) {
      if (c.recno) unit.remove(t_.ap_listm, c.recno);
      continue;
    }
    const std::uint32_t recno = c.recno ? c.recno : (saved.lines.back() = lineSlots[nextLine++]);
    unit.put(t_.ap_listm, t_.ap_listm.read(recno), c.recno == 0, [&](Record &r) { lineCodec.encode(*c.record, r); });
  }
  auto plants = [&](Table &t, const PlantCodec &codec, const auto &list, const std::vector<std::uint32_t> &slots,
                    std::vector<std::uint32_t> &placed) {
    std::size_t next = 0;
    for (const auto &c : list) {
      placed.push_back(0);
      if (!c.record) {
        if (c.recno) unit.remove(t, c.recno);
        continue;
      }
      const std::uint32_t recno = c.recno ? c.recno : (placed.back() = slots[next++]);
      unit.put(t, t.read(recno), c.recno == 0, [&](Record &r) { codec.encode(*c.record, r); });
    }
  };
  plants(t_.ap_listn, catalogCodec, changes.catalogPlants, catalogSlots, saved.catalogPlants);
  plants(t_.ap_lists, agreedCodec, changes.agreedPlants, agreedSlots, saved.agreedPlants);
  stop(StopPoint::beforeCommit, 0);
  if (stop_) unit.unit().onStep([&](std::size_t made) { stop(StopPoint::step, made); });
  if (!unit.empty()) {
    try {
      unit.unit().commit();
    } catch (const tables::TableError &e) {
      // The journal may have been written before the change failed: finish it now if it can be, and
      // count the save as made only when its last change is in place.
      try {
        tables::UnitOfWork::recover(folder_);
      } catch (const tables::TableError &) {
        places.used(); // the journal left in place still names them
        throw UnfinishedSave(e.what());
      }
      if (!unit.last().made()) throw;
    }
  }
  places.used();
  saved.changes = unit.changes();
  return saved;
}

ClaimDeleted ClaimStore::deleteClaim(std::int64_t clientId, std::int64_t listNo) {
  const std::string key = text::key8(clientId) + text::key4(listNo);
  tables::Cursor header(t_.ap_listc, "key");
  if (!header.seek(key)) return ClaimDeleted::missing;
  const std::uint32_t headerRecno = header.recno();
  RecordLock lock(t_.ap_listc, headerRecno);
  if (!lock.held()) return ClaimDeleted::inUse;
  // A dead desktop's half-made change is settled before the claim's records are gathered: a record
  // it made visible afterwards would outlive the claim.
  settleBeforeWrite(folder_);
  t_.ap_listc.refresh();
  if (t_.ap_listc.view(headerRecno).deleted()) return ClaimDeleted::missing;

  tables::UnitOfWork unit(folder_);
  auto queue = [&](Table &table) {
    std::size_t n = 0;
    tables::Cursor c(table, "key");
    for (bool more = c.seek(key); more && c.key().compare(0, key.size(), key) == 0; more = c.next(), ++n)
      unit.remove(table, c.recno());
    return n;
  };
  const std::size_t lines = queue(t_.ap_listm);
  unit.remove(t_.ap_listc, headerRecno);
  queue(t_.ap_lists);
  queue(t_.ap_listn);
  if (stop_)
    unit.onStep([&](std::size_t made) {
      stop(StopPoint::step, made);
      if (made == lines) stop(StopPoint::beforeHeader, made);
    });
  if (lines == 0) stop(StopPoint::beforeHeader, 0);
  unit.commit();
  return ClaimDeleted::deleted;
}

std::size_t ClaimStore::hidePlaceholders() {
  std::size_t hidden = 0;
  for (Table *table : {&t_.client, &t_.ap_listc, &t_.ap_listm, &t_.ap_lists, &t_.ap_listn}) {
    table->refresh();
    const ClaimFields f(*table);
    std::vector<std::uint32_t> found;
    table->scan([&](const RecordView &r) {
      if (r.integer(f.client_id) == 0) found.push_back(r.recno());
      return true;
    });
    for (std::uint32_t recno : found) table->remove(recno);
    hidden += found.size();
  }
  return hidden;
}

} // namespace core::store
