#pragma once

#include "core/reports/worksheet_report.h"
#include "core/worksheet/working_tables.h"
#include "core/worksheet/worksheet_screen.h"
#include "support/catalog_fixture.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// A small claim for the worksheet reports, built straight into the working tables: containers and a
// liner, caliper and high/wide lines, endorsed prices, a written agreement plant sharing a catalog
// plant's serial, uninsured loss and rehabilitation.
namespace testing_support {

struct ClaimLine {
  std::int64_t line_no;
  const char *sizetype, *position, *size;
  std::int64_t qty;
  const char *price, *price_cap, *ndsmt, *mos_recovr, *mos_market;
  std::int64_t pct_value;
  const char *price_a;
  bool uninsured;
  const char *amt_unins;
  const char *field_id;
  std::int64_t rehab;
};

inline core::worksheet::Line claimLine(const ClaimLine &c) {
  using tables::Decimal;
  core::worksheet::Line l;
  l.line_no = c.line_no;
  l.sizetype = c.sizetype;
  l.pkg = core::worksheet::pkgOf(c.sizetype);
  l.position = c.position;
  l.size = c.size;
  l.qty = c.qty;
  l.price = *Decimal::parse(c.price);
  l.price_cap = *Decimal::parse(c.price_cap);
  l.ndsmt = c.ndsmt;
  l.mos_recovr = c.mos_recovr;
  l.mos_market = *Decimal::parse(c.mos_market);
  l.pct_value = c.pct_value;
  l.pct_damage = 100 - c.pct_value;
  l.price_a = *Decimal::parse(c.price_a);
  l.uninsured = c.uninsured;
  l.amt_unins = *Decimal::parse(c.amt_unins);
  l.field_id = c.field_id;
  l.rehab = c.rehab;
  // The stored subtotals are left at 0: the reports compute their own from the quantities.
  return l;
}

inline core::worksheet::Plant claimPlant(std::int64_t serial, const char *cust_name, const char *ccode, const char *name,
                                         const char *common) {
  core::worksheet::Plant p;
  p.serial = serial;
  p.cust_name = cust_name;
  p.ccode = ccode;
  p.store_code = "DS1";
  p.cont_req = "05A-09B";
  p.grnd_req = "06A";
  p.name = name;
  p.common = common;
  return p;
}

inline constexpr std::int64_t kClaimClient = 7;

// The claim's catalog names, for the reports' composed plant names.
inline std::vector<BotnicalRow> claimBotnical() {
  return {
      {101, "B", "Acer palmatum 'Bloodgood'", "Acer", "palmatum", "", "", "Bloodgood"},
      {102, "B", "Buxus sempervirens", "Buxus", "sempervirens"},
      {103, "B", "Rhododendron x 'Nova Zembla'", "Rhododendron", "", "", "", "Nova Zembla", "", false, true},
  };
}

inline core::worksheet::WorkingTables claimTables() {
  core::worksheet::WorkingTables w(kClaimClient, 1);
  auto acer = w.addPlant(claimPlant(101, "N", "DT", "Acer palmatum 'Bloodgood'", "Bloodgood Japanese Maple"));
  auto buxus = w.addPlant(claimPlant(102, "N", "BS", "Buxus sempervirens", "Common Boxwood"));
  auto rhodo = w.addPlant(claimPlant(103, "N", "BS", "Rhododendron x 'Nova Zembla'", "Nova Zembla Rhododendron"));
  auto azalea = w.addPlant(claimPlant(101, "Y", "DS", "Native Azalea Selection", "Grower's Azalea"));
  //            no  type pos     size          qty  price    cap      nd  recovr    mkt    val price_a  unins  amt     fid rehab
  w.addLine(acer, claimLine({1, "C", "8B00", "#3", 12, "24.50", "24.50", " ", "  6.00", "3.00", 60, "14.70", false, "0", "A1", 0}));
  w.addLine(acer, claimLine({2, "C", "5A00", "LINER 2.25", 200, "1.10", "1.25", " ", "D", "0", 0, "0.00", false, "0", "A2", 0}));
  w.addLine(acer, claimLine({3, "D", "1A00", "1\" CAL", 5, "130.00", "100.00", "e", " 12.00", "6.00", 50, "65.00", true, "15.00", "B1", 2}));
  w.addLine(acer, claimLine({4, "S", "2C00", "4-5'", 3, "150.00", "100.00", "E", "S", "0", 25, "40.00", false, "0", "B2", 0}));
  w.addLine(buxus, claimLine({5, "C", "9A00", "#5", 40, "18.75", "20.00", " ", "  3.50", "2.00", 80, "15.00", true, "2.25", "A1", 0}));
  w.addLine(buxus, claimLine({6, "C", "7Q99", "#2", 25, "12.00", "12.00", " ", "U", "0", 100, "12.00", false, "0", "A3", 0}));
  w.addLine(rhodo, claimLine({7, "C", "7Q98", "LINER 4\"", 150, "3.00", "2.00", "e", "  2.00", "1.00", 90, "2.70", false, "0", "A2", 0}));
  w.addLine(rhodo, claimLine({8, "D", "0A00", "1/2\" CAL", 9, "45.00", "45.00", " ", "  8.00", "4.00", 70, "31.50", false, "0", "B1", 3}));
  w.addLine(azalea, claimLine({9, "C", "8B00", "#3", 7, "30.00", "0", " ", " 10.00", "5.00", 40, "12.00", true, "6.00", "A4", 0}));
  w.addLine(azalea, claimLine({10, "D", "1A00", "1\" CAL", 4, "80.00", "0", " ", "  4.00", "2.00", 55, "44.00", false, "0", "B3", 1}));
  return w;
}

// The claim's header as the worksheet reports print it, and its crop types' descriptions.
inline core::worksheet::ClaimHeader claimHeader() {
  core::worksheet::ClaimHeader h;
  h.client_id = kClaimClient;
  h.list_no = 1;
  h.clientname = "Carter Nursery & Gardens";
  h.policy = "FL300";
  h.claim_no = 12;
  h.date_loss = tables::Date{2008, 4, 15};
  h.cause = "Hurricane";
  h.coninstype = 2;
  h.fginstype = 3;
  h.zone = "09B";
  h.loc_state = "FL";
  h.loc_county = "Dade";
  h.cropyear = "2008";
  return h;
}

inline const std::map<std::string, std::string> &claimCropTypes() {
  static const std::map<std::string, std::string> types = {
      {"BS", "Broadleaf Evergreen Shrubs"}, {"DS", "Deciduous Shrubs"}, {"DT", "Deciduous Trees"}};
  return types;
}

// The report a worksheet report call hands to the report runner.
inline core::reports::WorksheetReport captured(const std::function<void(const core::reports::WorksheetReporti &)> &run) {
  core::reports::WorksheetReport out;
  run([&](const core::reports::WorksheetReport &r) { out = r; });
  return out;
}

} // namespace testing_support
