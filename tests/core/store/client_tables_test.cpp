/*
 * Checks the client tables on two levels: the fields and index keys that createClientTables lays
 * down, and what ClientData reports when it opens tables with irregular records. Every test works
 * on tables newly created in a temporary folder. The layout tests open single tables through
 * Folder, while the last test fills the tables through one ClientData, changes a byte in a file
 * behind the engine's back and opens a second ClientData to read its findings.
 */
#include "core/store/client_data.h"
#include "core/store/client_tables.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using tables::Record;
using tables::Table;
namespace text = tables::text;

// The constructor creates the tables once; each open then gives the caller a table object of its
// own on the same files.
struct Folder {
  testing_support::TempDir dir;
  Folder() { core::store::createClientTables(dir.folder()); }
  std::unique_ptr<Table> open(const char *name) { return core::store::openClientTable(dir.folder(), name); }
};

TEST(ClientTables, FieldsAreTheOnesOtherInstallationsAndTheReportsRead) {
  // Type, length and decimals must match exactly, because fields lie at fixed offsets in a dbf
  // record and a changed length moves the fields after it.
  struct Expected {
    const char *table, *field;
    char type;
    int length, decimals;
  } fields[] = {
      {"client", "client_id", 'N', 8, 0},   {"client", "name", 'C', 55, 0},       {"client", "policy", 'C', 14, 0},
      {"client", "address1", 'C', 55, 0},   {"client", "address2", 'C', 55, 0},   {"client", "city", 'C', 25, 0},
      {"client", "state", 'C', 2, 0},       {"client", "zip", 'C', 10, 0},        {"client", "cat_policy", 'C', 1, 0},
      {"client", "opt_units", 'C', 1, 0},   {"ap_listc", "client_id", 'N', 8, 0}, {"ap_listc", "list_no", 'N', 4, 0},
      {"ap_listc", "claim_no", 'N', 10, 0}, {"ap_listc", "descript", 'M', 10, 0}, {"ap_listc", "cropyear", 'C', 4, 0},
      {"ap_listc", "date_loss", 'D', 8, 0}, {"ap_listc", "date_work", 'D', 8, 0}, {"ap_listc", "loss_code", 'C', 2, 0},
      {"ap_listc", "inspection", 'L', 1, 0}, {"ap_listc", "loc_state", 'C', 2, 0}, {"ap_listc", "loc_county", 'C', 19, 0},
      {"ap_listc", "zone", 'C', 3, 0},      {"ap_listc", "coninstype", 'N', 1, 0}, {"ap_listc", "fginstype", 'N', 1, 0},
      {"ap_listc", "loc_ndsmt", 'L', 1, 0}, {"ap_listc", "contndsmt", 'C', 1, 0}, {"ap_listc", "fieldndsmt", 'C', 1, 0},
      {"ap_listc", "fieldrehab", 'C', 1, 0}, {"ap_listn", "client_id", 'N', 8, 0}, {"ap_listn", "list_no", 'N', 4, 0},
      {"ap_listn", "serial", 'N', 8, 0},    {"ap_lists", "serial", 'N', 8, 0},    {"ap_lists", "cust_name", 'C', 1, 0},
      {"ap_lists", "name", 'C', 55, 0},     {"ap_lists", "common", 'C', 55, 0},   {"ap_lists", "ccode", 'C', 2, 0},
      {"ap_lists", "store_code", 'C', 3, 0}, {"ap_lists", "cont_req", 'C', 7, 0}, {"ap_lists", "cont_nreq", 'C', 7, 0},
      {"ap_lists", "grnd_req", 'C', 7, 0},  {"ap_lists", "grnd_nreq", 'C', 7, 0}, {"ap_listm", "line_no", 'N', 8, 0},
      {"ap_listm", "serial", 'N', 8, 0},    {"ap_listm", "cust_name", 'C', 1, 0}, {"ap_listm", "w_a", 'C', 1, 0},
      {"ap_listm", "ccode", 'C', 2, 0},     {"ap_listm", "sizetype", 'C', 1, 0},  {"ap_listm", "pkg", 'C', 9, 0},
      {"ap_listm", "size", 'C', 11, 0},     {"ap_listm", "position", 'C', 4, 0},  {"ap_listm", "mos_recovr", 'C', 6, 0},
      {"ap_listm", "mos_market", 'N', 6, 2}, {"ap_listm", "pct_value", 'N', 3, 0}, {"ap_listm", "pct_damage", 'N', 3, 0},
      {"ap_listm", "price", 'N', 8, 2},     {"ap_listm", "price_a", 'N', 8, 2},   {"ap_listm", "price_cap", 'N', 8, 2},
      {"ap_listm", "ndsmt", 'C', 1, 0},     {"ap_listm", "uninsured", 'L', 1, 0}, {"ap_listm", "amt_unins", 'N', 8, 2},
      {"ap_listm", "field_id", 'C', 2, 0},
  };
  Folder f;
  for (const Expected &e : fields) {
    SCOPED_TRACE(std::string(e.table) + "." + e.field);
    auto t = f.open(e.table);
    const int i = t->findField(e.field);
    // A missing field gives a negative index, which the cast below would turn into a huge one, so
    // the test has to stop here.
    ASSERT_GE(i, 0);
    const tables::Field &field = t->fields()[std::size_t(i)];
    EXPECT_EQ(field.type, e.type);
    EXPECT_EQ(field.length, e.length);
    EXPECT_EQ(field.decimals, e.decimals);
  }
  // Whole numbers that must hold at least the widths the line list shows.
  auto m = f.open("ap_listm");
  // These lengths are minimums: a longer field passes, a shorter one or one with decimals does
  // not.
  for (auto [field, digits] : {std::pair{"qty", 8}, {"rehab", 8}, {"subtotal", 10}, {"subtotal_a", 10}, {"subtotal_u", 10}}) {
    const tables::Field &fd = m->fields()[std::size_t(m->fieldIndex(field))];
    EXPECT_EQ(fd.type, 'N') << field;
    EXPECT_GE(fd.length, digits) << field;
    EXPECT_EQ(fd.decimals, 0) << field;
  }
}

