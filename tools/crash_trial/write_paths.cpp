#include "write_paths.h"

#include "core/clients/client_data.h"
#include "core/clients/client_tables.h"
#include "core/clients/clis_screen.h"
#include "core/maintenance/ap_rndx.h"
#include "support/fake_ui.h"
#include "tables/table.h"

#include <algorithm>
#include <memory>

namespace crash_trial {

using core::clients::ClisScreen;
using core::clients::Control;
using tables::Record;
using tables::Table;

namespace {

// Seeded clients: Alpha takes new claims and client edits, Beta's one claim is edited, Gamma's
// claims are deleted, and Delta holds the deleted records a pack removes.
constexpr std::int64_t kAlpha = 1, kBeta = 2, kGamma = 3, kDelta = 4;
constexpr int kGammaClaims = 40;
constexpr int kRounds = 30; // changes per path in one child

void makeReference(const std::string &path, const std::vector<tables::FieldDef> &fields,
                   const std::vector<std::vector<std::string>> &rows) {
  auto t = Table::create(path, fields);
  for (const auto &row : rows) {
    Record r = t->blank();
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (fields[i].type == 'L') r.setLogical(int(i), row[i] == "T");
      else r.set(int(i), row[i]);
    }
    t->append(r);
  }
}

// The screen over the client data, as Client Maintenance opens it, with a scripted user.
struct Session {
  testing_support::FakeUi ui;
  std::unique_ptr<core::clients::ClientData> data;
  std::unique_ptr<Table> nstat, counties, causes;
  std::unique_ptr<ClisScreen> screen;

