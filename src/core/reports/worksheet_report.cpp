/*
 * Builds the rows of the worksheet reports from the working tables and hands them to the report
 * runner. `joined` pairs the open claim's lines with their plants, keeps those a condition accepts
 * and sorts them; `r1_list` and `rep2_rows` differ only in the condition they pass. `ap_rep1` and
 * `ap_reprehab` send their list through `run`, which alerts when it is empty and otherwise moves
 * it into the report. The rows are copies, so the tables are only read. Names for print are worked
 * out separately, one for each row in the same order.
 */
#include "core/reports/worksheet_report.h"

#include "core/worksheet/line_valuation.h"
#include "tables/table.h"
#include "tables/text.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace core::reports {

namespace text = tables::text;
using worksheet::Line;
using worksheet::Plant;
using worksheet::WorkingTables;

namespace {

// The product is rounded before its whole part is taken: 3 at 2.25 is 6.75 and gives 7, where the
// whole part alone would give 6. Each row is rounded by itself, so a sum of subtotals can differ
// from a rounded sum.
std::int64_t wholeUnits(std::int64_t qty, const Decimal &price) { return (Decimal(qty) * price).round(0).wholePart(); }

// The result is a view into `pkg` and holds only while that string lives unchanged. A text shorter
// than five characters is taken whole.
std::string_view practiceOf(const std::string &pkg) { return std::string_view(pkg).substr(0, std::min<std::size_t>(5, pkg.size())); }

bool sizeTypeOf(std::string_view practice, const Line &line) {
  return practice == "C" ? line.sizetype == "C" : (line.sizetype == "D" || line.sizetype == "S");
}

// Every live line of the claim with its plant; a line whose plant is not loaded has nothing to join.
template <class Keep>
std::vector<R1Row> joined(const WorkingTables &w, std::int64_t client, Keep keep) {
  std::vector<R1Row> rows;
  // Only the claim held in the working tables can be listed; another client number gives an empty
  // list, which `run` reports as no detail.
  if (client != w.client_id()) return rows;
  // Room for every line at once: growing by doubling would hold the rows twice on the way (room
  // never used is never touched, so it costs no memory).
  rows.reserve(w.lineCount());
  // The plants by identity, looked up once each rather than searched for every line; the first in
  // name order wins, as the worksheet's own look-up finds it.
  std::map<std::pair<std::int64_t, std::string_view>, worksheet::PlantId> plants;
  for (worksheet::PlantId id : w.byName()) plants.emplace(std::make_pair(w.plant(id).serial, text::trimRight(w.plant(id).cust_name)), id);
  w.forEachLine([&](worksheet::LineId, const Line &line) {
    if (line.client_id != client) return;
    // Trailing blanks are trimmed here as in the map's keys, so a blank-filled "Y " and a plain
    // "Y" lead to the same plant.
    const auto plant = plants.find({line.serial, text::trimRight(line.cust_name)});
    if (plant == plants.end()) return;
    R1Row row = r1Row(line, w.plant(plant->second));
    if (keep(line, row)) rows.push_back(std::move(row));
  });
  orderR1(rows);
  return rows;
}

} // namespace

// A price below the maximum decides first, whatever the endorsement: 8 against 10 gives "* " even
// with "E". At 10 against 10 the endorsement counts: blank gives two blanks, "E" gives "*E".
std::string priceFlag(const Decimal &price, const Decimal &price_cap, std::string_view ndsmt) {
  if (price < price_cap) return "* ";
  if (text::trim(ndsmt).empty()) return "  ";
  return "*" + std::string(ndsmt.substr(0, 1));
}

R1Row r1Row(const Line &line, const Plant &plant) {
  R1Row r;
  r.serial = plant.serial;
  r.cust_name = plant.cust_name;
  r.ccode = plant.ccode;
  // "zz" sorts behind codes made of digits or capitals, which puts the liners last within a
  // practice, and `R1Row::liner()` recognises them by it. The plant's real code stays in `ccode`,
  // which the partial worksheet's selection compares.
  r.sccode = line.liner() ? "zz" : plant.ccode;
  r.line_no = line.line_no;
  r.name = plant.name;
  r.common = plant.common;
  r.w_a = line.w_a;
  r.pkg = line.pkg;
  r.store_code = plant.store_code;
  r.cont_req = plant.cont_req;
  r.cont_nreq = plant.cont_nreq;
  r.grnd_req = plant.grnd_req;
  r.custom = line.custom;
  r.size = line.size;
  r.position = line.position;
  r.price = line.price;
  r.price_cap = line.price_cap;
  r.flag = priceFlag(line.price, line.price_cap, line.ndsmt);
  r.qty = line.qty;
  r.rehab = line.rehab;
  r.mos_recovr = line.mos_recovr;
  r.mos_market = line.mos_market;
  r.pct_damage = line.pct_damage;
  r.pct_value = line.pct_value;
  r.price_a = line.price_a;
  r.uninsured = line.uninsured;
  r.amt_unins = line.amt_unins;
  r.subtotal = wholeUnits(line.qty, line.price);
  r.subtotal_a = wholeUnits(line.qty, line.price_a);
  r.subtotal_ui = wholeUnits(line.qty, line.amt_unins);
  r.sizetype = line.sizetype;
  r.field_id = line.field_id;
  return r;
}