TEST(ClientTables, TagKeysAreMadeOfTheirFixedWidthPieces) {
  Folder f;
  // One filler serves all the tables, because findField lets it skip the fields a table does not
  // have. The cases share a folder, so a table named by several cases gets another record each
  // time; record 1 still fits, since the same values are written on each call.
  auto fill = [](Table &t) {
    Record r = t.blank();
    for (auto [field, value] : {std::pair{"client_id", "12"}, {"list_no", "3"}, {"serial", "4567"}, {"line_no", "9"}})
      if (t.findField(field) >= 0) r.setNum(field, tables::Decimal::parse(value).value());
    for (auto [field, value] : {std::pair{"name", "Green acres"}, {"policy", "FL-7"}, {"cust_name", "N"}, {"position", "7Q10"}})
      if (t.findField(field) >= 0) r.set(field, value);
    t.append(r);
    return t.view(1);
  };
  // Numbers are right-aligned in fixed widths, client_id in 8 and list_no in 4, so 12 and 3 join
  // without a separator and still sort as numbers.
  const std::string claim = "      12   3", serial = "    4567";
  // A name enters its keys in capitals and padded to the field's 55 characters: "Green acres"
  // becomes "GREEN ACRES" and 44 blanks.
  struct Case {
    const char *table, *tag;
    std::string key;
  } cases[] = {
      {"client", "client_id", "      12"},
      {"client", "name", text::pad("GREEN ACRES", 55)},
      {"client", "policy", text::pad("FL-7", 14) + text::pad("GREEN ACRES", 55)},
      {"ap_listc", "key", claim},
      {"ap_listn", "key", claim + serial},
      {"ap_lists", "key", claim + serial + "N"},
      {"ap_listm", "key", claim + serial + "N" + "7Q10"},
      {"ap_listm", "line_no", claim + "       9"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.tag);
    auto t = f.open(c.table);
    const tables::RecordView r = fill(*t);
    EXPECT_EQ(t->keyOf(c.tag, r), c.key);
  }
}

} // namespace

TEST(ClientData, RecordsNoProgramWritesAreNamedAtOpen) {
  testing_support::TempDir dir;
  core::store::createClientTables(dir.folder());
  {
    // The scope closes these tables before the file is changed directly below.
    core::store::ClientData d(dir.folder());
    for (std::int64_t client : {1, 2}) {
      tables::Record c = d.client->blank();
      c.setNum("client_id", client), c.set("name", "Grower"), c.set("policy", "P");
      d.client->append(c);
    }
    // The engine accepts both records, so the duplicate is found only when the folder is opened
    // again.
    for (int i = 0; i < 2; ++i) { // one claim key twice
      tables::Record h = d.ap_listc->blank();
      h.setNum("client_id", 2), h.setNum("list_no", 1);
      d.ap_listc->append(h);
    }
  }
  { // another program's flag on the first client
    std::fstream f(dir.file("client.dbf"), std::ios::in | std::ios::out | std::ios::binary);
    // Opened just for the header length: record 1 starts right after the header and its first byte
    // is the deletion flag, so the "X" overwrites no field.
    auto t = tables::Table::open(dir.file("client.dbf"), tables::OpenMode::ReadOnly);
    f.seekp(t->headerLength());
    f.put('X');
  }
  core::store::ClientData d(dir.folder());
  EXPECT_EQ(d.findings(), (std::vector<std::string>{
                              dir.file("client.dbf") + ": record 1 has the deletion flag \"X\", neither blank nor *; it is read as not deleted",
                              dir.file("ap_listc.dbf") + ": records 1 and 2 are both claim 2/1"}));
  testing_support::FakeUi ui;
  core::store::reportRepairs(d, ui);
  // All findings go into a single alert, joined with ";", so the adjuster is not stopped once for
  // each record.
  ASSERT_EQ(ui.alerts.size(), 1u);
  EXPECT_EQ(ui.alerts[0], "Records of the client data to look at:;" + d.findings()[0] + ";" + d.findings()[1]);
}