  explicit Session(const Folders &f) {
    data = std::make_unique<core::clients::ClientData>(f.clients);
    nstat = Table::open(f.catalog + "vx_nstat.dbf", tables::OpenMode::ReadOnly);
    counties = Table::open(f.catalog + "counties.dbf", tables::OpenMode::ReadOnly);
    causes = Table::open(f.catalog + "causes.dbf", tables::OpenMode::ReadOnly);
    core::clients::ClisContext ctx{data->tables(), *nstat, *counties, *causes, f.clients,
                                   [] { return std::string("FL"); }, [](const std::string &) {}, [] {}, {}};
    screen = std::make_unique<ClisScreen>(ctx, ui, false);
  }
  // Types into a box; false when the box refused the text.
  bool type(Control c, const std::string &text) {
    screen->enter(c);
    bool ok = screen->setText(c, text);
    return screen->leave(c) && ok;
  }
  void pick(Control c, const std::string &entry) {
    screen->enter(c);
    auto list = screen->choices(c);
    auto it = std::find(list.begin(), list.end(), entry);
    if (it != list.end()) screen->choose(c, int(it - list.begin()));
    screen->leave(c);
  }
  void show(const std::string &name) {
    type(Control::txtClient_search, name);
    if (screen->list()) screen->listClose();
  }
  // Presses a button with the user's answers ready; true when it ended without an alert and
  // without the screen still editing.
  // Saves with the user's answers ready; true when the screen was editing and the save ended it
  // without an alert.
  bool save(Control c, std::deque<bool> answers = {}) {
    if (!screen->editing()) return false;
    ui.answers = std::move(answers);
    std::size_t alerts = ui.alerts.size();
    screen->press(c);
    return ui.alerts.size() == alerts && !screen->editing();
  }
  void fillClaim(int claimNo) {
    pick(Control::cboI_statename, "Florida");
    pick(Control::cboLoc_county, "Dade");
    type(Control::txtClaim_no, std::to_string(claimNo));
    type(Control::txtCropyear, "2008");
    pick(Control::cboCause, "Freeze");
    type(Control::txtCdate_loss, "04/15/08");
    pick(Control::cmbConINSType, "Buy-Up by Share");
    pick(Control::cmbFGinsType, "Catastrophic");
  }
};

using Report = std::function<void(const std::string &)>;

void clientAdd(const Folders &f, const Report &report) {
  Session s(f);
  for (int i = 1; i <= kRounds; ++i) {
    s.screen->press(Control::cmdC_add);
    std::string name = "Trial grower " + std::to_string(i), policy = "TP-" + std::to_string(i);
    bool typed = s.type(Control::txtName, name) && s.type(Control::txtPolicy, policy);
    if (s.save(Control::cmdC_save, {false}) && typed) // no claim now
      report("client " + std::to_string(s.screen->clientValues().client_id) + " " + name + "|" + policy);
  }
}

void clientEdit(const Folders &f, const Report &report) {
  report("edit client " + std::to_string(kAlpha) + " 0"); // from here on, any edit may be the stored one
  Session s(f);
  s.show("Alpha");
  for (int i = 1; i <= kRounds; ++i) {
    s.screen->press(Control::cmdC_edit);
    bool typed = s.type(Control::txtPolicy, "E-" + std::to_string(i)) && s.type(Control::txtAddress1, "Edit " + std::to_string(i));
    if (s.save(Control::cmdC_save) && typed) report("edit client " + std::to_string(kAlpha) + " " + std::to_string(i));
  }
}

void claimAdd(const Folders &f, const Report &report) {
  Session s(f);
  s.show("Alpha");
  for (int i = 1; i <= kRounds; ++i) {
    s.screen->press(Control::cmdI_add);
    s.fillClaim(500 + i);
    if (s.save(Control::cmdI_save))
      report("claim " + std::to_string(kAlpha) + " " + std::to_string(s.screen->claimValues().list_no) + " " +
             std::to_string(500 + i));
  }
}

void claimEdit(const Folders &f, const Report &report) {
  report("edit claim " + std::to_string(kBeta) + " 1 0");
  Session s(f);
  s.show("Beta");
  for (int i = 1; i <= kRounds; ++i) {
    s.screen->press(Control::cmdI_edit);
    bool typed = s.type(Control::txtClaim_no, std::to_string(200 + i));
    if (s.save(Control::cmdI_save) && typed) report("edit claim " + std::to_string(kBeta) + " 1 " + std::to_string(200 + i));
  }
}

void claimDelete(const Folders &f, const Report &report) {
  Session s(f);
  s.show("Gamma");
  for (int l = 1; l <= kGammaClaims; ++l) {
    s.screen->clis_i_get(kGamma, l);
    if (s.screen->claimValues().list_no != l) continue;
    report("deleting " + std::to_string(kGamma) + " " + std::to_string(l)); // whole or absent from here on
    s.ui.answers = {true}; // "Delete this claim?"
    std::size_t alerts = s.ui.alerts.size();
    s.screen->press(Control::cmdI_delete);
    bool onlyWarned = std::all_of(s.ui.alerts.begin() + std::ptrdiff_t(alerts), s.ui.alerts.end(),
                                  [](const std::string &a) { return a.rfind("Warning!", 0) == 0; });
    if (onlyWarned && s.screen->claimValues().list_no != l) report("gone " + std::to_string(kGamma) + " " + std::to_string(l));
  }
}

// The Pack command's step, as the menu runs it once its questions are answered.
void packAll(const Folders &f, const Report &) {
  testing_support::FakeUi ui;
  core::maintenance::RndxScreen screen(ui, {f.catalog, f.clients, {}, {}}, 'P');
  screen.run();
}

} // namespace

const std::vector<WritePath> &writePaths() {
  static const std::vector<WritePath> paths = {
      {"client_add", clientAdd},   {"client_edit", clientEdit}, {"claim_add", claimAdd},
      {"claim_edit", claimEdit},   {"claim_delete", claimDelete}, {"pack", packAll},
  };
  return paths;
}