// `std::sort` does not keep equal elements in their earlier order, so `line_no` as the last key is
// what settles them. The tuples hold references to the temporary `practiceOf` views, which live
// only until the comparison ends; do not store the tuples in variables.
void orderR1(std::vector<R1Row> &rows) {
  std::sort(rows.begin(), rows.end(), [](const R1Row &a, const R1Row &b) {
    return std::forward_as_tuple(practiceOf(a.pkg), a.sccode, a.name, a.sizetype, a.position, a.line_no) <
           std::forward_as_tuple(practiceOf(b.pkg), b.sccode, b.name, b.sizetype, b.position, b.line_no);
  });
}

std::vector<R1Row> r1_list(const WorkingTables &w, std::int64_t client, std::string_view practice, bool rehab) {
  const std::string kind = practice == "C" ? "C" : "F";
  // The practice is judged here by the line's size type, whereas `rep2Selects` judges it by the
  // first letter of `pkg`.
  return joined(w, client, [&](const Line &line, const R1Row &) { return sizeTypeOf(kind, line) && (!rehab || line.rehab > 0); });
}

std::string any_w_a(const std::vector<R1Row> &rows) {
  return std::any_of(rows.begin(), rows.end(), [](const R1Row &r) { return r.writtenAgreement(); }) ? "Y" : "N";
}

// --- partial worksheet -----------------------------------------------------------------------------

bool rep2Selects(const Rep2Selection &s, const R1Row &row) {
  if (s.lb_unonly && !row.uninsured) return false;
  // The code is compared over the length of the chosen entry's code: no entry chosen matches every code.
  if (s.lb_ptopt == 2 && !text::prefixEquals(row.ccode, text::trimRight(s.thisccode.substr(0, std::min<std::size_t>(2, s.thisccode.size())))))
    return false;
  // The position is compared as text, character by character, not as a number: "10" would come
  // before "9".
  if (s.lb_ptopt == 3 && !(std::string_view(row.position) < worksheet::linercutoff)) return false;
  // The price must be strictly above the maximum, so one equal to it does not count as endorsed.
  // `w_a` must be exactly "N"; a blank one fails as well.
  if (s.lb_endorsement == 2 && !(row.price > row.price_cap && row.w_a == "N")) return false;
  if (s.lb_endorsement == 3 && !(worksheet::upperEndorsement(row.price, row.price_cap) && row.w_a == "N")) return false;
  // Together with endorsement choice 2 or 3 this selects nothing, since those require "N" in the
  // same field.
  if (s.lb_waonly && row.w_a != "Y") return false;
  // One practice is always in force: 1 means containers and any other value field grown. A row
  // with an empty `pkg` belongs to neither.
  const char practice = s.lb_cropopt == 1 ? 'C' : 'F';
  return !row.pkg.empty() && row.pkg[0] == practice;
}

std::vector<R1Row> rep2_rows(const WorkingTables &w, std::int64_t client, const Rep2Selection &s) {
  return joined(w, client, [&](const Line &, const R1Row &row) { return rep2Selects(s, row); });
}

