/*
 * Builds a temporary client data folder and a small plant catalog for tests that load and save a
 * claim's worksheet. The add and store helpers append records straight to the tables, as if saved
 * earlier. load() and save() then go through the worksheet's own functions, and stored() reads the
 * result back from the tables. It returns plain sets, which a test can compare before and after a
 * save or pass to linesHavePlants().
 */
#pragma once

#include "core/store/client_data.h"
#include "core/store/client_tables.h"
#include "core/worksheet/plant_store.h"
#include "core/worksheet/working_tables.h"
#include "support/catalog_fixture.h"
#include "support/fake_ui.h"
#include "support/table_rows.h"
#include "support/temp_dir.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace worksheet_test {

using core::worksheet::Line;
using core::worksheet::Plant;
using core::worksheet::PlantCatalog;
using core::worksheet::WorkingTables;
using tables::Record;
using tables::Table;

// A catalog plant of the fixture's region "VA".
struct CatalogPlant {
  std::int64_t serial;
  std::string name, common, ccode = "DS";
  bool inRegion = true;
};

// A line as a test stores or adds it.
struct LineRow {
  std::int64_t serial;
  std::string cust_name = "N";
  std::int64_t line_no = 0;
  std::string sizetype = "C", position = "8A01";
  std::int64_t qty = 1, subtotal = 0, subtotal_a = 0, subtotal_u = 0;
};

// The serial and cust_name are not carried over, so the plant has to be named when the line is
// added. Subtotals are taken as given and need not agree with the quantity and the fixed price of
// 12.50.
inline Line toLine(const LineRow &r) {
  Line l;
  l.line_no = r.line_no;
  l.sizetype = r.sizetype;
  l.pkg = core::worksheet::pkgOf(r.sizetype);
  l.position = r.position;
  l.size = "#1";
  l.qty = r.qty;
  l.mos_recovr = "U";
  l.price = tables::Decimal::parse("12.50").value();
  l.subtotal = r.subtotal;
  l.subtotal_a = r.subtotal_a;
  l.subtotal_u = r.subtotal_u;
  l.field_id = "A1";
  return l;
}

// A client data folder with the plant tables and a small catalog of four plants, three of them
// listed for the region "VA".
struct WorksheetFixture {
  // Both folders are declared before the data and the tables. Members are destroyed in reverse
  // order, so the tables go first and the folders they were opened from last.
  testing_support::TempDir dir;
  testing_support::TempDir catalogDir;
  std::unique_ptr<core::store::ClientData> data;
  std::unique_ptr<Table> botnical, common, rsozone;
  std::vector<CatalogPlant> plants = {{101, "Acer rubrum", "Red Maple", "DT"},
                                      {102, "Buxus sempervirens", "Boxwood", "BE"},
                                      {103, "Camellia japonica", "Camellia", "BE"},
                                      {104, "Dahlia pinnata", "Dahlia", "HP", false}};

  WorksheetFixture() {
    core::store::createClientTables(dir.folder());
    data = std::make_unique<core::store::ClientData>(dir.folder());
    std::vector<testing_support::BotnicalRow> names;
    for (const auto &p : plants) names.push_back({p.serial, "B", p.name, p.name.substr(0, p.name.find(' '))});
    // A kind C name wins over the kind B name.
    names.push_back({102, "C", "Buxus sempervirens 'Suffruticosa'", "Buxus"});
    botnical = testing_support::makeBotnical(catalogDir, names);
    // The key puts the one-letter kind before the serial, so plant 102 has two entries, one under
    // B and one under C.
    botnical->addTag({"TYPE", {tables::KeyPart::text("type", 1), tables::KeyPart::number("serial", 8)}});
    {
      // The writer has its own block so that it is destroyed before the file is opened for
      // reading. The zone table below does the same.
      testing_support::TableRows c(catalogDir.file("common.dbf"), {{"serial", 'N', 8}, {"name", 'C', 40}});
      for (const auto &p : plants) c.row({std::to_string(p.serial), p.common});
    }
    common = Table::open(catalogDir.file("common.dbf"), tables::OpenMode::ReadOnly);
    common->addTag({"serial", {tables::KeyPart::number("serial", 8)}});
    {
      testing_support::TableRows z(catalogDir.file("rsozone.dbf"),
                                   {{"rso", 'C', 2}, {"serial", 'N', 8}, {"ccode", 'C', 2}, {"store_code", 'C', 3},
                                    {"cont_req", 'C', 7}, {"cont_nreq", 'C', 7}, {"grnd_req", 'C', 7}, {"grnd_nreq", 'C', 7}});
      for (const auto &p : plants) {
        // Each plant first gets a row for another region, with a different store code and blank
        // zones. A lookup by serial alone could pick up XX instead of A1, and plant 104 has this
        // row only.
        z.row({"DV", std::to_string(p.serial), p.ccode, "XX", "", "", "", ""});
        if (p.inRegion) z.row({"VA", std::to_string(p.serial), p.ccode, "A1", "07A-11B", "08A", "06B", ""});
      }
    }
    rsozone = Table::open(catalogDir.file("rsozone.dbf"), tables::OpenMode::ReadOnly);
    rsozone->addTag({"store_code", {tables::KeyPart::text("rso", 2), tables::KeyPart::number("serial", 8)}});
  }

  PlantCatalog catalog() const { return {*rsozone, *botnical, *common, "VA"}; }
  // Inside this struct tables() calls this member, while tables:: still names the namespace,
  // because functions are ignored when the name before :: is looked up.
  core::store::ClientTables tables() { return data->tables(); }