std::vector<std::string> seed(const Folders &f) {
  makeReference(f.catalog + "vx_nstat.dbf",
                {{"state", 'C', 20}, {"abrev", 'C', 2}, {"state_no", 'C', 2}, {"rso", 'C', 2}, {"allowndsmt", 'L', 1}},
                {{"Florida", "FL", "12", "VA", "T"}, {"Georgia", "GA", "13", "VA", "T"}});
  makeReference(f.catalog + "counties.dbf", {{"abrev", 'C', 2}, {"county", 'C', 19}, {"county_cd", 'C', 3}, {"zone", 'C', 3}},
                {{"FL", "Dade", "025", "10B"}, {"GA", "Fulton", "121", "07B"}});
  makeReference(f.catalog + "causes.dbf", {{"loss_code", 'C', 2}, {"loss_cause", 'C', 30}}, {{"01", "Freeze"}});

  core::clients::createClientTables(f.clients);
  core::clients::ClientData d(f.clients);
  std::vector<std::string> facts;
  auto client = [&](std::int64_t id, const std::string &name, const std::string &policy) {
    Record r = d.client->blank();
    r.setNum("client_id", id), r.set("name", name), r.set("policy", policy);
    d.client->append(r);
    facts.push_back("client " + std::to_string(id) + " " + name + "|" + policy);
  };
  auto claim = [&](std::int64_t c, std::int64_t l, int lines) {
    Record r = d.ap_listc->blank();
    r.setNum("client_id", c), r.setNum("list_no", l), r.setNum("claim_no", 100 + l);
    r.set("loc_state", "FL"), r.set("loc_county", "Dade"), r.set("zone", "10B"), r.set("loss_code", "01");
    r.set("cropyear", "2008"), r.setDate("date_loss", {2008, 4, 15});
    r.setNum("coninstype", 3), r.setNum("fginstype", 3), r.setLogical("loc_ndsmt", true);
    r.set("contndsmt", "N"), r.set("fieldndsmt", "N"), r.set("fieldrehab", "N");
    r.setMemo("descript", "Freeze damage, block " + std::to_string(l));
    d.ap_listc->append(r);
    for (int i = 0; i < lines; ++i) {
      Record m = d.ap_listm->blank();
      m.setNum("client_id", c), m.setNum("list_no", l), m.setNum("line_no", i + 1), m.setNum("serial", 10 + i), m.setNum("qty", 5);
      d.ap_listm->append(m);
    }
    Record n = d.ap_listn->blank();
    n.setNum("client_id", c), n.setNum("list_no", l), n.setNum("serial", 10);
    d.ap_listn->append(n);
    Record s = d.ap_lists->blank();
    s.setNum("client_id", c), s.setNum("list_no", l), s.setNum("serial", 10), s.set("cust_name", "Y");
    d.ap_lists->append(s);
    facts.push_back("claim " + std::to_string(c) + " " + std::to_string(l) + " " + std::to_string(100 + l));
    facts.push_back("lines " + std::to_string(c) + " " + std::to_string(l) + " " + std::to_string(lines) + " 1 1");
  };
  client(kAlpha, "Alpha", "P-1");
  claim(kAlpha, 1, 2);
  client(kBeta, "Beta", "P-2");
  claim(kBeta, 1, 3);
  client(kGamma, "Gamma", "P-3");
  for (int l = 1; l <= kGammaClaims; ++l) claim(kGamma, l, 3);
  client(kDelta, "Delta", "P-4");
  for (int l = 1; l <= 20; ++l) claim(kDelta, l, 4);
  // What a pack has to remove: deleted clients and the deleted claims of Delta, interleaved.
  for (int i = 0; i < 200; ++i) {
    Record r = d.client->blank();
    r.setNum("client_id", 100 + i), r.set("name", "Gone " + std::to_string(i)), r.set("policy", "G");
    d.client->remove(d.client->append(r));
  }
  for (int l = 21; l <= 60; ++l) {
    claim(kDelta, l, 4);
    facts.pop_back(), facts.pop_back();
    facts.push_back("gone " + std::to_string(kDelta) + " " + std::to_string(l));
  }
  for (Table *t : {d.ap_listc.get(), d.ap_listm.get(), d.ap_lists.get(), d.ap_listn.get()}) {
    const int fc = t->fieldIndex("client_id"), fl = t->fieldIndex("list_no");
    for (std::uint32_t n = 1; n <= t->physicalCount(); ++n) {
      tables::RecordView v = t->view(n);
      if (v.integer(fc) == kDelta && v.integer(fl) > 20) t->remove(n);
    }
  }
  return facts;
}

} // namespace crash_trial
