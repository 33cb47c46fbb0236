/*
 * Judges a client data folder after its writers were killed or raced each other, by comparing what
 * the tables hold with what the writers reported. The reports are first folded, in order, into the
 * states they allow; a change announced but not yet reported done leaves both its old and its new
 * state acceptable. The folder is then opened, which yields the recovery messages, and the checks
 * go from table structure to clients, claims and lines, each using the keys gathered before it.
 * Records are compared as sorted texts, so their order in a table does not matter. Findings are
 * collected as problem texts instead of thrown, so one run can show several.
 */
#include "verify.h"

#include "core/maintenance/backup.h"
#include "core/store/client_data.h"
#include "core/store/client_tables.h"
#include "core/transfer/transfer_file.h"
#include "tables/table_check.h"
#include "tables/text.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

namespace crash_trial {

namespace text = tables::text;
using Claim = std::pair<std::int64_t, std::int64_t>;

namespace {

// The state the reports allow. Optional members, flags and the -1 also act as switches: a check
// for one write path runs only when a report of that path has set them, so the same verification
// serves each path.
struct Expected {
  std::map<std::int64_t, std::string> clients;       // "name|policy"
  std::map<std::int64_t, long> clientEdits;          // at least this edit number
  std::map<Claim, std::int64_t> claims;              // claim_no
  std::map<Claim, std::int64_t> claimEdits;          // claim_no at least this
  std::set<Claim> gone;
  std::map<Claim, std::tuple<int, int, int>> lines;  // seeded line counts
  std::map<Claim, std::set<std::string>> inventories; // the stored one or the one being saved
  std::optional<std::tuple<int, int, int>> importShape; // what one whole import holds
  std::set<Claim> imported;
  std::set<Claim> stored; // by the second desktop
  std::optional<std::size_t> exportRecords; // a claim file is exported, with this many records
  long exported = 0;                        // its last whole export reported
  std::optional<Claim> copySource;          // the claim copied, with its exact image
  std::string sourceImage, namesImage, detailImage; // and what a whole copy holds, by its level
  std::map<Claim, int> copied;              // copies reported stored, with their level (1 or 2)
  bool copying = false;                     // the copy path runs: the claim copied stays byte for byte
  std::map<std::string, std::string> restoreImages; // each backup of the restore path, as restored
  // Until a restore is reported finished, the tables are held to the image reported under the name
  // X.
  std::string restored = "X";                      // the tables are this backup's
  std::string restoring;                           // or, while a restore is under way, this one's
  bool restorePath = false;
  int backupsTaken = -1;                           // the backup path: backups it reported taken
};

// Folds the reports into one Expected, strictly in the order given, because later ones replace or
// cancel earlier ones. A line of unknown kind becomes a problem, so that a misspelt report cannot
// silently switch a check off.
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
      // The word after "edit" was already read by the client test above, so this branch only
      // compares it. A later edit of the same claim replaces the number, leaving the last one
      // reported as the lower bound.
      e.claimEdits[{c, l}] = n;
    } else if (kind == "claim") {
      in >> c >> l >> n;
      e.claims[{c, l}] = n;
      // A claim reported stored after its deletion makes the key live again; without this it would
      // be reported as having come back.
      e.gone.erase({c, l});
    } else if (kind == "restore" && (in >> what) && what == "image") {
      in >> what >> std::ws;
      std::getline(in, e.restoreImages[what]);
    } else if (kind == "backing") {
      // Moves the count from -1 to 0, which turns the backup checks on even when the child dies
      // before its first backup is reported.
      e.backupsTaken = 0;
    } else if (kind == "backup") {
      in >> e.backupsTaken;
    } else if (kind == "restoring") {
      in >> e.restoring;
      e.restorePath = true;
    } else if (kind == "restored") {
      in >> e.restored;
      // With the restore reported finished, only the restored image is acceptable; until then the
      // earlier one passes too.
      e.restoring.clear();
    } else if (kind == "gone") {
      in >> c >> l;
      e.gone.insert({c, l});
      // Nothing more is expected of a deleted claim, or its absence would be reported as a loss.
      // An edit number may stay behind, as that check passes over claims that are not there.
      e.claims.erase({c, l});
      e.lines.erase({c, l});
      e.inventories.erase({c, l});
    } else if (kind == "deleting") {
      in >> c >> l;
      // From the announcement on, the claim may be there or gone, so it is no longer required. Its
      // line counts stay: if the claim is still there, all its lines must be too, which exposes a
      // half-made deletion.
      e.claims.erase({c, l});
    } else if (kind == "alert") {
      // what the user was told, no fact
    } else if (kind == "inventory" || kind == "saving") {
      in >> c >> l >> std::ws;
      std::getline(in, what); // a written agreement plant's name may hold blanks
      e.lines.erase({c, l}); // from now on its inventory is what is held to
      // A finished save leaves one acceptable inventory, an announced one adds a second. For
      // example, inventory A then saving B allows A or B, and a following inventory B allows only
      // B.
      if (kind == "inventory") e.inventories[{c, l}].clear();
      e.inventories[{c, l}].insert(what);
    } else if (kind == "import") {
      int m = 0, s = 0, nn = 0;
      in >> what >> m >> s >> nn;
      // Counts in the order ap_listm, ap_lists, ap_listn, the same order in which verify counts
      // the lines it finds, so the two tuples compare directly.
      e.importShape = {{m, s, nn}};
    } else if (kind == "imported") {
      in >> c >> l;
      e.imported.insert({c, l});
    } else if (kind == "stored") {
      in >> c >> l;
      e.stored.insert({c, l});
    } else if (kind == "exporting") {
      in >> n;
      e.exportRecords = std::size_t(n);
    } else if (kind == "exported") {
      in >> e.exported;
    } else if (kind == "copy") {
      in >> what;
      if (what == "source") in >> c >> l, e.copySource = Claim{c, l};
      // Exactly one character is dropped and the rest of the line is taken as it is, because
      // blanks inside an image are field contents and count in the comparison.
      in.get(); // the blank before the image
      std::getline(in, what == "source" ? e.sourceImage : what == "names" ? e.namesImage : e.detailImage);
    } else if (kind == "copying") {
      e.copying = true;
    } else if (kind == "copied") {
      int level = 0;
      in >> c >> l >> level;
      e.copied[{c, l}] = level;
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
  // Trailing blanks are field padding and are skipped. In "E-12  " the last other character is at
  // 3 and the last non-digit before it at 1, so the digits run from 2 to 3 and give 12. A text
  // ending in a letter puts start beyond end and gives -1.
  std::size_t end = s.find_last_not_of(' ');
  if (end == std::string::npos) return -1;
  std::size_t start = s.find_last_not_of("0123456789", end);
  start = start == std::string::npos ? 0 : start + 1;
  return start > end ? -1 : std::stol(s.substr(start, end - start + 1));
}

// The claim file of the export path: absent before its first export, otherwise one whole export at
// least as new as the last one reported; beside it at most the one temporary file of the writer
// that was killed, which never takes the file's place.
void checkExport(const std::string &clients, const Expected &e, Verdict &v) {
  namespace fs = std::filesystem;
  // Relies on the caller having seen exportRecords set. The export folder lies beside the client
  // folder, and clients must end in a slash for the path to come out right.
  const std::string folder = clients + "../export/", path = folder + "claim.XC4";
  std::error_code ec;
  // The error code keeps a missing folder from throwing: the loop then simply sees no entries,
  // which is right before the first export.
  for (const auto &entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name == "claim.XC4") continue;
    if (name.rfind(".claim.XC4.", 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".part") ++v.leftovers;
    else v.problems.push_back("the export folder holds " + name);
  }
  if (v.leftovers > 1) v.problems.push_back("the export folder holds " + std::to_string(v.leftovers) + " temporary files");
  // A missing file is a loss only once an export was reported whole; a child killed earlier may
  // leave none.
  if (!fs::exists(path)) {
    if (e.exported > 0) v.problems.push_back("the exported claim file is lost");
    return;
  }
  core::transfer::ReadResult file = core::transfer::readTransferFile(path, core::transfer::Kind::xc4);
  if (!file.accepted) return v.problems.push_back("the exported claim file is refused: " + file.message);
  if (file.records.size() != *e.exportRecords)
    return v.problems.push_back("the exported claim file holds " + std::to_string(file.records.size()) + " records of " +
                                std::to_string(*e.exportRecords));
  // Each export stamps its round into the file: claim_no is 1000 plus the round, and qty is the
  // round on records with a sizetype. With 1003 in the first record the round is 3, and any record
  // saying otherwise shows that two exports were mixed.
  const std::int64_t round = file.records.front().number("claim_no").wholePart() - 1000;
  for (const auto &r : file.records) {
    if (r.number("claim_no").wholePart() - 1000 != round) return v.problems.push_back("the exported claim file mixes two exports");
    if (!text::trim(r.text("sizetype")).empty() && r.number("qty").wholePart() != round)
      return v.problems.push_back("the exported claim file mixes two exports");
  }
  // A newer round than the last reported passes, since the child can die between putting the file
  // in place and reporting it. After a report of 3, a file of round 4 is accepted and one of round
  // 2 is not.
  if (round < e.exported)
    v.problems.push_back("the exported claim file is export " + std::to_string(round) + ", not " + std::to_string(e.exported));
}

} // namespace

