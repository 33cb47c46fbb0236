/*
 * Selects and orders the clients and claims of a report and builds its rows. repc_select() scans
 * both tables once, joins claims to clients by id in memory and returns only pairs of record
 * numbers; RepcReader turns one pair into a full row when it is asked for. repc_rows() runs the
 * two together, and criteria() puts the same selection into words.
 */
#include "core/reports/client_report.h"

#include "core/store/claim_records.h"
#include "tables/text.h"

#include <algorithm>
#include <tuple>

namespace core::reports {
namespace text = tables::text;
using tables::RecordView;

namespace {

std::string upperStripped(std::string_view s) { return text::upper(text::trim(s)); }

bool ieq(std::string_view a, std::string_view b) { return text::upper(a) == text::upper(b); }

// Tuples compare from left to right, so the year decides first, then the month, then the day.
std::tuple<int, int, int> ymd(const tables::Date &d) { return {d.year, d.month, d.day}; }

// A blank date comes before every date, as it sorts in the tables.
bool notBefore(const tables::Date &d, const tables::Date &limit) { return ymd(d) >= ymd(limit); }

RepcRow clientPart(const store::ClientRecord &c) {
  RepcRow row;
  row.client_id = c.client_id;
  row.name = c.name;
  row.policy = c.policy;
  row.address1 = c.address1;
  row.address2 = c.address2;
  row.city = c.city;
  row.state = c.state;
  row.zip = c.zip;
  row.cat_policy = c.cat_policy;
  row.opt_units = c.opt_units;
  return row;
}

// Fills only the claim's fields, so the row must already hold its client's part.
void claimPart(RepcRow &row, const store::HeaderRecord &h) {
  row.list_no = h.list_no;
  row.descript = h.descript;
  row.loc_state = h.loc_state;
  row.loc_county = h.loc_county;
  row.zone = h.zone;
  row.coninstype = int(h.coninstype);
  row.fginstype = int(h.fginstype);
  row.unit_no = h.unit_no;
  row.adjuster = h.adjuster;
  row.loss_code = h.loss_code;
  row.date_loss = h.date_loss;
  row.date_work = h.date_work;
  row.claim_no = h.claim_no;
  row.cropyear = h.cropyear;
  row.inspection = h.inspection;
}

bool clientSelected(const store::ClientRecord &c, const RepcSelection &s) {
  if (s.limname && !inTypedRange(c.name, s.begname, s.endname)) return false;
  if (s.limpolicy && !inTypedRange(c.policy, s.begpolicy, s.endpolicy)) return false;
  return true;
}

// Each limit that is switched on must pass. The county counts only under a state limit with a
// chosen state.
bool claimSelected(const store::HeaderRecord &h, const RepcSelection &s) {
  if (s.limstate && !ieq(h.loc_state, text::pad(s.loc_state, 2))) return false;
  // Counties are compared as texts: the chosen county's box is wider than the claim's field.
  if (s.limstate && !text::trim(s.selestate).empty() && s.limcnty &&
      !ieq(text::trim(h.loc_county), text::trim(s.selecnty)))
    return false;
  if (s.limcause && !ieq(h.loss_code, text::pad(s.loss_code, 2))) return false;
  if (s.limdate) {
    // Both ends are included, and a blank end leaves that side open. The second test swaps the
    // arguments to ask that the loss is not after the end date. A claim with a blank loss date
    // fails any begin date but passes an end date.
    if (!s.begdate.blank() && !notBefore(h.date_loss, s.begdate)) return false;
    if (!s.enddate.blank() && !notBefore(s.enddate, h.date_loss)) return false;
  }
  return true;
}

} // namespace

// Compares only as many characters as were typed, ignoring case, so an end of "C" still takes in
// "CARTER", whose first letter equals it. A begin of "CB" leaves "CARTER" out, since "CA" sorts
// before "CB". An empty begin or end sets no limit on its side.
bool inTypedRange(std::string_view value, std::string_view beg, std::string_view end) {
  const std::string v = text::upper(value);
  auto compare = [&v](const std::string &typed) { return v.compare(0, typed.size(), typed); };
  const std::string b = upperStripped(beg), e = upperStripped(end);
  if (compare(b) < 0) return false;
  return e.empty() || compare(e) <= 0;
}

// Joins one part per condition with " AND " and then adds the order, which is there even with no
// condition. A name limit beginning at "b" with no end and order 2 gives "NAME >= B ORDER BY NAME,
// CLAIM NO.".
std::string criteria(const RepcSelection &s) {
  std::vector<std::string> parts;
  if (s.limname) {
    parts.push_back("NAME >= " + upperStripped(s.begname));
    if (!text::trim(s.endname).empty()) parts.push_back("NAME <= " + std::string(text::trim(s.endname)));
  }
  if (s.limpolicy) {
    parts.push_back("POLICY # >= " + upperStripped(s.begpolicy));
    if (!text::trim(s.endpolicy).empty()) parts.push_back("POLICY # <= " + upperStripped(s.endpolicy));
  }
  if (s.limstate) {
    parts.push_back("STATE = " + std::string(text::trim(s.selestate)));
    if (!text::trim(s.selestate).empty() && s.limcnty) parts.push_back("COUNTY =" + std::string(text::trim(s.selecnty)));
  }
  if (s.limcause) parts.push_back("CAUSE OF LOSS =" + std::string(text::trim(s.selecause)));
  if (s.limdate) {
    for (const auto &[date, op] : {std::pair{&s.begdate, ">= "}, std::pair{&s.enddate, "<= "}}) {
      if (date->blank()) continue;
      // The extra space goes in only when the date is the first condition of the text.
      parts.push_back((parts.empty() ? " " : "") + std::string("DATE OF LOSS ") + op + date->mdy());
    }
  }
  std::string out;
  for (const auto &p : parts) out += (out.empty() ? "" : " AND ") + p;
  return out + " ORDER BY " + (s.order == 2 ? "NAME, CLAIM NO." : "POLICY,CLAIM NO. ");
}

// A claim number of 0 in the entry means a client without claims: the claim fields keep their
// defaults and the description carries the notice instead.
RepcRow RepcReader::operator()(RepcEntry e) const {
  RepcRow row = clientPart(clientCodec_.decode(client_.view(e.client)));
  if (e.claim) claimPart(row, headerCodec_.decode(ap_listc_.view(e.claim)));
  else row.descript = kNoInventory;
  return row;
}

std::vector<RepcEntry> repc_select(const tables::Table &client, const tables::Table &ap_listc, const RepcSelection &s,
                                   const std::function<void(std::size_t read, std::size_t total)> &progress) {
  // The clients by id, for the join and for finding those without claims: each with only what the
  // selection and the order need, so that no client's texts are held beyond its sort key.
  struct Client {
    std::int64_t id;
    std::uint32_t recno;
    bool selected, hasClaim;
    std::string key; // policy, or name in capitals
  };
  const store::ClientCodec clientCodec(client);
  const store::HeaderCodec headerCodec(ap_listc);
  std::vector<Client> clients;
  clients.reserve(client.physicalCount());
  // Clients outside the selection are kept too, marked as not selected, so the first record of an
  // id decides for that id even when a later duplicate would have been selected.
  client.scan([&](const RecordView &view) {
    const store::ClientRecord c = clientCodec.decode(view, false);
    clients.push_back({c.client_id, view.recno(), clientSelected(c, s), false, s.order == 2 ? text::upper(c.name) : c.policy});
    return true;
  });
  // The first of equal ids in stored order stands for them, as a map's first insertion would.
  std::stable_sort(clients.begin(), clients.end(), [](const Client &a, const Client &b) { return a.id < b.id; });
  clients.erase(std::unique(clients.begin(), clients.end(), [](const Client &a, const Client &b) { return a.id == b.id; }),
                clients.end());
  // The binary search relies on the sort by id above. The pointers it gives, and the indexes taken
  // from them, hold only while `clients` is neither resized nor reordered.
  auto clientOf = [&clients](std::int64_t id) -> Client * {
    auto it = std::lower_bound(clients.begin(), clients.end(), id, [](const Client &c, std::int64_t v) { return c.id < v; });
    return it == clients.end() || it->id != id ? nullptr : &*it;
  };

  // Policy (or name in capitals), then the claim number; equal keys by client and claim, so that the
  // order never depends on where the records happen to be stored.
  struct Chosen {
    std::uint32_t client; // index in `clients`
    std::uint32_t claim;  // record number, 0 for none
    std::int64_t claim_no, list_no;
  };
  std::vector<Chosen> chosen;
  // Enough for every case: a claim adds at most one entry, and so does a client without claims.
  chosen.reserve(std::size_t(ap_listc.physicalCount()) + clients.size());
  const store::ClaimFields claimFields(ap_listc);
  const std::size_t total = ap_listc.physicalCount();
  std::size_t read = 0;
  ap_listc.scan([&](const RecordView &view) {
    // Reports at records 0, 4096, 8192 and so on; the call after the scan reports the full total.
    if (progress && read++ % 4096 == 0) progress(read - 1, total);
    Client *c = clientOf(view.integer(claimFields.client_id));
    // A claim whose client id is not found is left out of the report.
    if (!c) return true;
    c->hasClaim = true;
    // Tested before the decoding, so claims of clients outside the selection cost only the reading
    // of their id.
    if (!c->selected) return true;
    const store::HeaderRecord h = headerCodec.decode(view, false);
    if (!claimSelected(h, s)) return true;
    chosen.push_back({std::uint32_t(c - clients.data()), view.recno(), h.claim_no, h.list_no});
    return true;
  });
  // A client without claims has no state, county, cause or date to test, so it is listed only when
  // none of these limits is on. Its claim record number 0 marks it for RepcReader.
  if (!s.limstate && !s.limcnty && !s.limcause && !s.limdate) {
    for (std::size_t i = 0; i < clients.size(); ++i)
      if (!clients[i].hasClaim && clients[i].selected) chosen.push_back({std::uint32_t(i), 0, 0, 0});
  }
  if (progress) progress(total, total);
  // The record number comes last in the comparison and settles only claims that are equal in
  // everything else.
  std::sort(chosen.begin(), chosen.end(), [&clients](const Chosen &a, const Chosen &b) {
    const Client &ca = clients[a.client], &cb = clients[b.client];
    if (const int k = ca.key.compare(cb.key)) return k < 0;
    return std::tuple(a.claim_no, ca.id, a.list_no, a.claim) < std::tuple(b.claim_no, cb.id, b.list_no, b.claim);
  });
  std::vector<RepcEntry> entries;
  entries.reserve(chosen.size());
  // Swaps the index into `clients` for the client's record number, as the list is gone once this
  // returns.
  for (const Chosen &c : chosen) entries.push_back({clients[c.client].recno, c.claim});
  return entries;
}

// Holds every row in memory at once, in the order repc_select() gave.
std::vector<RepcRow> repc_rows(const tables::Table &client, const tables::Table &ap_listc, const RepcSelection &s) {
  const RepcReader row(client, ap_listc);
  std::vector<RepcRow> rows;
  for (const RepcEntry &e : repc_select(client, ap_listc, s)) rows.push_back(row(e));
  return rows;
}

} // namespace core::reports
