/*
 * Builds the rows of the client report by joining claims to their clients, and the text that
 * describes the selection. Clients are indexed by id first, then each claim is matched to its
 * client and kept if both pass the limits. Clients without claims are added only when no claim
 * limit is set. The rows are sorted last, through separate keys. The description text is built
 * apart from the filtering, so a change to a limit has to be made in both.
 */
#include "core/reports/client_report.h"

#include "tables/text.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace core::reports {
namespace text = tables::text;
using tables::RecordView;

namespace {

std::string upperStripped(std::string_view s) { return text::upper(text::trim(s)); }

bool ieq(std::string_view a, std::string_view b) { return text::upper(a) == text::upper(b); }

std::tuple<int, int, int> ymd(const tables::Date &d) { return {d.year, d.month, d.day}; }

// A blank date comes before every date, as it sorts in the tables.
bool notBefore(const tables::Date &d, const tables::Date &limit) { return ymd(d) >= ymd(limit); }

// Fills only the client's side of a row; the claim fields keep their defaults until claimPart sets
// them, which never happens for a client without claims.
RepcRow clientPart(const RecordView &c) {
  RepcRow row;
  row.client_id = c.integer("client_id");
  row.name = c.str("name");
  row.policy = c.str("policy");
  row.address1 = c.str("address1");
  row.address2 = c.str("address2");
  row.city = c.str("city");
  row.state = c.str("state");
  row.zip = c.str("zip");
  row.cat_policy = c.str("cat_policy");
  row.opt_units = c.str("opt_units");
  return row;
}

void claimPart(RepcRow &row, const RecordView &h) {
  row.list_no = h.integer("list_no");
  row.descript = h.memo("descript");
  row.loc_state = h.str("loc_state");
  row.loc_county = h.str("loc_county");
  row.zone = h.str("zone");
  row.coninstype = int(h.integer("coninstype"));
  row.fginstype = int(h.integer("fginstype"));
  row.unit_no = h.str("unit_no");
  row.adjuster = h.str("adjuster");
  row.loss_code = h.str("loss_code");
  row.date_loss = h.date("date_loss");
  row.date_work = h.date("date_work");
  row.claim_no = h.integer("claim_no");
  row.cropyear = h.str("cropyear");
  row.inspection = h.logical("inspection");
}

// Each limit counts only when its switch is on, so typed bounds left behind a switched-off limit
// have no effect.
bool clientSelected(const RecordView &c, const RepcSelection &s) {
  if (s.limname && !inTypedRange(c.raw("name"), s.begname, s.endname)) return false;
  if (s.limpolicy && !inTypedRange(c.raw("policy"), s.begpolicy, s.endpolicy)) return false;
  return true;
}

bool claimSelected(const RecordView &h, const RepcSelection &s) {
  // The typed code is padded to the field's two characters, because the comparison is of whole
  // texts and ignores only case.
  if (s.limstate && !ieq(h.raw("loc_state"), text::pad(s.loc_state, 2))) return false;
  // Counties are compared as texts: the chosen county's box is wider than the claim's field.
  if (s.limstate && !text::trim(s.selestate).empty() && s.limcnty &&
      !ieq(text::trim(h.raw("loc_county")), text::trim(s.selecnty)))
    return false;
  if (s.limcause && !ieq(h.raw("loss_code"), text::pad(s.loss_code, 2))) return false;
  if (s.limdate) {
    const tables::Date loss = h.date("date_loss");
    // Both limits are inclusive, and a blank limit leaves that side open. A claim with no loss
    // date fails a begin date but passes when only an end date is set.
    if (!s.begdate.blank() && !notBefore(loss, s.begdate)) return false;
    if (!s.enddate.blank() && !notBefore(s.enddate, loss)) return false;
  }
  return true;
}

} // namespace

