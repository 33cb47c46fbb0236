/*
 * Builds a folder of client and reference tables and drives the client screen over them, so a test
 * can set up records, act as the user and then look at what was stored. The constructor writes the
 * tables, but the screen exists only after `open`, which must run before `type`, `pick`, `search`,
 * `show` or `fillClaim`, since these dereference it. The functions that add records go straight to
 * the tables and need no screen. What the screen reports through its callbacks collects in
 * `scoped` and `menuInstalls`.
 */
#pragma once

#include "core/store/client_data.h"
#include "core/store/client_tables.h"
#include "core/clients/clis_screen.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace clis_test {

using core::store::ClientData;
using core::clients::ClisScreen;
using core::clients::Control;
using tables::Record;
using tables::Table;

// A claim header as a test writes it.
struct ClaimRow {
  std::int64_t claim_no = 1;
  // These defaults agree with the reference rows the fixture writes: FL, Dade and 10B form one
  // `counties` row, and 01 is Freeze in `causes`. Overriding only the county with Alachua would
  // leave zone 10B, where the reference row has 08B.
  std::string state = "FL", county = "Dade", zone = "10B", loss_code = "01", cropyear = "2008";
  tables::Date loss{2008, 4, 15};
  int con = 3, fg = 3;
  bool ndsmt = true;
  std::string contndsmt = "N", fieldndsmt = "N", fieldrehab = "N";
  std::string descript = "Freeze damage in the north block";
};

// A client data folder with the five tables, three states, a few counties and causes, and the
// client screen over them.
struct ClisFixture {
  // Declared first, so destroyed last: the tables opened in this folder go before it.
  testing_support::TempDir dir;
  testing_support::FakeUi ui;
  std::unique_ptr<core::store::ClientData> data;
  std::unique_ptr<Table> nstat, counties, causes;
  std::string stateAb = "FL";
  std::vector<std::string> scoped; // states made current by the screen
  int menuInstalls = 0;
  // Null until `open`. Declared last, so it is destroyed while the tables and the members its
  // callbacks use still exist.
  std::unique_ptr<ClisScreen> screen;

  ClisFixture() {
    core::store::createClientTables(dir.folder());
    data = std::make_unique<core::store::ClientData>(dir.folder());
    nstat = reference("vx_nstat", {{"state", 'C', 20}, {"abrev", 'C', 2}, {"state_no", 'C', 2}, {"rso", 'C', 2}, {"allowndsmt", 'L', 1}},
                      {{"Florida", "FL", "12", "VA", "T"}, {"Colorado", "CO", "08", "DV", "F"}, {"Georgia", "GA", "13", "VA", "T"}});
    // Alachua is listed twice, so a county list built from these rows meets a duplicate.
    counties = reference("counties", {{"abrev", 'C', 2}, {"county", 'C', 19}, {"county_cd", 'C', 3}, {"zone", 'C', 3}},
                         {{"FL", "Dade", "025", "10B"}, {"FL", "Alachua", "001", "08B"}, {"CO", "Adams", "001", "05B"},
                          {"FL", "Alachua", "001", "08B"}, {"GA", "Fulton", "121", "07B"}});
    // The rows are in order of neither code nor cause, so a sorted list cannot come from file
    // order alone.
    causes = reference("causes", {{"loss_code", 'C', 2}, {"loss_cause", 'C', 30}},
                       {{"02", "Hurricane"}, {"01", "Freeze"}, {"03", "Flood"}});
  }

  std::unique_ptr<Table> reference(const std::string &name, const std::vector<tables::FieldDef> &fields,
                                   const std::vector<std::vector<std::string>> &rows) {
    {
      // The inner block ends this writable table's life before the same file is opened read-only
      // below.
      auto t = Table::create(dir.file(name + ".dbf"), fields);
      for (const auto &row : rows) {
        Record r = t->blank();
        for (std::size_t i = 0; i < row.size(); ++i) {
          // Only "T" stores true; any other text stores false. Cells match fields by position, so
          // a row may be shorter than `fields` but never longer.
          if (fields[i].type == 'L') r.setLogical(int(i), row[i] == "T");
          else r.set(int(i), row[i]);
        }
        t->append(r);
      }
    }
    return Table::open(dir.file(name + ".dbf"), tables::OpenMode::ReadOnly);
  }

  void open(bool lookup = false) {
    // The state is read through a callback at each call, so a test can change `stateAb` after
    // opening.
    core::clients::ClisContext ctx{data->tables(), *nstat, *counties, *causes, dir.folder(),
                                   [this] { return stateAb; },
                                   [this](const std::string &ab) { scoped.push_back(ab); },
                                   [this] { ++menuInstalls; }, {}};
    screen = std::make_unique<ClisScreen>(ctx, ui, lookup);
  }

