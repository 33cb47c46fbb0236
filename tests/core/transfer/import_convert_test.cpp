// The conversion of imported files over the sample catalog: each case gives the file's records, what
// the user does in the change state and county dialog, and the rows and exception text expected.
#include "conversion_fixture.h"

#include <gtest/gtest.h>

namespace {
using namespace conversion_fixture;
using core::clients::ChgsControl;
using core::clients::ChgsScreen;
using core::transfer::Conversion;

// Report lines end in a bare carriage return. The reports are compared as whole strings, so each
// CR counts, blank lines included.
const std::string CR = "\r";
const std::string kReduced = "These plant size prices were reduced due to insurance price and/or endorsement changes.";
const std::string kFlags = "Catalog-Endorsement flags were invalid and reset to defaults.";
// Opens the expected report for plant lists and older claim files, whichever types the file names.
// For an xc4 claim that keeps its types no such lines are expected.
const std::string kTypes33 = "User specified Container insurance type as Buy-Up by Share" + CR +
                             "User specified Field Grown insurance type as Buy-Up by Share" + CR;

// Sample catalog plants: 10530 is a container and field-grown plant of office DA (California) with
// container caps 1.62 (position 2100) and field caps 43.70 (0100); 10560 is field-grown only there and
// has a commercial name; 10020 and 10030 are annuals of every office (caps 0.12 and 0.13 at 1010);
// 12050 is not listed in office DA.
Values caList(std::string contE = "Y", std::string fieldE = "Y") {
  // The list half of a claim record. Only the two endorsements vary by argument; a case that needs
  // another value changes the returned map. Both insurance types are 3, and the zone 09B agrees
  // with the county, so an unchanged list gives no finding of its own.
  return {{"client_id", "7"}, {"policy", "P-1"}, {"c_name", "Green Acres"}, {"loc_state", "CA"},
          {"loc_county", "Alameda"}, {"zone", "09B"}, {"coninstype", "3"}, {"fginstype", "3"},
          {"contndsmt", contE}, {"fieldndsmt", fieldE}, {"loc_ndsmt", "T"}, {"fieldrehab", "N"},
          {"list_no", "1"}, {"claim_no", "55"}, {"cropyear", "2008"}};
}
Values plantListOf(std::string state, std::string county, std::string zone) {
  // A plant list names no insurance types, claim number or crop year, and both endorsements are N.
  // The reference is here so a case can follow it into the converted row.
  return {{"client_id", "3"}, {"c_name", "Grower Joe"}, {"loc_state", state}, {"loc_county", county},
          {"zone", zone}, {"list_no", "1"}, {"contndsmt", "N"}, {"fieldndsmt", "N"}, {"reference", "REF-9"}};
}
// A line's values before and after loss, as every line screen stores them.
void withSubtotals(Values &v) {
  // Quantity and price must already be in the map, since both are parsed unchecked. Ten plants at
  // 1.62 make 16.2, stored as "16".
  const tables::Decimal qty = *tables::Decimal::parse(v["qty"]);
  v["subtotal"] = (qty * *tables::Decimal::parse(v["price"])).round(0).toString(0);
  // A line without a price after loss, as custom() builds, counts as zero here.
  v["subtotal_a"] = (qty * *tables::Decimal::parse(v.count("price_a") ? v["price_a"] : "0")).round(0).toString(0);
}

Values line(int lineNo, int serial, std::string sizetype, std::string position, std::string price, std::string flag,
            std::string name = "") {
  // The price after loss starts equal to the price although the damage is 20 percent, so a value
  // worked out from the damage can be told from one taken from the file. A price or quantity
  // changed after the call leaves the subtotals as they were.
  Values v{{"line_no", std::to_string(lineNo)}, {"serial", std::to_string(serial)}, {"cust_name", "N"},
           {"ccode", "BE"}, {"position", position}, {"sizetype", sizetype},
           {"pkg", sizetype == "C" ? "Container" : "Field-Cal"}, {"w_a", "N"}, {"mos_recovr", "U"},
           {"pct_damage", "20"}, {"price", price}, {"ndsmt", flag}, {"price_a", price}, {"amt_unins", "0.10"},
           {"qty", "10"}, {"field_id", "A1"}};
  // Left out when empty, so the test loop can put in the current catalog name. A case about
  // renamed plants passes its own.
  if (!name.empty()) v["name"] = name;
  withSubtotals(v);
  return v;
}
Values custom(int lineNo, std::string name, std::string sizetype, std::string pkg) {
  // A written agreement plant, marked by cust_name Y. An empty pkg also blanks position and field
  // ID, which makes a row that holds only the plant's name data. Price 5.00 and cap 6.00 appear in
  // no catalog entry named above, so they can be traced to the file.
  Values v{{"line_no", std::to_string(lineNo)}, {"serial", "1"}, {"cust_name", "Y"}, {"w_a", "Y"},
           {"ccode", "RO"}, {"name", name}, {"store_code", "PW2"}, {"cont_req", "05A-10B"}, {"grnd_req", "05A"},
           {"position", pkg.empty() ? "" : "2100"}, {"sizetype", sizetype}, {"pkg", pkg}, {"price", "5.00"},
           {"price_cap", "6.00"}, {"qty", "4"}, {"pct_damage", "0"}, {"field_id", pkg.empty() ? "" : "A1"}};
  withSubtotals(v);
  return v;
}
Values grower(int serial, std::string catprice, std::string flag) {
  // Carries the grower's own price as catprice and has no price, line number or field ID. Position
  // 1010 is where the annuals 10020 and 10030 have their caps.
  return {{"serial", std::to_string(serial)}, {"ccode", "AN"}, {"position", "1010"}, {"size", "288 Plug"},
          {"pkg", "Container"}, {"sizetype", "C"}, {"catprice", catprice}, {"qty", "100"}, {"ndsmt", flag}};
}

// One expected row, in the order of the result. Dropped rows are still in the result, marked, and
// so are listed here too; a line refused outright has no entry.
struct RowExpect {
  std::int64_t serial;
  bool dropped;
  std::string price, ndsmt;
};

struct Case {
  const char *what;
  Kind kind;
  Values list;
  std::vector<Values> lines;
  // What the user changes in the dialog; left empty when the case makes no choice there.
  std::function<void(ChgsScreen &)> inDialog;
  // 2 imports the line items with the plants, 1 the plant names only.
  int detail;
  // A function and not a string, because the plant names in the report come from the catalog of
  // the run.
  std::function<std::string(Converting &)> expectedText;
  std::vector<RowExpect> rows;
  // Further checks on the rows or the alerts; may be empty.
  std::function<void(Converting &, const Conversion &)> more;
};

struct ConversionCases : ::testing::Test, Converting {};

TEST_F(ConversionCases, RowsAndFindingsAsTheRulesSay) {
  // Catalog names padded to the 55 characters most report sections print.
  auto nm = [](Converting &c, int serial) { return pad(c.name(serial), 55); };
  // The entry for one plant size: five blanks, the padded name, a blank, and the size padded to
  // 11.
  auto sizeLine = [&](Converting &c, int serial, std::string size) {
    return std::string(5, ' ') + nm(c, serial) + " " + pad(size, 11) + CR;
  };
  const std::vector<Case> cases = {
      {"valid flags and prices within the elected endorsements",
       Kind::xc4, caList(), {line(1, 10530, "C", "2100", "1.62", ""), line(2, 10530, "D", "0100", "50.00", "e")}, {}, 2,
       [](Converting &) { return std::string(); },
       {{10530, false, "1.62", ""}, {10530, false, "50.00", "e"}},
       [](Converting &, const Conversion &k) {
         // pct_value 80 is what 20 percent damage leaves, and 10 plants at 0.10 uninsured make the
         // 1 of subtotal_u. The second line keeps its 50.00 although the field cap is 43.70,
         // because it is flagged e and the list has the field endorsement.
         const auto &r = k.rows[0].r;
         EXPECT_EQ(r.number("pct_value").toString(), "80");
         EXPECT_EQ(r.number("price_cap").toString(), "1.62");
         EXPECT_EQ(r.number("subtotal_u").toString(), "1");
         EXPECT_EQ(k.rows[1].r.number("line_no").toString(), "2");
         EXPECT_EQ(k.rows[1].r.text("fieldrehab"), "N");
         EXPECT_EQ(k.rso, "DA");
       }},
      {"subtotals that are not the quantity times the prices: worked out again and named, the right ones kept",
       Kind::xc4, caList(),
       {[] { auto v = line(1, 10530, "C", "2100", "1.62", ""); v["subtotal"] = "0"; v["subtotal_a"] = "0"; return v; }(),
        [] { auto v = line(2, 10530, "D", "0100", "40.00", ""); v["price_a"] = "31.25"; v["subtotal_a"] = "312"; return v; }(),
        [] { auto v = line(3, 10530, "D", "0100", "33.35", ""); v["price_a"] = "0.05"; v["qty"] = "3"; return v; }()},
       {}, 2, [&](Converting &c) {
         // The sizes are named with 1 in before 2 1/4 in, though the file gives the 2 1/4 in line
         // first.
         return CR + "The subtotals of these plant sizes were not their quantity times their prices and were worked out again." +
                CR + sizeLine(c, 10530, "1 in") + sizeLine(c, 10530, "2 1/4 in");
       },
       {{10530, false, "1.62", ""}, {10530, false, "40.00", ""}, {10530, false, "33.35", ""}},
       [](Converting &, const Conversion &k) {
         // 10 times 1.62 is 16.2, so 16 replaces the 0 of the file, before and after loss alike.
         EXPECT_EQ(k.rows[0].r.number("subtotal").toString(), "16");
         EXPECT_EQ(k.rows[0].r.number("subtotal_a").toString(), "16");
         EXPECT_EQ(k.rows[1].r.number("subtotal_a").toString(), "313"); // 312.5, half away from zero
         EXPECT_EQ(k.rows[2].r.number("subtotal").toString(), "100");   // 100.05, as the file has it
         // 3 times 0.05 is 0.15, which rounds to 0: a subtotal of zero can be right.
         EXPECT_EQ(k.rows[2].r.number("subtotal_a").toString(), "0");
       }},
      {"1.4 times the maximum with E on an endorsed practice: flags reset, the price stays",
       Kind::xc4, caList(), {line(1, 10530, "C", "2100", "2.27", "E")}, {}, 2,
       [](Converting &) { return CR + kFlags + CR + CR; },
       {{10530, false, "2.27", "e"}}, {}},
      {"E on a container line of a list without the container endorsement: lowered to the maximum",
       Kind::xc4, caList("N", "Y"), {[] { auto v = line(1, 10530, "C", "2100", "2.50", "E"); v["amt_unins"] = "1.00"; return v; }()},
       {}, 2, [&](Converting &c) { return CR + kReduced + CR + sizeLine(c, 10530, "2 1/4 in"); },
       {{10530, false, "1.62", ""}},
       [](Converting &, const Conversion &k) {
         // Lowering the price reworks the values that hang on it: 80 percent of 1.62 is 1.296, so
         // 1.30 after loss; the uninsured amount becomes 1.62 less 1.30, 0.32 in place of 1.00;
         // and the subtotals are 13 and 16 for ten plants.
         const auto &r = k.rows[0].r;
         EXPECT_EQ(r.number("price_a").toString(), "1.30");
         EXPECT_EQ(r.number("amt_unins").toString(), "0.32");
         EXPECT_EQ(r.number("subtotal_a").toString(), "13");
         EXPECT_EQ(r.number("subtotal").toString(), "16");
       }},
      {"an older claim file: sizes from the practice, prices above the maximum lowered, custom names refused",
       Kind::xc3, [] { auto v = caList("Y", "Y"); v.erase("coninstype"); v.erase("fginstype"); return v; }(),
       {[] { auto v = line(1, 10530, "", "2100", "2.00", "E"); v["pkg"] = "Container"; return v; }(), custom(2, "My Custom Fern", "C", "Container")},
       {}, 2,
       [&](Converting &c) {
         // Both endorsements are Y in this file and still come out as N, so the E on the line
         // counts for nothing and 2.00 falls to the cap of 1.62. The custom plant is named in the
         // report and gets no row.
         return kTypes33 + "User specified Container insurance Price Endorsement to N" + CR +
                "User specified Field Grown insurance Price Endorsement to N" + CR + CR + kReduced + CR +
                sizeLine(c, 10530, "2 1/4 in") + CR + "These custom plant names could not be imported." + CR +
                std::string(5, ' ') + pad("My Custom Fern", 55) + CR;
       },
       {{10530, false, "1.62", ""}},
       [](Converting &, const Conversion &k) {
         // The file left sizetype blank; C comes from the package, Container.
         EXPECT_EQ(k.rows[0].r.text("sizetype"), "C");
         EXPECT_EQ(k.rows[0].r.number("price_a").toString(), "1.30");
       }},
      {"a claim plant the region does not list",
       Kind::xc4, caList(), {line(1, 12050, "C", "2100", "1.00", "", "Pinus elliottii")}, {}, 2,
       [](Converting &) {
         // The name is the one in the file, and the plant gets no row at all.
         return CR + "No detail exists for these plants and they may not import." + CR + std::string(5, ' ') +
                pad("Pinus elliottii", 55) + CR;
       },
       {}, {}},
      {"a plant list plant the region does not list",
       Kind::xp4, plantListOf("CA", "Alameda", "09B"), {[] { auto v = grower(12050, "1.00", ""); v["name"] = "Pinus elliottii"; return v; }()},
       {}, 2,
       [](Converting &) {
         // The same missing plant as in the case before, but a plant list has its own sentence for
         // it, after the lines on insurance types.
         return kTypes33 + CR + "Unable to import these plants." + CR + std::string(5, ' ') + pad("Pinus elliottii", 55) + CR;
       },
       {}, {}},
      {"a renamed catalog plant whose crop type changed too",
       Kind::xc4, caList(), {[] { auto v = line(1, 10560, "D", "0100", "43.70", "", "Magnolia grandiflora 'TMGH'"); v["ccode"] = "DT"; return v; }()},
       {}, 2,
       [&](Converting &c) {
         // One line gives two findings, the crop type first and then the name. The first prints
         // the catalog name as it is, the second pads both names to 55, so the two formats cannot
         // share a helper.
         return CR + "The plant type has changed for these plants." + CR + std::string(5, ' ') + c.name(10560) + CR +
                std::string(11, ' ') + "was DT is now BE" + CR + CR + CR + "These plant names have been changed." + CR +
                std::string(10, ' ') + pad("Magnolia grandiflora 'TMGH'", 55) + CR + "   is now " + nm(c, 10560) + CR + CR;
       },
       {{10560, false, "43.70", ""}}, {}},
      {"Dade in Florida becomes Miami-Dade, with the zone of Miami-Dade",
       Kind::xp4, plantListOf("FL", "Dade", "10B"), {grower(10020, "0.10", "")}, {}, 2,
       [](Converting &) { return kTypes33 + CR + "Field ID is required for all plants." + CR; },
       {{10020, false, "0.12", ""}},
       [](Converting &, const Conversion &k) {
         // The county column is padded, so the trailing blanks go before the comparison.
         EXPECT_EQ(tables::text::trimRight(k.rows[0].r.text("loc_county")), "Miami-Dade");
         EXPECT_EQ(k.rows[0].r.text("zone"), "10B");
         // The grower's 0.10 is kept beside the row, while its price is the catalog's 0.12. The
         // reference comes back padded to 11 characters.
         EXPECT_EQ(k.rows[0].catprice.toString(), "0.10");
         EXPECT_EQ(k.rows[0].reference, "REF-9      ");
       }},
      {"a Florida county that only begins with Dade becomes Miami-Dade too",
       Kind::xp4, plantListOf("FL", "Dadeland", "10B"), {grower(10020, "0.10", "")}, {}, 2,
       // Its zone is still looked up under the county the file names, which the list lacks.
       [&](Converting &c) {
         // Compare the case before: the file gives the same zone 10B there and no zone finding
         // follows. Here the lookup fails, which is reported as a changed zone, and the plant is
         // dropped for it.
         return kTypes33 + "The hardiness zone for this list was changed." + CR + CR + CR +
                "Field ID is required for all plants." + CR + CR + "These plants have hardiness zone problems." + CR +
                std::string(5, ' ') + nm(c, 10020) + CR;
       },
       {{10020, true, "0.12", ""}},
       [](Converting &, const Conversion &k) {
         // Even the dropped row carries the corrected county.
         EXPECT_EQ(tables::text::trimRight(k.rows[0].r.text("loc_county")), "Miami-Dade");
       }},
      {"a C flag on a grower's price above the maximum clears every flag",
       Kind::xp4, plantListOf("FL", "Alachua", "09A"), {grower(10020, "0.20", "C"), grower(10030, "0.15", "e")}, {}, 2,
       [](Converting &) { return kTypes33 + CR + kFlags + CR + CR + CR + "Field ID is required for all plants." + CR; },
       {{10020, false, "0.12", ""}, {10030, false, "0.13", ""}}, {}},
      {"catastrophic containers and uninsured field-grown plants, with detail",
       Kind::xc4, caList(),
       {line(1, 10530, "C", "2100", "1.62", ""), line(2, 10530, "D", "0100", "43.70", ""),
        custom(0, "Custom Rose", "", ""), custom(3, "Custom Rose", "C", "Container")},
       [](ChgsScreen &d) {
         // The dialog's choices are taken by index: 1 is Catastrophic for containers and 0 is Not
         // Insured for field-grown plants, as the expected report confirms.
         d.choose(ChgsControl::cmbConINSType, 1);
         d.choose(ChgsControl::CmbFGInsType, 0);
       },
       2,
       [&](Converting &c) {
         // Neither choice leaves room for a price endorsement, so both go from Y to N as changes.
         // The catalog plant loses its field line but keeps the container one; the written
         // agreement plant loses its container line and keeps the row with only its name.
         return "User specified Container insurance type as Catastrophic" + CR +
                "User specified Field Grown insurance type as Not Insured" + CR +
                "User changed Container insurance Price Endorsement to N" + CR +
                "User changed Field Grown insurance Price Endorsement to N" + CR + CR +
                "The following plants are not insured as field grown due to insurance type selected. " + CR +
                std::string(5, ' ') + nm(c, 10530) + CR + CR +
                "The following written agreement plants are not insured in containers due to insurance type selected. " +
                CR + std::string(5, ' ') + pad("Custom Rose", 55) + CR;
       },
       {{10530, false, "1.62", ""}, {10530, true, "43.70", ""}, {1, false, "5.00", ""}, {1, true, "5.00", ""}},
       [](Converting &, const Conversion &k) {
         EXPECT_EQ(k.rows[2].r.text("name"), pad("Custom Rose", 55)); // written agreement values are the file's
         EXPECT_EQ(k.rows[2].r.number("price_cap").toString(), "6.00");
         EXPECT_EQ(k.rows[3].r.number("line_no").toString(), "4");
       }},
      {"the same terms with plant names only keep the excluded plants' names",
       Kind::xc4, caList(), {line(1, 10530, "D", "0100", "43.70", "")},
       [](ChgsScreen &d) { d.choose(ChgsControl::CmbFGInsType, 0); }, 1,
       [&](Converting &c) {
         // The exclusion is reported just as it is with detail, but the row is not dropped,
         // because here only the plant's name is imported.
         return "User specified Field Grown insurance type as Not Insured" + CR +
                "User changed Field Grown insurance Price Endorsement to N" + CR + CR +
                "The following plants are not insured as field grown due to insurance type selected. " + CR +
                std::string(5, ' ') + nm(c, 10530) + CR;
       },
       {{10530, false, "43.70", ""}}, {}},
      {"another county of a colder zone: the move reported and the plant dropped for its zone",
       Kind::xc4, caList(), {line(1, 10530, "D", "0100", "43.70", "")},
       [](ChgsScreen &d) {
         d.enter(ChgsControl::cboLoc_county);
         auto list = d.choices(ChgsControl::cboLoc_county);
         // Alpine is found by name among the choices offered. Were it missing, the index would lie
         // one past the last choice, so the sample catalog has to list this county.
         d.choose(ChgsControl::cboLoc_county, int(std::find(list.begin(), list.end(), "Alpine") - list.begin()));
       },
       2,
       [&](Converting &c) {
         // The move is reported first, then the zone it changed, then the plants that fail in the
         // new zone. The row stays in the result, marked as dropped.
         return "User changed list location from Alameda, CA to Alpine, CA" + CR + CR +
                "The hardiness zone for this list was changed." + CR + CR + CR +
                "These plants have hardiness zone problems." + CR + std::string(5, ' ') + nm(c, 10530) + CR;
       },
       {{10530, true, "43.70", ""}}, {}},
      {"a plant list of the previous year in a county that was split",
       Kind::xp3, plantListOf("CO", "Adams", "05B"), {grower(10020, "0", "e")}, {}, 2,
       [](Converting &) {
         // The e flag disappears here without the sentence about reset flags, unlike in the xp4
         // cases: the endorsements are already N for this kind of file. The grower's price of 0
         // gives way to the catalog's 0.12.
         return kTypes33 + "User specified Container insurance Price Endorsement to N" + CR +
                "User specified Field Grown insurance Price Endorsement to N" + CR + CR +
                "Part of Adams County has been changed to Broomfield County. " + CR + CR +
                "Field ID is required for all plants." + CR;
       },
       {{10020, false, "0.12", ""}},
       [](Converting &c, const Conversion &k) {
         // The split county is told twice in the same words, once as an alert during the import
         // and once in the report.
         EXPECT_EQ(c.ui.alerts, std::vector<std::string>{"Part of Adams County has been changed to Broomfield County. "});
         // The plant list has no such value; the row gets N all the same.
         EXPECT_EQ(k.rows[0].r.text("fieldrehab"), "N");
       }},
      {"a price at its maximum flagged e: flags reset to blank, nothing listed as reduced",
       Kind::xc4, caList("N", "Y"), {line(1, 10530, "C", "2100", "1.62", "e")}, {}, 2,
       [](Converting &) { return CR + kFlags + CR + CR; },
       {{10530, false, "1.62", ""}}, {}},
      {"a grower's price at the maximum flagged e is reset",
       Kind::xp4, plantListOf("FL", "Alachua", "09A"), {grower(10020, "0.12", "e")}, {}, 2,
       [](Converting &) { return kTypes33 + CR + kFlags + CR + CR + CR + "Field ID is required for all plants." + CR; },
       {{10020, false, "0.12", ""}}, {}},
      {"a line whose size the plant's type lacks here is dropped and named",
       Kind::xc4, caList(),
       {line(1, 10530, "C", "2100", "1.62", ""), [] { auto v = line(2, 10530, "C", "9999", "2.00", ""); v["size"] = "9 gal"; return v; }()},
       {}, 2,
       [](Converting &c) {
         // The value is the line's quantity times its price, 10 times 2.00. The line is left out
         // of the result altogether, where a plant excluded by zone or insurance type stays as a
         // dropped row.
         return CR + "These line items were dropped: the plant's type has no such size in this state." + CR +
                std::string(5, ' ') + std::string(tables::text::trim(c.name(10530))) +
                ", 9 gal, 10 plants, value before loss $20" + CR;
       },
       {{10530, false, "1.62", ""}}, {}},
      {"a grower's plant with one size the type lacks is imported, the size named",
       Kind::xp4, plantListOf("FL", "Alachua", "09A"),
       {grower(10020, "0.10", ""), [] { auto v = grower(10020, "0.10", ""); v["position"] = "9999"; v["size"] = "9 gal"; return v; }()},
       {}, 2,
       [](Converting &c) {
         // A plant list line is valued at the grower's price: 100 times 0.10 gives the $10. The
         // plant's other size still brings it in, at the catalog's 0.12.
         return kTypes33 + CR + "These line items were dropped: the plant's type has no such size in this state." + CR +
                std::string(5, ' ') + std::string(tables::text::trim(c.name(10020))) +
                ", 9 gal, 100 plants, value before loss $10" + CR + CR + "Field ID is required for all plants." + CR;
       },
       {{10020, false, "0.12", ""}}, {}},
      {"a blank endorsement of the file becomes N, and the report says so",
       Kind::xc4, caList("", "Y"), {line(1, 10530, "C", "2100", "1.62", "")}, {}, 2,
       [](Converting &) { return "User changed Container insurance Price Endorsement to N" + CR; },
       {{10530, false, "1.62", ""}}, {}},
      {"the list's zone is the county's, not the file's",
       Kind::xc4, [] { auto v = caList(); v["zone"] = "07A"; return v; }(), {line(1, 10530, "C", "2100", "1.62", "")}, {}, 2,
       [](Converting &) { return "The hardiness zone for this list was changed." + CR + CR; },
       {{10530, false, "1.62", ""}},
       [](Converting &, const Conversion &k) { EXPECT_EQ(k.rows[0].r.text("zone"), "09B"); }},
      {"no row carries the file's rehab or its field rehab permission",
       Kind::xc4, [] { auto v = caList(); v["fieldrehab"] = "Y"; return v; }(),
       {[] { auto v = line(1, 10530, "D", "0100", "43.70", ""); v["rehab"] = "5"; return v; }()}, {}, 2,
       [](Converting &) { return std::string(); },
       {{10530, false, "43.70", ""}},
       [](Converting &, const Conversion &k) {
         // The file says 5 and Y; both are set back.
         EXPECT_EQ(k.rows[0].r.number("rehab").toString(), "0");
         EXPECT_EQ(k.rows[0].r.text("fieldrehab"), "N");
       }},
      {"an older claim file's insurance types are chosen anew, whatever it says",
       Kind::xc3, [] { auto v = caList(); v["coninstype"] = "4"; v["fginstype"] = "4"; return v; }(),
       {line(1, 10530, "C", "2100", "1.62", "")}, {}, 2,
       [](Converting &) {
         // The file says 4 for both types, yet the report names Buy-Up by Share, the same as for a
         // file that says nothing.
         return kTypes33 + "User specified Container insurance Price Endorsement to N" + CR +
                "User specified Field Grown insurance Price Endorsement to N" + CR;
       },
       {{10530, false, "1.62", ""}}, {}},
      {"a plant list of this year in a split county gets no location warning",
       Kind::xp4, plantListOf("CO", "Adams", "05B"), {grower(10020, "0.12", "")}, {}, 2,
       [](Converting &) { return kTypes33 + CR + "Field ID is required for all plants." + CR; },
       {{10020, false, "0.12", ""}},
       [](Converting &c, const Conversion &) { EXPECT_TRUE(c.ui.alerts.empty()); }},
      {"Weld is one of the split counties",
       Kind::xp3, plantListOf("CO", "Weld", "05A"), {grower(10020, "0.12", "")}, {}, 2,
       [](Converting &) {
         // The same sentence as for Adams with the county's name put in.
         return kTypes33 + "User specified Container insurance Price Endorsement to N" + CR +
                "User specified Field Grown insurance Price Endorsement to N" + CR + CR +
                "Part of Weld County has been changed to Broomfield County. " + CR + CR +
                "Field ID is required for all plants." + CR;
       },
       {{10020, false, "0.12", ""}},
       [](Converting &c, const Conversion &) {
         EXPECT_EQ(c.ui.alerts, std::vector<std::string>{"Part of Weld County has been changed to Broomfield County. "});
       }},
      {"the county no longer eligible, in its own words",
       Kind::xc3, [] { auto v = caList(); v["loc_state"] = "MT"; v["loc_county"] = "Yellowstone Nat'l P"; v["zone"] = "03A"; return v; }(),
       {[] { auto v = line(1, 10020, "C", "1010", "0.12", ""); v["ccode"] = "AN"; return v; }()}, {}, 2,
       [](Converting &) {
         // In the report "county" stands before the name and a blank follows the full stop. The
         // alert below puts it after the name and has no blank at the end.
         return kTypes33 + "User specified Container insurance Price Endorsement to N" + CR +
                "User specified Field Grown insurance Price Endorsement to N" + CR + CR +
                "This county Yellowstone Nat'l P is no longer eligible. " + CR;
       },
       {{10020, false, "0.12", ""}},
       [](Converting &c, const Conversion &) {
         EXPECT_EQ(c.ui.alerts, std::vector<std::string>{"This Yellowstone Nat'l P county is no longer eligible."});
       }},
      {"renamed plants listed in the order of their new names",
       Kind::xc4, caList(),
       {line(1, 10530, "C", "2100", "1.62", "", "Zz old name"),
        [] { auto v = line(2, 10020, "C", "1010", "0.12", "", "Aa old name"); v["ccode"] = "AN"; return v; }()},
       {}, 2,
       [&](Converting &c) {
         // The catalog decides which of the two current names sorts first, so the expected order
         // is worked out and not written down. Pairs compare by the current name first, as the
         // report must.
         std::vector<std::pair<std::string, std::string>> renamed = {{c.name(10530), "Zz old name"}, {c.name(10020), "Aa old name"}};
         std::sort(renamed.begin(), renamed.end());
         std::string text = CR + "These plant names have been changed." + CR;
         // "   is now " is ten characters long, like the blanks before the old name, so the two
         // names line up.
         for (auto &[now, was] : renamed) text += std::string(10, ' ') + pad(was, 55) + CR + "   is now " + pad(now, 55) + CR + CR;
         return text;
       },
       {{10530, false, "1.62", ""}, {10020, false, "0.12", ""}}, {}},
  };
  // An ASSERT that fails in here ends the test, and the cases after it are not run.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new one for each case, so alerts and dialog choices cannot leak into the next.
    Converting run;
    run.inDialog = c.inDialog;
    std::vector<Record> staging;
    // Copied, because the cases are const and a name may have to be added.
    for (Values l : c.lines) {
      // With its current catalog name a plant gives no finding about renaming, so such a finding
      // appears only where a case asked for it.
      if (!l.count("name")) l["name"] = run.name(std::stoi(l.at("serial")));
      staging.push_back(stagingRecord(c.kind, c.list, l));
    }
    const Conversion k = run.convert(c.kind, staging, c.detail);
    // Compared as a whole: a finding too many, a missing blank line or another order of sections
    // fails the case.
    EXPECT_EQ(k.errorrpt, c.expectedText(run));
    // An ASSERT, since the loop below indexes the converted rows by the expected count.
    ASSERT_EQ(k.rows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(k.rows[i].r.number("serial").wholePart(), c.rows[i].serial);
      EXPECT_EQ(k.rows[i].dropped, c.rows[i].dropped);
      // Compared as text, so the number of decimals counts too.
      EXPECT_EQ(k.rows[i].r.number("price").toString(), c.rows[i].price);
      EXPECT_EQ(tables::text::trim(k.rows[i].r.text("ndsmt")), c.rows[i].ndsmt);
    }
    // Calling an empty std::function throws, hence the test.
    if (c.more) c.more(run, k);
  }
}

