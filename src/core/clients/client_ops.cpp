/*
 * Answers small questions about clients and claims by seeking in key order, and finds a state's
 * regional office by a scan. The seeks rely on the fixed-width key: its first 8 characters are the
 * client id alone, so seeking just those finds any record of the client.
 */
#include "core/clients/client_ops.h"

#include "core/store/claim_records.h"
#include "tables/text.h"

namespace core::clients {
namespace text = tables::text;
using tables::Cursor;
using tables::Table;

std::string claimKey(std::int64_t clientId, std::int64_t listNo) { return text::key8(clientId) + text::key4(listNo); }

std::uint32_t claimHeader(Table &ap_listc, std::int64_t clientId, std::int64_t listNo) {
  Cursor c(ap_listc, "key");
  return c.seek(claimKey(clientId, listNo)) ? c.recno() : 0;
}

// In descending order the first key that begins with the client id is the one with the highest
// number: of claims 1, 2 and 5 the seek lands on 5.
std::int64_t clis_i_max(Table &ap_listc, std::int64_t clientId) {
  Cursor c(ap_listc, "key");
  c.setDescending(true);
  return c.seek(text::key8(clientId)) ? c.view().integer(store::ClaimFields(ap_listc).list_no) : 0;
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
