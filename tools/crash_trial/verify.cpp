#include "verify.h"

#include "core/clients/client_data.h"
#include "core/clients/client_tables.h"
#include "tables/table_check.h"
#include "tables/text.h"

#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace crash_trial {

namespace text = tables::text;
using Claim = std::pair<std::int64_t, std::int64_t>;

namespace {

struct Expected {
  std::map<std::int64_t, std::string> clients;       // "name|policy"
  std::map<std::int64_t, long> clientEdits;          // at least this edit number
  std::map<Claim, std::int64_t> claims;              // claim_no
  std::map<Claim, std::int64_t> claimEdits;          // claim_no at least this
  std::set<Claim> gone;
  std::map<Claim, std::tuple<int, int, int>> lines;  // seeded line counts
};

Expected expected(const std::vector<std::string> &facts, std::vector<std::string> &problems) {
  Expected e;
  for (const std::string &fact : facts) {
    std::istringstream in(fact);
    std::string kind, what;
    in >> kind;
    std::int64_t c = 0, l = 0, n = 0;
    if (kind == "client") {
      in >> c >> std::ws;
      std::getline(in, what);
      e.clients[c] = what;
    } else if (kind == "edit" && (in >> what) && what == "client") {
      in >> c >> n;
      e.clientEdits[c] = long(n);
    } else if (kind == "edit" && what == "claim") {
      in >> c >> l >> n;
      e.claimEdits[{c, l}] = n;
    } else if (kind == "claim") {
      in >> c >> l >> n;
      e.claims[{c, l}] = n;
      e.gone.erase({c, l});
    } else if (kind == "gone") {
      in >> c >> l;
      e.gone.insert({c, l});
      e.claims.erase({c, l});
      e.lines.erase({c, l});
    } else if (kind == "deleting") {
      in >> c >> l;
      e.claims.erase({c, l});
    } else if (kind == "lines") {
      int m = 0, s = 0, nn = 0;
      in >> c >> l >> m >> s >> nn;
      e.lines[{c, l}] = {m, s, nn};
    } else {
      problems.push_back("an unknown report: " + fact);
    }
  }
  return e;
}

std::string claimName(const Claim &k) { return "claim " + std::to_string(k.first) + "/" + std::to_string(k.second); }

// The number at the end of a text ("E-12" gives 12), or -1.
long trailingNumber(const std::string &s) {
  std::size_t end = s.find_last_not_of(' ');
  if (end == std::string::npos) return -1;
  std::size_t start = s.find_last_not_of("0123456789", end);
  start = start == std::string::npos ? 0 : start + 1;
  return start > end ? -1 : std::stol(s.substr(start, end - start + 1));
}

} // namespace

