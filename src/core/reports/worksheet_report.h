#pragma once

#include "core/catalog/name_composition.h"
#include "core/shell/ui.h"
#include "core/worksheet/working_tables.h"
#include "tables/decimal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tables {
class Table;
}

// The worksheet reports' data: `r1_list`, the open claim's line items of one practice (or of the
// partial worksheet's selection) joined with their plants, in the order the reports run.
namespace core::reports {

using tables::Decimal;

inline constexpr const char *kNoDetail = "There is no detail for this report!";
inline constexpr const char *kNoPlantsMatch = "No plants match the criteria selected!";
inline constexpr const char *kWorksheetTitle = "Appraisal Worksheet";
inline constexpr const char *kRehabTitle = "Rehab Plant Value";
inline constexpr const char *kPartialTitle = "Partial Appraisal Worksheet";

// A record of `r1_list`. Texts are blank-filled as the working tables hold them.
struct R1Row {
  std::int64_t serial = 0;
  std::string cust_name;   // with serial, the plant the line belongs to
  std::string sccode;      // "zz" for a liner, else the plant's crop type code
  std::string ccode;
  std::int64_t line_no = 0;
  std::string name, common, w_a, pkg;
  std::string store_code, cont_req, cont_nreq, grnd_req;
  std::string custom;
  std::string size, position;
  Decimal price, price_cap;
  std::string flag; // "* " below the maximum price, else "  ", "*e" or "*E" by the endorsement
  std::int64_t qty = 0, rehab = 0;
  std::string mos_recovr;
  Decimal mos_market;
  std::int64_t pct_damage = 0, pct_value = 0;
  Decimal price_a;
  bool uninsured = false;
  Decimal amt_unins;
  std::int64_t subtotal = 0, subtotal_a = 0, subtotal_ui = 0; // whole units
  std::string sizetype, field_id;

  bool liner() const { return sccode == "zz"; }
  bool writtenAgreement() const { return w_a == "Y"; }
};

// The price flag of a line.
std::string priceFlag(const Decimal &price, const Decimal &price_cap, std::string_view ndsmt);

// One record of `r1_list` from a line and its plant.
R1Row r1Row(const worksheet::Line &line, const worksheet::Plant &plant);

// Sorts into the report's order: practice (the first five characters of `pkg`), `sccode`, `name`,
// `sizetype`, `position`; lines equal in all of these by line number.
void orderR1(std::vector<R1Row> &rows);

// `r1_list` of `ap_rep1` (`rehab` false) or `ap_reprehab` (`rehab` true): the claim's lines of the
// practice's size types ("C" containers; anything else caliper and high/wide), with their plants;
// for the rehabilitation report only the lines with a rehabilitation value above 0.
std::vector<R1Row> r1_list(const worksheet::WorkingTables &w, std::int64_t client, std::string_view practice,
                           bool rehab);

// "Y" when a row is a written agreement line, else "N".
std::string any_w_a(const std::vector<R1Row> &rows);

// --- The partial worksheet's selection -----------------------------------------------------------

struct Rep2Selection {
  bool lb_unonly = false;
  bool lb_waonly = false;
  int lb_ptopt = 1;        // 1 all plant types, 2 the crop type of `thisccode`, 3 liners
  std::string thisccode;   // the crop type list's entry: code, a blank, description
  int lb_endorsement = 1;  // 1 no filter, 2 price endorsed, 3 endorsed 50% or more above the maximum
  int lb_cropopt = 1;      // 1 containers, 2 field grown
};

bool rep2Selects(const Rep2Selection &s, const R1Row &row);
// The lines of the claim that meet every condition of the selection, in the report's order.
std::vector<R1Row> rep2_rows(const worksheet::WorkingTables &w, std::int64_t client, const Rep2Selection &s);
// The selection as the report states it.
std::string criteria(const Rep2Selection &s);

// --- The calls of the runner ---------------------------------------------------------------------

// What a worksheet report hands to its layout and the runner.
struct WorksheetReport {
  std::string layout; // "ap_rep1", "ap_reprehab" or "ap_repPartial"
  std::string title;
  std::string practice;
  std::string criteria;
  std::string any_w_a;
  int newpage = 0;
  std::vector<R1Row> rows;
};

// What a worksheet report's file is named after, besides its title: the practice where the title
// leaves it open, the policy and the claim ("Containers FL-1001 claim 1-2"), so that the container
// and field-grown worksheets of a claim, and the same report of two claims, never share a name.
std::string reportFileAbout(const WorksheetReport &report, std::string_view policy, std::int64_t client_id,
                            std::int64_t list_no);

// The report runner for a worksheet report: lays it out and shows the destination screen. It is
// handed the report to keep, so that a large one is never held twice.
using WorksheetReporti = std::function<void(WorksheetReport)>;

// `ap_rep1` / `ap_reprehab`: builds `r1_list` and runs it, or says there is nothing to print.
void ap_rep1(const worksheet::WorkingTables &w, Ui &ui, const WorksheetReporti &reporti, std::int64_t client,
             std::string_view practice);
void ap_reprehab(const worksheet::WorkingTables &w, Ui &ui, const WorksheetReporti &reporti, std::int64_t client,
                 std::string_view practice);

// --- Plant names for print -----------------------------------------------------------------------

// A plant's name as two lines printed one over the other: the italic runs and the upright runs,
// each holding blanks where the other has text. A written agreement name is upright only.
struct PrintedName {
  std::string italic, upright;
};

// The printed names of the rows' plants in Arial of `size`, by the loaded width tables: a catalog
// plant's commercial name, else its botanical one, as the worksheet names it.
// `progress` is told the rows named so far, every so many rows; it may stop the work by throwing.
using Counted = std::function<void(std::size_t done, std::size_t total)>;
std::vector<PrintedName> printedNames(const std::vector<R1Row> &rows, tables::Table &botnical,
                                      const catalog::PrinterWidths &widths, int size, const Counted &progress = {});

} // namespace core::reports