  // --- records written directly, as another desktop or an earlier session left them -------------
  std::uint32_t addClient(std::int64_t id, const std::string &name, const std::string &policy,
                          const std::string &address1 = "") {
    Record r = data->client->blank();
    r.setNum("client_id", id);
    r.set("name", name);
    r.set("policy", policy);
    r.set("address1", address1);
    return data->client->append(r);
  }

  using Claim = ClaimRow;
  // `claim_no` does not follow `listNo`: two claims added with the defaults both carry number 1.
  std::uint32_t addClaim(std::int64_t client, std::int64_t listNo, const Claim &c = {}) {
    Record r = data->ap_listc->blank();
    r.setNum("client_id", client);
    r.setNum("list_no", listNo);
    r.setNum("claim_no", c.claim_no);
    r.set("loc_state", c.state);
    r.set("loc_county", c.county);
    r.set("zone", c.zone);
    r.set("loss_code", c.loss_code);
    r.set("cropyear", c.cropyear);
    r.setDate("date_loss", c.loss);
    r.setNum("coninstype", c.con);
    r.setNum("fginstype", c.fg);
    r.setLogical("loc_ndsmt", c.ndsmt);
    r.set("contndsmt", c.contndsmt);
    r.set("fieldndsmt", c.fieldndsmt);
    r.set("fieldrehab", c.fieldrehab);
    r.setMemo("descript", c.descript);
    return data->ap_listc->append(r);
  }
  void addLine(std::int64_t client, std::int64_t listNo, std::int64_t serial) {
    Record r = data->ap_listm->blank();
    r.setNum("client_id", client), r.setNum("list_no", listNo), r.setNum("serial", serial);
    data->ap_listm->append(r);
  }
  // A plant takes two records under the same three numbers, one in `ap_listn` and one in
  // `ap_lists`.
  void addPlant(std::int64_t client, std::int64_t listNo, std::int64_t serial) {
    Record n = data->ap_listn->blank();
    n.setNum("client_id", client), n.setNum("list_no", listNo), n.setNum("serial", serial);
    data->ap_listn->append(n);
    Record s = data->ap_lists->blank();
    s.setNum("client_id", client), s.setNum("list_no", listNo), s.setNum("serial", serial), s.set("cust_name", "Y");
    data->ap_lists->append(s);
  }
  // Records of a table whose key begins with the claim key, deleted ones left out.
  std::size_t claimRecords(Table &t, std::int64_t client, std::int64_t listNo) {
    tables::Cursor c(t, "key");
    const std::string key = tables::text::key8(client) + tables::text::key4(listNo);
    std::size_t n = 0;
    // Matching keys stand together in index order, so the walk stops at the first key with another
    // beginning. A failed seek gives 0.
    for (bool more = c.seek(key); more && c.key().compare(0, key.size(), key) == 0; more = c.next()) ++n;
    return n;
  }

  // --- the user at the screen -----------------------------------------------------------------
  bool type(Control c, const std::string &text) {
    screen->enter(c);
    // The result is kept so that `leave` still runs when the text is refused; with the operands
    // below swapped, the control would never be left.
    bool ok = screen->setText(c, text);
    return screen->leave(c) && ok;
  }
  void pick(Control c, const std::string &entry) {
    screen->enter(c);
    auto list = screen->choices(c);
    auto it = std::find(list.begin(), list.end(), entry);
    // A failed assertion returns from `pick` alone: the control stays entered and the caller
    // carries on.
    ASSERT_NE(it, list.end()) << entry;
    screen->choose(c, int(it - list.begin()));
    screen->leave(c);
  }
  void search(const std::string &text) { type(Control::txtClient_search, text); }
  // Finds a client through the list and closes it again.
  void show(const std::string &name) {
    search(name);
    // The search may leave no list open, so closing is conditional.
    if (screen->list()) screen->listClose();
    ASSERT_EQ(screen->text(Control::txtName), name);
  }
  // Fills the claim boxes that a valid new claim needs.
  void fillClaim() {
    // The state goes before the county, because the county rows belong to a state.
    pick(Control::cboI_statename, "Florida");
    pick(Control::cboLoc_county, "Dade");
    type(Control::txtClaim_no, "7");
    type(Control::txtCropyear, "2008");
    pick(Control::cboCause, "Freeze");
    type(Control::txtCdate_loss, "04/15/08  ");
    pick(Control::cmbConINSType, "Buy-Up by Share");
    pick(Control::cmbFGinsType, "Catastrophic");
  }
};

} // namespace clis_test
