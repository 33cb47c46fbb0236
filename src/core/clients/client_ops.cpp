#include "core/clients/client_ops.h"

#include "tables/text.h"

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

} // namespace

std::string claimKey(std::int64_t clientId, std::int64_t listNo) { return text::key8(clientId) + text::key4(listNo); }

Allocation clis_c_incrm(Table &client) {
  AllocationLock lock(client);
  if (!lock.held()) return {0, 0, kBusy};
  Cursor c(client, "client_id");
  std::int64_t id = c.last() ? c.view().integer("client_id") + 1 : 1;
  if (id > kMaxClientId) return {0, 0, "The client table is full:;no client number above 99999999 can be given."};
  tables::Record r = client.blank();
  r.setNum("client_id", id);
  return {id, client.append(r), {}};
}

Allocation clis_i_incr(Table &ap_listc, std::int64_t clientId) {
  AllocationLock lock(ap_listc);
  if (!lock.held()) return {0, 0, kBusy};
  std::int64_t listNo = clis_i_max(ap_listc, clientId) + 1;
  if (listNo > kMaxListNo) return {0, 0, "This client has 9999 claims;;no further claim can be added."};
  tables::Record r = ap_listc.blank();
  r.setNum("client_id", clientId);
  r.setNum("list_no", listNo);
  return {listNo, ap_listc.append(r), {}};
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