// A plant with cust_name Y carries its name, as in "Y12:Rose"; any other is known by its serial
// alone, as "N12". The first letter and the colon are what verify later splits on.
std::string plantPart(std::int64_t serial, std::string_view cust_name, std::string_view name) {
  return text::trim(cust_name) == "Y" ? "Y" + std::to_string(serial) + ":" + std::string(text::trim(name))
                                      : "N" + std::to_string(serial);
}
std::string linePart(std::int64_t line_no, std::int64_t serial, std::string_view cust_name, std::int64_t qty) {
  return "L" + std::to_string(line_no) + ":" + std::to_string(serial) + std::string(text::trim(cust_name)) + ":" + std::to_string(qty);
}
// Sorting makes the text independent of the order in which the records are stored. The vector is
// taken by value because it is reordered here.
std::string joinParts(std::vector<std::string> parts) {
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (const std::string &p : parts) out += (out.empty() ? "" : ",") + p;
  return out;
}
// Describes a claim's plants and lines as one text. Seeding the shared folder uses this same
// function, so an expected inventory and a found one can be compared as plain strings. A claim
// without plants or lines gives an empty text.
std::string inventory(core::store::ClientTables &t, std::int64_t client_id, std::int64_t list_no) {
  std::vector<std::string> parts;
  auto each = [&](tables::Table &table, auto f) {
    table.scan([&](const tables::RecordView &r) {
      if (r.integer("client_id") == client_id && r.integer("list_no") == list_no) f(r);
      return true;
    });
  };
  // Records of ap_listn are passed with a fixed N and no name, so only their serial counts.
  each(t.ap_listn, [&](const tables::RecordView &r) { parts.push_back(plantPart(r.integer("serial"), "N", "")); });
  each(t.ap_lists, [&](const tables::RecordView &r) { parts.push_back(plantPart(r.integer("serial"), r.str("cust_name"), r.str("name"))); });
  each(t.ap_listm, [&](const tables::RecordView &r) {
    parts.push_back(linePart(r.integer("line_no"), r.integer("serial"), r.str("cust_name"), r.integer("qty")));
  });
  return joinParts(std::move(parts));
}