// Compares only as many leading characters as were typed, ignoring case. With an end of "SM",
// "SMITH" is cut to "SM" and is still inside, while "SNOW" is cut to "SN" and is out. An empty
// begin compares equal to anything, so it sets no lower bound; an empty end needs the test of its
// own below, since any value would otherwise pass or fail by accident of the comparison.
bool inTypedRange(std::string_view value, std::string_view beg, std::string_view end) {
  const std::string v = text::upper(value);
  auto compare = [&v](const std::string &typed) { return v.compare(0, typed.size(), typed); };
  const std::string b = upperStripped(beg), e = upperStripped(end);
  if (compare(b) < 0) return false;
  return e.empty() || compare(e) <= 0;
}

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
    // The county is named only along with a chosen state, the same condition under which
    // claimSelected applies it.
    if (!text::trim(s.selestate).empty() && s.limcnty) parts.push_back("COUNTY =" + std::string(text::trim(s.selecnty)));
  }
  if (s.limcause) parts.push_back("CAUSE OF LOSS =" + std::string(text::trim(s.selecause)));
  if (s.limdate) {
    for (const auto &[date, op] : {std::pair{&s.begdate, ">= "}, std::pair{&s.enddate, "<= "}}) {
      if (date->blank()) continue;
      // The extra blank goes in only when the date is the first condition; later ones get theirs
      // from the " AND " that joins the parts.
      parts.push_back((parts.empty() ? " " : "") + std::string("DATE OF LOSS ") + op + date->mdy());
    }
  }
  std::string out;
  for (const auto &p : parts) out += (out.empty() ? "" : " AND ") + p;
  // Any order other than 2 means policy order, as in the sort keys of repc_rows.
  return out + " ORDER BY " + (s.order == 2 ? "NAME, CLAIM NO." : "POLICY,CLAIM NO. ");
}

std::vector<RepcRow> repc_rows(const tables::Table &client, const tables::Table &ap_listc, const RepcSelection &s) {
  // The clients by id, for the join and for finding those without claims.
  std::map<std::int64_t, std::uint32_t> clients;
  const int fId = client.fieldIndex("client_id");
  client.scan([&](const RecordView &c) {
    // emplace keeps the first record found for an id; a later one with the same id is ignored.
    clients.emplace(c.integer(fId), c.recno());
    return true;
  });

  std::vector<RepcRow> rows;
  std::map<std::int64_t, bool> hasClaim;
  const int fClaimClient = ap_listc.fieldIndex("client_id");
  ap_listc.scan([&](const RecordView &h) {
    const std::int64_t id = h.integer(fClaimClient);
    auto it = clients.find(id);
    // A claim whose client was not found gives no row.
    if (it == clients.end()) return true;
    // Marked before the limits are tested, so it tells that the client has a claim at all, not
    // that one was selected.
    hasClaim[id] = true;
    const RecordView c = client.view(it->second);
    if (!clientSelected(c, s) || !claimSelected(h, s)) return true;
    RepcRow row = clientPart(c);
    claimPart(row, h);
    rows.push_back(std::move(row));
    return true;
  });

  // A client without claims has no state, county, cause or loss date to meet a limit, so one such
  // limit leaves them all out.
  if (!s.limstate && !s.limcnty && !s.limcause && !s.limdate) {
    for (const auto &[id, recno] : clients) {
      if (hasClaim.count(id)) continue;
      const RecordView c = client.view(recno);
      if (!clientSelected(c, s)) continue;
      RepcRow row = clientPart(c);
      row.descript = kNoInventory;
      rows.push_back(std::move(row));
    }
  }

  // Policy (or name in capitals), then the claim number; equal keys by client and claim, so that the
  // order never depends on where the records happen to be stored.
  using Key = std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>;
  std::vector<std::pair<Key, std::size_t>> keys;
  keys.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RepcRow &r = rows[i];
    // Claim numbers compare as numbers, so claim 9 comes before claim 12 of the same policy. The
    // row's index goes along to find the row again after the sort.
    keys.push_back({Key{s.order == 2 ? text::upper(r.name) : r.policy, r.claim_no, r.client_id, r.list_no}, i});
  }
  std::sort(keys.begin(), keys.end());
  std::vector<RepcRow> ordered;
  ordered.reserve(rows.size());
  // Each index occurs once among the keys, so no row is moved from twice.
  for (const auto &k : keys) ordered.push_back(std::move(rows[k.second]));
  return ordered;
}

} // namespace core::reports