// A file of many blocks: the import lets each block of the staging go once its rows are converted,
// and must come to what a conversion that keeps the staging does (the fixture converts both ways and
// compares), the findings about early and late rows included.
TEST(ImportConvert, AFileConvertedAsItsStagingGoesComesToTheSame) {
  // A claim, an older claim and a plant list, since each takes other rules through the conversion.
  for (Kind kind : {Kind::xc4, Kind::xc3, Kind::xp4}) {
    SCOPED_TRACE(tagOf(kind));
    Converting run;
    const bool claim = isClaimFile(kind);
    const Values list = claim ? caList() : plantListOf("CA", "Alameda", "09B");
    std::vector<Record> staging;
    for (int n = 1; n <= 6000; ++n) {
      Values l = !claim                 ? grower(n % 3 ? 10020 : 12050, "0.10", "")
                 : n % 97 == 0          ? custom(n, "Custom Rose " + std::to_string(n % 5), "C", "Container")
                 : n % 31 == 0          ? line(n, 12050, "C", "2100", "1.62", "")
                 : n == 5999            ? line(n, 10020, "C", "1010", "0.12", "", "Aa old name")
                                        : line(n, n % 2 ? 10530 : 10560, "D", "0100", "43.70", "");
      if (!l.count("name")) l["name"] = run.name(std::stoi(l.at("serial")));
      staging.push_back(stagingRecord(kind, list, l));
    }
    const Conversion k = run.convert(kind, staging);
    // Guards against an empty success: two conversions that kept nothing would agree as well.
    EXPECT_GT(k.kept(), 1000u);
    // Each of the three files holds plants the region does not list, so a report without findings
    // would mean they were lost.
    EXPECT_FALSE(k.errorrpt.empty());
  }
}

} // namespace