// Writes out a claim's records from four tables as one text, comparable between a claim and its
// copy. Without lines, the ap_listm records are left out but its heading stays, so images keep the
// same layout. With exact, a memo field's raw bytes are added to its text, so a memo that was
// merely moved also shows as a change.
std::string claimImage(core::store::ClientTables &t, std::int64_t client_id, std::int64_t list_no, bool lines, bool exact) {
  std::string out;
  for (tables::Table *table : {&t.ap_listc, &t.ap_listn, &t.ap_lists, &t.ap_listm}) {
    std::vector<std::string> records;
    const int fc = table->fieldIndex("client_id"), fl = table->fieldIndex("list_no");
    if (lines || table != &t.ap_listm)
      table->scan([&](const tables::RecordView &r) {
        if (r.integer(fc) != client_id || r.integer(fl) != list_no) return true;
        std::string rec;
        for (std::size_t f = 0; f < table->fields().size(); ++f) {
          // The list number is left out because a copy has its own; with it, no copy could ever
          // equal its source.
          if (int(f) == fl) continue;
          const bool memo = table->fields()[f].type == 'M';
          // Memo fields are compared by their text, since the raw field of a copy may differ while
          // its text is equal. Other fields are taken raw, padding included. The control
          // characters end a field, a record and a table, so neighbouring values cannot run
          // together.
          rec += (memo ? r.memo(int(f)) + (exact ? "@" + std::string(r.raw(int(f))) : "") : std::string(r.raw(int(f)))) + "\x1f";
        }
        records.push_back(std::move(rec));
        return true;
      });
    std::sort(records.begin(), records.end());
    out += table->name() + ":";
    for (const std::string &rec : records) out += rec + "\x1e";
    out += "\x1d";
  }
  return out;
}