Verdict verify(const std::string &clients, const std::vector<std::string> &facts) {
  Verdict v;
  auto &problems = v.problems;
  Expected e = expected(facts, problems);

  std::unique_ptr<core::clients::ClientData> data;
  try {
    data = std::make_unique<core::clients::ClientData>(clients);
    v.recovery = data->recovered();
  } catch (const std::exception &x) {
    problems.push_back(std::string("the client data does not open: ") + x.what());
    return v;
  }
  for (const std::string &line : v.recovery)
    if (line.find("half made") != std::string::npos) problems.push_back("recovery: " + line);

  for (const auto &def : core::clients::clientTables()) {
    const std::string &any = data->client->path();
    tables::CheckReport r = tables::checkTable(any.substr(0, any.rfind('/') + 1) + def.name + ".dbf", def.tags, 5);
    if (!r.ok()) {
      std::string all = def.name + " fails its check:";
      for (const std::string &p : r.problems) all += " " + p + ";";
      if (!r.opened) all += " it does not open;";
      problems.push_back(all);
    }
  }

  // Clients: unique ids, nothing blank, every fact.
  std::map<std::int64_t, std::uint32_t> liveClients; // record numbers
  data->client->scan([&](const tables::RecordView &r) {
    std::int64_t id = r.integer("client_id");
    if (!liveClients.emplace(id, r.recno()).second) problems.push_back("two clients hold id " + std::to_string(id));
    if (id <= 0 || text::trim(r.str("name")).empty() || text::trim(r.str("policy")).empty())
      problems.push_back("a blank client record (id " + std::to_string(id) + ", record " + std::to_string(r.recno()) + ")");
    return true;
  });
  for (const auto &[id, values] : e.clients) {
    auto it = liveClients.find(id);
    if (it == liveClients.end()) {
      problems.push_back("client " + std::to_string(id) + " (" + values + ") is lost");
      continue;
    }
    tables::RecordView r = data->client->view(it->second);
    std::string stored = std::string(text::trimRight(r.str("name"))) + "|" + std::string(text::trimRight(r.str("policy")));
    if (!e.clientEdits.count(id) && stored != values)
      problems.push_back("client " + std::to_string(id) + " holds " + stored + " instead of " + values);
  }
  for (const auto &[id, least] : e.clientEdits) {
    auto it = liveClients.find(id);
    if (it == liveClients.end()) continue; // reported lost above
    tables::RecordView r = data->client->view(it->second);
    long policy = trailingNumber(std::string(r.str("policy"))), address = trailingNumber(std::string(r.str("address1")));
    if (least > 0 && policy != address) problems.push_back("client " + std::to_string(id) + " holds parts of two edits");
    if (policy < least)
      problems.push_back("client " + std::to_string(id) + " lost edit " + std::to_string(least) + " (holds " +
                         std::to_string(policy) + ")");
  }

  // Claims: unique keys, their client there, nothing blank, every fact.
  std::map<Claim, std::uint32_t> liveClaims;
  data->ap_listc->scan([&](const tables::RecordView &r) {
    Claim k{r.integer("client_id"), r.integer("list_no")};
    if (!liveClaims.emplace(k, r.recno()).second) problems.push_back("two records hold " + claimName(k));
    if (!liveClients.count(k.first)) problems.push_back(claimName(k) + " has no client");
    if (k.second <= 0 || text::trim(r.str("loc_state")).empty() || text::trim(r.str("loc_county")).empty() ||
        r.date("date_loss").blank())
      problems.push_back("a blank claim record (" + claimName(k) + ", record " + std::to_string(r.recno()) + ")");
    return true;
  });
  std::map<Claim, std::tuple<int, int, int>> counted;
  struct Lines {
    tables::Table *table;
    int which;
  };
  for (Lines t : {Lines{data->ap_listm.get(), 0}, Lines{data->ap_lists.get(), 1}, Lines{data->ap_listn.get(), 2}}) {
    t.table->scan([&](const tables::RecordView &r) {
      Claim k{r.integer("client_id"), r.integer("list_no")};
      if (!liveClaims.count(k)) problems.push_back(t.table->name() + " holds a line of " + claimName(k) + ", which is gone");
      auto &c = counted[k];
      (t.which == 0 ? std::get<0>(c) : t.which == 1 ? std::get<1>(c) : std::get<2>(c))++;
      return true;
    });
  }
  for (const auto &[k, no] : e.claims) {
    auto it = liveClaims.find(k);
    if (it == liveClaims.end()) problems.push_back(claimName(k) + " is lost");
    else if (!e.claimEdits.count(k) && data->ap_listc->view(it->second).integer("claim_no") != no)
      problems.push_back(claimName(k) + " holds claim number " + std::to_string(data->ap_listc->view(it->second).integer("claim_no")));
  }
  for (const auto &[k, least] : e.claimEdits) {
    auto it = liveClaims.find(k);
    if (it != liveClaims.end() && data->ap_listc->view(it->second).integer("claim_no") < least)
      problems.push_back(claimName(k) + " lost the edit to claim number " + std::to_string(least) + " (holds " +
                         std::to_string(data->ap_listc->view(it->second).integer("claim_no")) + ")");
  }
  for (const Claim &k : e.gone)
    if (liveClaims.count(k)) problems.push_back(claimName(k) + " came back after its deletion");
  for (const auto &[k, want] : e.lines) {
    if (!liveClaims.count(k)) continue; // a whole claim gone is reported above when it matters
    if (counted[k] != want) problems.push_back(claimName(k) + " lost some of its lines");
  }
  return v;
}

} // namespace crash_trial
