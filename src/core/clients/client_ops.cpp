#include "core/clients/client_ops.h"

#include "core/clients/record_lock.h"
#include "tables/journal.h"
#include "tables/text.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace core::clients {
namespace text = tables::text;
using tables::Cursor;
using tables::Table;

namespace {

// The header lock is held only for the moment of reading the highest number and appending, so a
// refusal means another desktop is in that moment: it is tried again briefly before giving up.
class AllocationLock {
public:
  explicit AllocationLock(Table &t) : t_(t) {
    for (int attempt = 0; attempt < 200 && !t_.tryLockHeader(); ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    held_ = t_.headerLocked();
    // Numbered only once a dead desktop's half-made change is settled: it may add the same number.
    if (held_) tables::UnitOfWork::settle(t_.path().substr(0, t_.path().rfind('/') + 1));
  }
  ~AllocationLock() {
    if (held_) t_.unlockHeader();
  }
  bool held() const { return held_; }

private:
  Table &t_;
  bool held_ = false;
};

const char *const kBusy = "Another user is adding a record;;Please try again.";

// The highest value of `field` over every record still stored, deleted ones included, among those
// that `belongs` admits. Read after taking in what other desktops wrote.
template <class F> std::int64_t highestStored(Table &t, std::string_view field, F &&belongs) {
  t.refresh();
  const int f = t.fieldIndex(field);
  std::int64_t highest = 0;
  for (std::uint32_t recno = 1; recno <= t.physicalCount(); ++recno) {
    const tables::RecordView r = t.view(recno);
    if (belongs(r)) highest = std::max(highest, r.integer(f));
  }
  return highest;
}

std::int64_t nextListNo(Table &ap_listc, std::int64_t clientId) {
  const int fClient = ap_listc.fieldIndex("client_id");
  return highestStored(ap_listc, "list_no", [&](const tables::RecordView &r) { return r.integer(fClient) == clientId; }) + 1;
}

bool clientExists(Table &client, std::int64_t clientId) {
  Cursor c(client, "client_id");
  return c.seek(text::key8(clientId));
}

} // namespace

std::string claimKey(std::int64_t clientId, std::int64_t listNo) { return text::key8(clientId) + text::key4(listNo); }

Allocation clis_c_incrm(Table &client, tables::Record record) {
  AllocationLock lock(client);
  if (!lock.held()) return {0, 0, kBusy};
  const std::int64_t id = highestStored(client, "client_id", [](const tables::RecordView &) { return true; }) + 1;
  if (id > kMaxClientId) return {0, 0, "The client table is full:;no client number above 99999999 can be given."};
  record.setNum("client_id", id);
  return {id, client.append(record), {}};
}

Allocation clis_i_incr(Table &ap_listc, Table &client, std::int64_t clientId, tables::Record header) {
  AllocationLock lock(ap_listc);
  if (!lock.held()) return {0, 0, kBusy};
  if (!clientExists(client, clientId))
    return {0, 0, "This client was deleted at another desktop.;The claim was not added.", true};
  const std::int64_t listNo = nextListNo(ap_listc, clientId);
  if (listNo > kMaxListNo) return {0, 0, "This client has 9999 claims;;no further claim can be added."};
  header.setNum("client_id", clientId);
  header.setNum("list_no", listNo);
  return {listNo, ap_listc.append(header), {}};
}

std::uint32_t claimHeader(Table &ap_listc, std::int64_t clientId, std::int64_t listNo) {
  Cursor c(ap_listc, "key");
  return c.seek(claimKey(clientId, listNo)) ? c.recno() : 0;
}

std::int64_t clis_i_next(Table &ap_listc, std::int64_t clientId) { return nextListNo(ap_listc, clientId); }

ClientDeleted clis_c_delete(Table &client, Table &ap_listc, std::uint32_t recno) {
  RecordLock held(client, recno);
  if (!held.held()) return ClientDeleted::inUse;
  client.refresh();
  if (recno > client.physicalCount() || client.view(recno).deleted()) return ClientDeleted::missing;
  AllocationLock lock(ap_listc);
  if (!lock.held()) return ClientDeleted::inUse;
  if (clis_c_invs(ap_listc, client.view(recno).integer("client_id"))) return ClientDeleted::hasClaims;
  client.remove(recno);
  return ClientDeleted::deleted;
}

std::int64_t clis_i_max(Table &ap_listc, std::int64_t clientId) {
  Cursor c(ap_listc, "key");
  c.setDescending(true);
  return c.seek(text::key8(clientId)) ? c.view().integer("list_no") : 0;
}

bool clis_c_invs(Table &ap_listc, std::int64_t clientId) {
  Cursor c(ap_listc, "key");
  return c.seek(text::key8(clientId));
}

bool clis_plants(Table &ap_listm, std::int64_t clientId, std::optional<std::int64_t> listNo) {
  Cursor c(ap_listm, "key");
  return c.seek(listNo ? claimKey(clientId, *listNo) : text::key8(clientId));
}

std::string chg_rso(const Table &vx_nstat, std::string_view stateAbbreviation) {
  std::string rso;
  std::string wanted = text::upper(text::trim(stateAbbreviation));
  if (wanted.empty()) return rso;
  vx_nstat.scan([&](const tables::RecordView &r) {
    if (text::upper(r.trimmed("abrev")) != wanted) return true;
    rso = std::string(r.trimmed("rso"));
    return false;
  });
  return rso;
}

} // namespace core::clients