// The practice is always added, so the text is never empty. The parts carry their own blanks and
// only "AND " goes between them: uninsured only with containers gives "Only Uninsured Loss AND
// Only Containers  ".
std::string criteria(const Rep2Selection &s) {
  std::vector<std::string> parts;
  if (s.lb_unonly) parts.emplace_back("Only Uninsured Loss ");
  if (s.lb_ptopt == 2) parts.push_back(" Only Plant Type  = " + text::pad(s.thisccode.substr(0, std::min<std::size_t>(2, s.thisccode.size())), 2) + " ");
  else if (s.lb_ptopt == 3) parts.emplace_back("Only Liners ");
  if (s.lb_endorsement == 2) parts.emplace_back(" Only Price Endorsed Plants ");
  else if (s.lb_endorsement == 3) parts.emplace_back(" Only Price Endorsed Plants Upgraded 50% or more ");
  if (s.lb_waonly) parts.emplace_back("Only Written Agreements ");
  parts.emplace_back(s.lb_cropopt == 1 ? "Only Containers  " : "Only Field Grown ");
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "AND " : "") + parts[i];
  return out;
}

std::string reportFileAbout(const WorksheetReport &report, std::string_view policy, std::int64_t client_id,
                            std::int64_t list_no) {
  std::string about;
  // The rehabilitated plant value is field grown by its nature; the other two are either.
  if (report.layout != "ap_reprehab") about = report.practice == "C" ? "Containers " : "Field Grown ";
  // A blank policy is left out together with its separating blank: field grown, client 7, list 3
  // gives "Field Grown claim 7-3".
  const std::string_view p = text::trim(policy);
  if (!p.empty()) about += std::string(p) + ' ';
  return about + "claim " + std::to_string(client_id) + '-' + std::to_string(list_no);
}

// --- the runner's calls ------------------------------------------------------------------------------

namespace {

void run(std::vector<R1Row> rows, Ui &ui, const WorksheetReporti &reporti, std::string layout, std::string title,
         std::string_view practice) {
  // The report is the message: the status line says nothing while it is shown.
  ui.status("");
  if (rows.empty()) {
    ui.alert(kNoDetail);
    return;
  }
  // Braced initialisers are evaluated from left to right, so `any_w_a` reads the rows before the
  // last one moves them away. Keep `rows` the last member of `WorksheetReport`, or the flag would
  // be taken from an emptied list.
  WorksheetReport report{std::move(layout), std::move(title), std::string(practice), {}, any_w_a(rows), 0, std::move(rows)};
  reporti(std::move(report));
}

} // namespace

// The practice goes into the report as given, and `reportFileAbout` later tests it for "C".
void ap_rep1(const WorkingTables &w, Ui &ui, const WorksheetReporti &reporti, std::int64_t client, std::string_view practice) {
  run(r1_list(w, client, practice, false), ui, reporti, "ap_rep1", kWorksheetTitle, practice);
}

void ap_reprehab(const WorkingTables &w, Ui &ui, const WorksheetReporti &reporti, std::int64_t client,
                 std::string_view practice) {
  run(r1_list(w, client, practice, true), ui, reporti, "ap_reprehab", kRehabTitle, practice);
}

// --- printed names -----------------------------------------------------------------------------------

std::vector<PrintedName> printedNames(const std::vector<R1Row> &rows, tables::Table &botnical,
                                      const catalog::PrinterWidths &widths, int size, const Counted &progress) {
  // Names are kept by serial, so a plant on many lines is looked up and composed once.
  std::map<std::int64_t, PrintedName> catalogNames;
  std::vector<PrintedName> names;
  names.reserve(rows.size());
  for (const R1Row &r : rows) {
    // `names` grows by one for each row, so its size is the count done: 2500 rows report 0, 1024
    // and 2048 here, then 2500 after the loop.
    if (progress && names.size() % 1024 == 0) progress(names.size(), rows.size());
    // This comes before the look-up by serial because a serial identifies a plant only together
    // with `cust_name`; otherwise such a row could be given a catalog plant's name.
    if (r.cust_name == "Y") {
      names.push_back({{}, std::string(text::trim(r.name))});
      continue;
    }
    auto it = catalogNames.find(r.serial);
    if (it == catalogNames.end()) {
      auto parts = catalog::findName(botnical, "C", r.serial);
      if (!parts) parts = catalog::findName(botnical, "B", r.serial);
      // Both strings are composed from the same parts, widths and size, so that they fit over each
      // other in print. A serial found under neither kind falls back to the row's own name,
      // upright, and that result is kept too.
      PrintedName name = parts ? PrintedName{catalog::make_ital(widths, *parts, "Arial", size, "I"),
                                             catalog::make_ital(widths, *parts, "Arial", size, "R")}
                               : PrintedName{{}, std::string(text::trim(r.name))};
      it = catalogNames.emplace(r.serial, std::move(name)).first;
    }
    names.push_back(it->second);
  }
  if (progress) progress(rows.size(), rows.size());
  return names;
}

} // namespace core::reports