  // --- stored records, as an earlier session left them ------------------------------------------
  void addClaim(std::int64_t client, std::int64_t list, int con = 3, int fg = 3) {
    // Appends a client record along with the claim, so calling this for two claims of one client
    // stores that client twice.
    Record c = data->client->blank();
    c.setNum("client_id", client), c.set("name", "Green Acres " + std::to_string(client)), c.set("policy", "P-1");
    data->client->append(c);
    Record r = data->ap_listc->blank();
    r.setNum("client_id", client), r.setNum("list_no", list), r.setNum("claim_no", 7);
    r.setNum("coninstype", con), r.setNum("fginstype", fg), r.set("zone", "08A"), r.set("loss_code", "01");
    r.setDate("date_loss", {2008, 4, 15});
    data->ap_listc->append(r);
  }
  void storePlant(std::int64_t client, std::int64_t list, std::int64_t serial) {
    Record r = data->ap_listn->blank();
    r.setNum("client_id", client), r.setNum("list_no", list), r.setNum("serial", serial);
    data->ap_listn->append(r);
  }
  void storeWrittenAgreement(std::int64_t client, std::int64_t list, std::int64_t serial, const std::string &name) {
    Record r = data->ap_lists->blank();
    r.setNum("client_id", client), r.setNum("list_no", list), r.setNum("serial", serial);
    r.set("cust_name", "Y"), r.set("name", name), r.set("common", "Agreed"), r.set("ccode", "AN");
    data->ap_lists->append(r);
  }
  void storeLine(std::int64_t client, std::int64_t list, const LineRow &row) {
    // Subtotals are written as given, not worked out from the quantity. Size, price and field are
    // not set, so a test should not expect them after loading.
    Record r = data->ap_listm->blank();
    r.setNum("client_id", client), r.setNum("list_no", list), r.setNum("line_no", row.line_no);
    r.setNum("serial", row.serial), r.set("cust_name", row.cust_name), r.set("w_a", row.cust_name);
    r.set("sizetype", row.sizetype), r.set("pkg", core::worksheet::pkgOf(row.sizetype)), r.set("position", row.position);
    r.setNum("qty", row.qty), r.set("mos_recovr", "U"), r.setNum("subtotal", row.subtotal);
    r.setNum("subtotal_a", row.subtotal_a), r.setNum("subtotal_u", row.subtotal_u);
    data->ap_listm->append(r);
  }

  // --- what is stored for a claim --------------------------------------------------------------
  using StoredLine = std::tuple<std::int64_t, std::int64_t, std::string, std::int64_t>; // line_no, serial, cust_name, qty
  // Sets make the comparison independent of record order, but identical records count once. For
  // lines only the number, serial, cust_name and quantity are compared, so a changed subtotal goes
  // unnoticed.
  struct StoredClaim {
    std::set<std::int64_t> catalogPlants;
    std::set<std::pair<std::int64_t, std::string>> writtenAgreements; // serial, name
    std::set<StoredLine> lines;
    friend bool operator==(const StoredClaim &, const StoredClaim &) = default;
  };
  static StoredClaim readClaim(core::store::ClientTables t, std::int64_t client, std::int64_t list) {
    const std::string key = tables::text::key8(client) + tables::text::key4(list);
    StoredClaim s;
    auto each = [&](Table &table, auto f) {
      tables::Cursor c(table, "key");
      // Starts at the first record whose key begins with the client and list numbers and stops
      // when that prefix changes. If the seek finds none, the set stays empty.
      for (bool more = c.seek(key); more && c.key().compare(0, key.size(), key) == 0; more = c.next()) f(c.view());
    };
    each(t.ap_listn, [&](const tables::RecordView &r) { s.catalogPlants.insert(r.integer("serial")); });
    each(t.ap_lists, [&](const tables::RecordView &r) {
      s.writtenAgreements.insert({r.integer("serial"), std::string(r.trimmed("name"))});
    });
    each(t.ap_listm, [&](const tables::RecordView &r) {
      s.lines.insert({r.integer("line_no"), r.integer("serial"), r.str("cust_name"), r.integer("qty")});
    });
    return s;
  }
  StoredClaim stored(std::int64_t client, std::int64_t list) { return readClaim(tables(), client, list); }
  WorkingTables load(std::int64_t client, std::int64_t list) {
    auto t = tables();
    return core::worksheet::buil_getplants(t, catalog(), client, list);
  }
  std::size_t save(WorkingTables &w, const core::store::StopHook &stop = {}) {
    auto t = tables();
    return core::worksheet::buil_save(t, dir.folder(), w, stop);
  }
};

// Every stored line of a claim belongs to a plant the claim stores.
inline bool linesHavePlants(const WorksheetFixture::StoredClaim &s) {
  // The check runs one way: a plant without lines passes, and so does a claim without lines. A
  // line marked Y must find its serial among the written agreements, any other among the catalog
  // plants; the same serial in the wrong group does not count.
  for (const auto &[line_no, serial, cust, qty] : s.lines) {
    (void)line_no, (void)qty;
    bool found = cust == "Y" ? std::any_of(s.writtenAgreements.begin(), s.writtenAgreements.end(),
                                           [&](const auto &w) { return w.first == serial; })
                             : s.catalogPlants.count(serial) != 0;
    if (!found) return false;
  }
  return true;
}

} // namespace worksheet_test