// Reduces five whole tables to one number in decimal digits, short enough to travel in a one-line
// report. Each byte is mixed in by xor and then a multiplication that wraps at 64 bits, so the
// order of bytes matters; that is why the records are sorted first.
std::string clientDataImage(core::store::ClientTables &t) {
  std::uint64_t h = 1469598103934665603ULL;
  for (tables::Table *table : {&t.client, &t.ap_listc, &t.ap_listm, &t.ap_lists, &t.ap_listn}) {
    std::vector<std::string> records;
    table->scan([&](const tables::RecordView &r) {
      std::string rec;
      for (std::size_t f = 0; f < table->fields().size(); ++f)
        rec += (table->fields()[f].type == 'M' ? r.memo(int(f)) : std::string(r.raw(int(f)))) + "\x1f";
      records.push_back(std::move(rec));
      return true;
    });
    std::sort(records.begin(), records.end());
    // Added after the sort, the name closes its table's records, so that the same records in
    // another table give a different number.
    records.push_back(table->name());
    for (const std::string &rec : records)
      for (unsigned char c : rec + "\x1e") h = (h ^ c) * 1099511628211ULL;
  }
  return std::to_string(h);
}

// Expects clients to end in a slash. The order of the checks matters to the crash trial, which
// files a failed trial under its first problem. The wording matters too: the race tool counts
// problems by phrases such as "is lost" and "fails its check".
Verdict verify(const std::string &clients, const std::vector<std::string> &facts) {
  Verdict v;
  auto &problems = v.problems;
  Expected e = expected(facts, problems);

  std::unique_ptr<core::store::ClientData> data;
  try {
    // Opening comes before any other look at the tables, because it is also what reports the
    // recovery of interrupted changes. If it throws, nothing further can be read and the verdict
    // ends there.
    data = std::make_unique<core::store::ClientData>(clients);
    v.recovery = data->recovered();
  } catch (const std::exception &x) {
    problems.push_back(std::string("the client data does not open: ") + x.what());
    return v;
  }
  for (const std::string &line : v.recovery)
    if (line.find("half made") != std::string::npos) problems.push_back("recovery: " + line);

  for (const auto &def : core::store::clientTables()) {
    const std::string &any = data->client->path();
    // The folder is cut from the path of the open client table: "/d/clients/client.dbf" gives
    // "/d/clients/", to which each table's file name is added.
    tables::CheckReport r = tables::checkTable(any.substr(0, any.rfind('/') + 1) + def.name + ".dbf", def.tags, 5);
    if (!r.ok()) {
      // All findings on one table go into a single problem, so a count of problems with this
      // wording is a count of tables.
      std::string all = def.name + " fails its check:";
      for (const std::string &p : r.problems) all += " " + p + ";";
      if (!r.opened) all += " it does not open;";
      problems.push_back(all);
    }
  }

  // Clients: unique ids, nothing blank, every fact.
  std::map<std::int64_t, std::uint32_t> liveClients; // record numbers
  // Maps each id to its record number for the lookups below. On a duplicate id, emplace keeps the
  // record met first. A placeholder returns early, so it is neither stored as a client nor
  // reported again as blank.
  data->client->scan([&](const tables::RecordView &r) {
    std::int64_t id = r.integer("client_id");
    if (id == 0) {
      problems.push_back("a placeholder record (client id 0) is visible in client");
      return true;
    }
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
    // Once edits of a client are reported, its first values no longer bind it, and the edit check
    // below takes over.
    if (!e.clientEdits.count(id) && stored != values)
      problems.push_back("client " + std::to_string(id) + " holds " + stored + " instead of " + values);
  }
  for (const auto &[id, least] : e.clientEdits) {
    auto it = liveClients.find(id);
    if (it == liveClients.end()) continue; // reported lost above
    tables::RecordView r = data->client->view(it->second);
    // An edit writes its number at the end of both policy and address1, so two different numbers
    // mean that only part of it arrived. The stored number may be above the reported one, when the
    // child died before reporting: with 4 reported, 5 passes and 3 is a lost edit.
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
    if (k.first == 0) {
      problems.push_back("a placeholder record (client id 0) is visible in ap_listc");
      return true;
    }
    if (!liveClaims.emplace(k, r.recno()).second) problems.push_back("two records hold " + claimName(k));
    // Needs liveClients complete, which is why the clients are scanned first.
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
  // The second value picks the tuple's slot, which must match the order of the counts in the
  // reports: ap_listm, ap_lists, ap_listn.
  for (Lines t : {Lines{data->ap_listm.get(), 0}, Lines{data->ap_lists.get(), 1}, Lines{data->ap_listn.get(), 2}}) {
    t.table->scan([&](const tables::RecordView &r) {
      Claim k{r.integer("client_id"), r.integer("list_no")};
      if (k.first == 0) problems.push_back("a placeholder record (client id 0) is visible in " + t.table->name());
      else if (!liveClaims.count(k)) problems.push_back(t.table->name() + " holds a line of " + claimName(k) + ", which is gone");
      // The first line of a claim creates its entry with three zeros.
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
    // A claim that is absent is passed over here; whether it should be there is decided by the
    // checks on stored and deleted claims.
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

  // Worksheet saves: the whole inventory is the old or the new one, and no line is without its plant.
  core::store::ClientTables t = data->tables();
  // No test for the claim itself is needed: if it vanished with its lines, the inventory found is
  // empty and fails unless an empty one was allowed.
  for (const auto &[k, allowed] : e.inventories) {
    const std::string now = inventory(t, k.first, k.second);
    if (!allowed.count(now)) {
      // Two problems on purpose: the first has no varying text but numbers, which the crash trial
      // masks, so equal failures are tallied together; the second carries the details.
      problems.push_back(claimName(k) + " holds an inventory no save made");
      problems.push_back(claimName(k) + " holds " + now);
    }
    std::set<std::string> plants;
    std::istringstream parts(now);
    std::vector<std::string> lines;
    // Takes "12Y" from the line "L3:12Y:5", the text between its first and last colon, and "Y12"
    // from the plant "Y12:Rose". A plant without a colon, such as "N12", is kept whole.
    for (std::string part; std::getline(parts, part, ',');)
      if (part[0] == 'L') lines.push_back(part.substr(part.find(':') + 1, part.rfind(':') - part.find(':') - 1));
      else plants.insert(part.substr(0, part.find(':')));
    for (const std::string &plant : lines) {
      const bool written = plant.back() == 'Y';
      const std::string serial = plant.substr(0, plant.find_first_not_of("0123456789"));
      // The letter moves to the front to match the plants: line "12Y" needs plant "Y12", while
      // "12N" or a bare "12" needs "N12".
      if (!plants.count((written ? "Y" : "N") + serial)) problems.push_back(claimName(k) + " holds a line without its plant");
    }
  }

  // Imports: every claim nobody else made is a whole import, and so is every one reported; a client
  // nobody else made has its claim.
  if (e.importShape) {
    std::set<std::int64_t> known;
    for (const auto &[id, values] : e.clients) known.insert(id);
    // Collects the claims that some other report accounts for. Whatever is left can only come from
    // an import, even an unreported one, and must then have exactly the reported shape.
    std::set<Claim> knownClaims;
    for (const auto &[k, no] : e.claims) knownClaims.insert(k);
    for (const auto &[k, inv] : e.inventories) knownClaims.insert(k);
    for (const auto &[k, counts] : e.lines) knownClaims.insert(k); // seeded, perhaps being deleted
    for (const auto &[k, level] : e.copied) knownClaims.insert(k);
    knownClaims.insert(e.stored.begin(), e.stored.end());
    for (const auto &[k, recno] : liveClaims) {
      if (knownClaims.count(k)) continue;
      if (counted[k] != *e.importShape) problems.push_back("an imported " + claimName(k) + " is not whole");
    }
    for (const Claim &k : e.imported)
      if (!liveClaims.count(k)) problems.push_back("the imported " + claimName(k) + " is lost");
    for (const auto &[id, recno] : liveClients) {
      if (known.count(id)) continue;
      // The first claim at or after list number 0 of this client. For client 7 with claims 6/2 and
      // 8/1 the search lands on 8/1, whose client differs, so client 7 has none.
      auto claim = liveClaims.lower_bound({id, 0});
      if (claim == liveClaims.end() || claim->first.first != id) problems.push_back("an imported client " + std::to_string(id) + " has no claim");
    }
  }
  // Copies: the claim copied is as seeded, every copy reported is whole at its level, any other new
  // claim of its client is a whole copy of either level.
  if (e.copySource) {
    const Claim &src = *e.copySource;
    for (const auto &[k, recno] : liveClaims) {
      if (k.first != src.first) continue;
      if (k == src) {
        // A pack may move a memo legitimately: the bytes are held to only while the copy runs.
        if (e.copying && claimImage(t, k.first, k.second, true, true) != e.sourceImage) problems.push_back("the copied " + claimName(k) + " was changed");
        continue;
      }
      // Compared without the raw memo bytes, since a copy's memo is stored in its own place.
      const std::string now = claimImage(t, k.first, k.second, true, false);
      auto it = e.copied.find(k);
      // A reported copy must match the image of its own level, 1 for the names and otherwise the
      // detail. One that was stored but not reported may match either.
      if (it != e.copied.end()) {
        if (now != (it->second == 1 ? e.namesImage : e.detailImage))
          problems.push_back("the copy " + claimName(k) + " does not hold what its copy stored");
      } else if (now != e.namesImage && now != e.detailImage) {
        problems.push_back("an unreported copy " + claimName(k) + " is not whole");
      }
    }
    if (!liveClaims.count(src)) problems.push_back("the copied " + claimName(src) + " is lost");
    for (const auto &[k, level] : e.copied)
      if (!liveClaims.count(k)) problems.push_back("the copy " + claimName(k) + " is lost");
  }
  for (const Claim &k : e.stored)
    if (!liveClaims.count(k)) problems.push_back("the " + claimName(k) + " the second desktop stored is lost");
  if (e.exportRecords) checkExport(clients, e, v);
  // Backups: every one that counts is whole and holds the client data as seeded (nothing else wrote
  // while the child backed up), and the newest are kept.
  if (e.backupsTaken >= 0) {
    const std::vector<core::maintenance::BackupEntry> kept =
        core::maintenance::listBackups(clients + "../backups/", clients);
    // At least as many as were reported must remain, up to the limit, and one above the limit is
    // allowed for a child killed before it removed the oldest. With a limit of 3 and 5 taken, 3 or
    // 4 pass while 2 or 5 do not.
    if (int(kept.size()) < std::min(e.backupsTaken, kBackupsKept) || kept.size() > std::size_t(kBackupsKept) + 1)
      problems.push_back(std::to_string(kept.size()) + " backups are kept after " + std::to_string(e.backupsTaken) + " were taken");
    for (const core::maintenance::BackupEntry &b : kept) {
      const std::vector<std::string> damage = core::maintenance::verifyBackup(b.folder);
      for (const std::string &p : damage) problems.push_back("a backup kept is not whole: " + p);
      // A damaged backup has been reported already and is not opened, as opening it could throw
      // and end the whole verification.
      if (!damage.empty()) continue;
      core::store::ClientData copy(b.folder);
      core::store::ClientTables ct = copy.tables();
      if (clientDataImage(ct) != e.restoreImages["X"]) problems.push_back("the backup " + b.folder + " does not hold the client data as it was");
    }
  }
  // Restores: the tables are those before the restore or the restored ones, whole.
  if (e.restorePath) {
    const std::string now = clientDataImage(t);
    // While a restore of B is under way after a finished restore of A, the tables may equal A or
    // B. A mixture of the two gives another hash and matches neither.
    if (now != e.restoreImages[e.restored] && (e.restoring.empty() || now != e.restoreImages[e.restoring]))
      problems.push_back("the client data is neither backup " + e.restored +
                         (e.restoring.empty() ? std::string() : " nor backup " + e.restoring) + " whole");
  }
  return v;
}

} // namespace crash_trial
