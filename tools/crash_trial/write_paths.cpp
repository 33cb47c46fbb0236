#include "write_paths.h"

#include "core/store/client_data.h"
#include "core/store/client_tables.h"
#include "core/clients/clis_screen.h"
#include "core/transfer/copy_list.h"
#include "core/shell/lookups.h"
#include "core/maintenance/ap_rndx.h"
#include "core/maintenance/backup.h"
#include "core/transfer/ap_xprt.h"
#include "core/transfer/import_store.h"
#include "core/transfer/transfer_file.h"
#include "core/worksheet/plant_store.h"
#include "core/worksheet/worksheet_screen.h"
#include "support/fake_ui.h"
#include "tables/table.h"
#include "tables/text.h"
#include "verify.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

namespace crash_trial {

using core::clients::ClisScreen;
using core::clients::Control;
using tables::Record;
using tables::Table;

namespace {

// Seeded clients: Alpha takes new claims and client edits, Beta's one claim is edited, Gamma's
// claims are deleted, and Delta holds the deleted records a pack removes.
// Epsilon's claim is the one the worksheet saves and the export writes; Zeta's the one copied.
constexpr std::int64_t kAlpha = 1, kBeta = 2, kGamma = 3, kDelta = 4, kEpsilon = 5, kZeta = 6;
constexpr int kGammaClaims = 40;
constexpr int kRounds = 30; // changes per path in one child
int roundsOf(const Folders &f) { return f.rounds > 0 ? f.rounds : kRounds; }
// The client only the restore path's second backup holds, and the two backups' folders.
constexpr std::int64_t kYew = 7;
constexpr const char *kBackupX = "client data 2000-01-01 000001", *kBackupY = "client data 2000-01-01 000002";

std::string backupsOf(const Folders &f) { return f.clients + "../backups/"; }

// Creates a table and fills it from text, converted by field type: "T" sets a logical field, a
// numeric field needs text that stoll can read, anything else is stored as it is. A row may be
// shorter than the fields, which leaves the rest blank, but must not be longer.
void makeReference(const std::string &path, const std::vector<tables::FieldDef> &fields,
                   const std::vector<std::vector<std::string>> &rows) {
  auto t = Table::create(path, fields);
  for (const auto &row : rows) {
    Record r = t->blank();
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (fields[i].type == 'L') r.setLogical(int(i), row[i] == "T");
      else if (fields[i].type == 'N') r.setNum(int(i), tables::Decimal(std::stoll(row[i])));
      else r.set(int(i), row[i]);
    }
    t->append(r);
  }
}

// A trial desktop's user. The message that a write first finished or undid what a killed desktop
// left is what the trial makes happen, not a failure of the write: it is kept apart.
struct TrialUi : testing_support::FakeUi {
  std::vector<std::string> settled;
  void alert(const std::string &text) override {
    if (text.rfind(core::store::kSettledHeading, 0) == 0) settled.push_back(text);
    else FakeUi::alert(text);
  }
};

// The screen over the client data, as Client Maintenance opens it, with a scripted user.
struct Session {
  TrialUi ui;
  std::function<void(const std::string &)> report; // told what the user was shown, when set
  std::unique_ptr<core::store::ClientData> data;
  std::unique_ptr<Table> nstat, counties, causes;
  std::unique_ptr<ClisScreen> screen;

  explicit Session(const Folders &f) {
    data = std::make_unique<core::store::ClientData>(f.clients);
    nstat = Table::open(f.catalog + "vx_nstat.dbf", tables::OpenMode::ReadOnly);
    counties = Table::open(f.catalog + "counties.dbf", tables::OpenMode::ReadOnly);
    causes = Table::open(f.catalog + "causes.dbf", tables::OpenMode::ReadOnly);
    core::clients::ClisContext ctx{data->tables(), *nstat, *counties, *causes, f.clients,
                                   [] { return std::string("FL"); }, [](const std::string &) {}, [] {}, {}};
    screen = std::make_unique<ClisScreen>(ctx, ui, false);
  }
  ~Session() {
    if (report)
      for (const std::string &a : ui.alerts) report("alert " + a);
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
  s.report = report;
  for (int i = 1; i <= roundsOf(f); ++i) {
    s.screen->press(Control::cmdC_add);
    std::string name = "Trial grower " + f.self + std::to_string(i), policy = "TP-" + f.self + std::to_string(i);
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
    // The same number goes into both fields, "E-7" and "Edit 7", so a record with parts of two
    // edits gives itself away.
    bool typed = s.type(Control::txtPolicy, "E-" + std::to_string(i)) && s.type(Control::txtAddress1, "Edit " + std::to_string(i));
    if (s.save(Control::cmdC_save) && typed) report("edit client " + std::to_string(kAlpha) + " " + std::to_string(i));
  }
}

void claimAdd(const Folders &f, const Report &report) {
  Session s(f);
  s.report = report;
  s.show("Alpha");
  for (int i = 1; i <= roundsOf(f); ++i) {
    s.screen->press(Control::cmdI_add);
    s.fillClaim(500 + i);
    if (s.save(Control::cmdI_save))
      report("claim " + std::to_string(kAlpha) + " " + std::to_string(s.screen->claimValues().list_no) + " " +
             std::to_string(500 + i));
  }
}

// Numbers rise from 201 to 230, all above the seeded 101, so verify can tell a lost edit from a
// later one by size alone. The 1 in the reports is the list number of Beta's only claim.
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
  s.report = report;
  s.show("Gamma");
  // Two desktops take the odd and the even claims.
  const int first = f.self == "B" ? 2 : 1, step = f.self.empty() ? 1 : 2;
  for (int l = first; l <= kGammaClaims; l += step) {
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
  TrialUi ui;
  core::maintenance::RndxScreen screen(ui, {f.catalog, f.clients, {}, {}}, 'P');
  screen.run();
}


// The catalog a worksheet opens, with the orders it looks plants up in.
struct OpenCatalog {
  std::unique_ptr<Table> rsozone, botnical, common, causes;
  explicit OpenCatalog(const Folders &f) {
    auto open = [&](const std::string &name) { return Table::open(f.catalog + name, tables::OpenMode::ReadOnly); };
    rsozone = open("rsozone.dbf"), botnical = open("botnical.dbf"), common = open("common.dbf"), causes = open("causes.dbf");
    rsozone->addTag({"store_code", {tables::KeyPart::text("rso", 2), tables::KeyPart::number("serial", 8)}});
    botnical->addTag({"TYPE", {tables::KeyPart::text("type", 1), tables::KeyPart::number("serial", 8)}});
    common->addTag({"serial", {tables::KeyPart::number("serial", 8)}});
  }
  // "VA" has to match the rso that seed gives the rsozone rows, or catalogPlant may find none of
  // the serials 101 to 103.
  core::worksheet::PlantCatalog plants() const { return {*rsozone, *botnical, *common, "VA"}; }
};

std::string claimKey(std::int64_t c, std::int64_t l) { return std::to_string(c) + " " + std::to_string(l); }

// A container line and the other kind differ in sizetype, position and the pkg worked out from the
// sizetype. Serial and cust_name are left unset, since addLine puts the line under a plant.
core::worksheet::Line trialLine(std::int64_t line_no, std::int64_t qty, bool container) {
  core::worksheet::Line l;
  l.line_no = line_no;
  l.sizetype = container ? "C" : "D";
  l.pkg = core::worksheet::pkgOf(l.sizetype);
  l.position = container ? "8A01" : "0100";
  l.size = "#1";
  l.qty = qty;
  l.mos_recovr = "U";
  l.field_id = "A1";
  return l;
}

// The worksheet of Epsilon's claim kept open over rounds of changes, each saved with Save: catalog
// plants added with their lines, line quantities changed, plants deleted with their lines, written
// agreement plants added and renamed. Before each save it says what the inventory will be, after it
// that it is stored.
void worksheetSave(const Folders &f, const Report &report) {
  using core::worksheet::BuilScreen;
  const auto [client, listNo] = worksheetClaim(f.self);
  core::store::ClientData data(f.clients);
  core::store::ClientTables stored = data.tables();
  OpenCatalog catalog(f);
  core::worksheet::WorkingTables w = core::worksheet::buil_getplants(stored, catalog.plants(), client, listNo);
  TrialUi ui;
  BuilScreen screen(core::worksheet::buil_header(stored, *catalog.causes, client, listNo), w, stored, f.clients,
                    catalog.plants(), {}, ui);
  for (int i = 1; i <= roundsOf(f); ++i) {
    core::worksheet::LineNumbers numbers(w);
    const std::int64_t serial = 101 + i % 3;
    if (!w.find(serial, "N")) {
      std::optional<core::worksheet::Plant> p = core::worksheet::catalogPlant(catalog.plants(), serial);
      if (!p) throw tables::TableError("the trial catalog does not list plant " + std::to_string(serial));
      const auto id = w.addPlant(*p);
      w.addLine(id, trialLine(numbers.next(), i, true));
      w.addLine(id, trialLine(numbers.next(), i + 1, false));
    }
    std::vector<core::worksheet::LineId> lines;
    w.forEachLine([&](core::worksheet::LineId id, const core::worksheet::Line &) { lines.push_back(id); });
    for (std::size_t k = 0; k < lines.size(); k += 2) {
      core::worksheet::Line l = w.line(lines[k]);
      l.qty = 100 * i + std::int64_t(k);
      w.updateLine(lines[k], l);
    }
    if (i % 3 == 0)
      for (core::worksheet::PlantId id : w.byName())
        if (w.plant(id).serial != 101 && !w.plant(id).writtenAgreement()) {
          w.deletePlant(id);
          break;
        }
    const std::int64_t agreed = 1 + i % 4;
    core::worksheet::Plant wa;
    wa.cust_name = "Y", wa.serial = agreed, wa.ccode = "AN", wa.name = "Agreed-" + std::to_string(i), wa.common = "Agreed";
    if (auto id = w.find(agreed, "Y")) w.updatePlant(*id, wa);
    else w.addLine(w.addPlant(wa), trialLine(numbers.next(), 7, true));
    w.refreshAllFlags();
    const std::string sig = inventory(w);
    report("saving " + claimKey(client, listNo) + " " + sig); // the old or this inventory from here on
    std::size_t alerts = ui.alerts.size();
    screen.press(BuilScreen::Control::cmgSavenow);
    if (ui.alerts.size() != alerts) throw tables::TableError("the save failed: " + ui.alerts.back());
    report("inventory " + claimKey(client, listNo) + " " + sig);
  }
}

// The claim file read once and stored again and again, as new clients and as new claims of Alpha.
// A first store into a scratch folder tells what one whole import holds.
core::transfer::Conversion readClaimFile(const Folders &f) {
  core::transfer::ReadResult file = core::transfer::readTransferFile(f.clients + "../transfer/claim.XC4", core::transfer::Kind::xc4);
  if (!file.accepted) throw tables::TableError("the claim file is refused: " + file.message);
  core::transfer::Conversion conversion;
  for (const auto &r : file.records) conversion.rows.emplace_back(r);
  return conversion;
}

void importClaims(const Folders &f, const Report &report) {
  const core::transfer::Conversion conversion = readClaimFile(f);
  {
    const std::string scratch = f.clients + "../scratch" + f.self + "/";
    std::filesystem::create_directories(scratch);
    core::store::createClientTables(scratch);
    core::store::ClientData d(scratch);
    core::store::ClientTables t = d.tables();
    core::transfer::Stored s = core::transfer::storeImport(t, scratch, conversion, {core::transfer::Kind::xc4, 2, true, 0, "IMP-0"});
    if (!s) throw tables::TableError("the scratch import failed: " + s.refusal);
    auto count = [&](Table &x) {
      int n = 0;
      x.scan([&](const tables::RecordView &) { return ++n, true; });
      return std::to_string(n);
    };
    report("import shape " + count(*d.ap_listm) + " " + count(*d.ap_lists) + " " + count(*d.ap_listn));
  }
  core::store::ClientData data(f.clients);
  core::store::ClientTables t = data.tables();
  for (int i = 1; i <= roundsOf(f) / 2; ++i) {
    const bool newClient = i % 2 == 1;
    core::transfer::StoreRequest q{core::transfer::Kind::xc4, 2, newClient, newClient ? 0 : kAlpha, "IMP-" + f.self + std::to_string(i)};
    core::transfer::Stored s = core::transfer::storeImport(t, f.clients, conversion, q);
    if (!s) throw tables::TableError("the import failed: " + s.refusal);
    report("imported " + claimKey(s.clientId, s.listNo));
  }
}

// One import of the large claim file (see makeLargeClaimFile), stored as a new client: a unit whose
// journal grows with the file.
void importLarge(const Folders &f, const Report &report) {
  const std::string file = f.clients + "../../large/claim.XC4";
  core::transfer::ReadResult read = core::transfer::readTransferFile(file, core::transfer::Kind::xc4);
  if (!read.accepted) throw tables::TableError("the large claim file is refused: " + read.message);
  report("import shape " + std::to_string(read.records.size()) + " 0 1"); // every line one size of one plant
  core::transfer::Conversion conversion;
  conversion.rows.reserve(read.records.size());
  for (core::transfer::Record r : read.records) conversion.rows.emplace_back(std::move(r));
  read.records.clear();
  core::store::ClientData data(f.clients);
  core::store::ClientTables t = data.tables();
  core::transfer::Stored s = core::transfer::storeImport(t, f.clients, conversion, {core::transfer::Kind::xc4, 2, true, 0, "IMP-L"});
  if (!s) throw tables::TableError("the large import failed: " + s.refusal);
  report("imported " + claimKey(s.clientId, s.listNo));
}

// Epsilon's claim exported to the same file again and again, each time with another claim number
// and quantities, as the export dialog writes it.
void exportClaim(const Folders &f, const Report &report) {
  core::store::ClientData data(f.clients);
  core::store::ClientTables stored = data.tables();
  OpenCatalog catalog(f);
  core::worksheet::WorkingTables w = core::worksheet::buil_getplants(stored, catalog.plants(), kEpsilon, 1);
  core::worksheet::ClaimHeader header = core::worksheet::buil_header(stored, *catalog.causes, kEpsilon, 1);
  const core::transfer::ExportClient client = core::transfer::exportClient(*data.client, kEpsilon);
  const std::string folder = f.clients + "../export/";
  std::filesystem::create_directories(folder);
  report("exporting " + std::to_string(core::transfer::xprtfile(client, header, w).size()));
  for (int i = 1; i <= kRounds; ++i) {
    header.claim_no = 1000 + i;
    w.forEachLine([&](core::worksheet::LineId id, const core::worksheet::Line &line) {
      core::worksheet::Line l = line;
      l.qty = i;
      w.updateLine(id, l);
    });
    TrialUi ui;
    core::transfer::XprtScreen dialog(ui, folder + "claim.XC4", [&] { return core::transfer::xprtfile(client, header, w); });
    if (!dialog.xprt_go()) throw tables::TableError("the export failed: " + (ui.alerts.empty() ? std::string() : ui.alerts.back()));
    report("exported " + std::to_string(i));
  }
}

// Copies of Zeta's claim, as Copy List makes them with the location and terms confirmed as they are.
struct Copier {
  Session &s;
  OpenCatalog catalog;
  core::clients::ClientValues client;
  core::clients::ClaimValues old;
  int detail = 1;
  core::transfer::CopyContext context;
  Copier(Session &session, const Folders &f)
      : s(session), catalog(f), context{s.data->tables(),
                                        f.clients,
                                        *catalog.rsozone,
                                        *catalog.botnical,
                                        {*s.nstat, *s.counties, core::shell::stateNames(*s.nstat)},
                                        [this](core::clients::CopyScreen &d) {
                                          d.choose(detail - 1);
                                          d.press(core::clients::CopyControl::cmdOK);
                                        },
                                        [](core::clients::ChgsScreen &d) { d.press(core::clients::ChgsControl::CmdClose); },
                                        [](const std::string &, const std::string &, const std::string &) {}} {
    s.show("Zeta");
    client = s.screen->clientValues();
    old = s.screen->claimValues();
    if (client.client_id != kZeta || old.list_no != 1) throw tables::TableError("the claim to copy is not shown");
  }
  // One copy at this level (1 names, 2 with detail), reported once stored.
  void copy(int level, const Report &report) {
    detail = level;
    const std::size_t alerts = s.ui.alerts.size();
    const std::int64_t listNo = core::transfer::clis_i_copy(context, s.ui, client, old);
    if (listNo == 0 || s.ui.alerts.size() != alerts)
      throw tables::TableError("the copy failed: " + (s.ui.alerts.size() == alerts ? std::string("nothing made") : s.ui.alerts.back()));
    report("copied " + claimKey(kZeta, listNo) + " " + std::to_string(detail));
  }
};

// Zeta's claim copied again and again, plant names only and with detail by turns; each new claim is
// reported once the copy has stored it.
void copyClaims(const Folders &f, const Report &report) {
  Session s(f);
  Copier copier(s, f);
  report("copying"); // from here on the claim copied is held to its seeded bytes
  for (int i = 1; i <= kRounds; ++i) copier.copy(i % 2 ? 1 : 2, report);
}

// One round of the worksheet's changes to Epsilon's claim (see worksheetSave), saved: the old or the
// new inventory from the report of the saving on.
void saveOnce(core::worksheet::WorkingTables &w, core::worksheet::BuilScreen &screen, testing_support::FakeUi &ui,
              const OpenCatalog &catalog, int i, const Report &report) {
  core::worksheet::LineNumbers numbers(w);
  const std::int64_t serial = 101 + i % 3;
  if (!w.find(serial, "N")) {
    std::optional<core::worksheet::Plant> p = core::worksheet::catalogPlant(catalog.plants(), serial);
    if (!p) throw tables::TableError("the trial catalog does not list plant " + std::to_string(serial));
    const auto id = w.addPlant(*p);
    w.addLine(id, trialLine(numbers.next(), i, true));
  }
  w.forEachLine([&](core::worksheet::LineId id, const core::worksheet::Line &line) {
    core::worksheet::Line l = line;
    l.qty = 1000 + i;
    w.updateLine(id, l);
  });
  w.refreshAllFlags();
  const std::string sig = inventory(w);
  report("saving " + claimKey(kEpsilon, 1) + " " + sig);
  std::size_t alerts = ui.alerts.size();
  screen.press(core::worksheet::BuilScreen::Control::cmgSavenow);
  if (ui.alerts.size() != alerts) throw tables::TableError("the save failed: " + ui.alerts.back());
  report("inventory " + claimKey(kEpsilon, 1) + " " + sig);
}

// Deletes a claim on the client screen; reports it gone once it is no longer there.
void deleteClaim(Session &s, std::int64_t client, std::int64_t list, const char *name, const Report &report) {
  s.show(name);
  s.screen->clis_i_get(client, list);
  if (s.screen->claimValues().list_no != list) return report("gone " + claimKey(client, list)); // gone already
  report("deleting " + claimKey(client, list));
  s.ui.answers = {true};
  s.screen->press(Control::cmdI_delete);
  s.screen->clis_i_get(client, list);
  if (s.screen->claimValues().list_no != list) report("gone " + claimKey(client, list));
}

// Backs the client data up again and again, the newest few kept.
void takeBackups(const Folders &f, const std::function<void(const std::string &)> &report) {
  report("backing up");
  for (int i = 1; i <= kRounds; ++i) {
    core::maintenance::takeBackup(f.clients, backupsOf(f), kBackupsKept);
    report("backup " + std::to_string(i));
  }
}

// Puts the two seeded backups back in turn, each after backing up the tables it replaces.
void restoreBackups(const Folders &f, const std::function<void(const std::string &)> &report) {
  const std::string backups = backupsOf(f);
  for (int i = 0; i < kRounds; ++i) {
    const char *which = i % 2 ? "X" : "Y";
    report(std::string("restoring ") + which);
    core::maintenance::restoreBackup(f.clients, backups + (i % 2 ? kBackupX : kBackupY), backups, 0);
    report(std::string("restored ") + which);
  }
}

} // namespace

void secondDesktop(const Folders &f, const std::string &path, const std::function<void()> &opened, const Report &report) {
  Session s(f);
  OpenCatalog catalog(f);
  const core::transfer::Conversion conversion = readClaimFile(f);
  Copier copier(s, f);
  opened(); // the other desktop is killed now
  if (path == "worksheet_save") {
    deleteClaim(s, kEpsilon, 1, "Epsilon", report); // the claim whose save was cut
  } else {
    core::store::ClientTables stored = s.data->tables();
    core::worksheet::WorkingTables w = core::worksheet::buil_getplants(stored, catalog.plants(), kEpsilon, 1);
    TrialUi ui;
    core::worksheet::BuilScreen screen(core::worksheet::buil_header(stored, *catalog.causes, kEpsilon, 1), w, stored,
                                       f.clients, catalog.plants(), {}, ui);
    saveOnce(w, screen, ui, catalog, 1, report);
    deleteClaim(s, kGamma, 1, "Gamma", report);
  }
  core::store::ClientTables t = s.data->tables();
  core::transfer::Stored imported =
      core::transfer::storeImport(t, f.clients, conversion, {core::transfer::Kind::xc4, 2, false, kAlpha, "IMP-B"});
  if (!imported) throw tables::TableError("the import failed: " + imported.refusal);
  report("stored " + claimKey(imported.clientId, imported.listNo));
  copier.copy(2, report);
}

// The worksheet's counterpart to the inventory of the stored tables. byName yields catalog and
// agreement plants alike, and cust_name decides their form in plantPart. The sorting in joinParts
// evens out the different order, so both texts agree when the data does.
std::string inventory(const core::worksheet::WorkingTables &w) {
  std::vector<std::string> parts;
  for (core::worksheet::PlantId id : w.byName()) parts.push_back(plantPart(w.plant(id).serial, w.plant(id).cust_name, w.plant(id).name));
  w.forEachLine([&](core::worksheet::LineId, const core::worksheet::Line &l) { parts.push_back(linePart(l.line_no, l.serial, l.cust_name, l.qty)); });
  return joinParts(std::move(parts));
}

std::pair<long, long> worksheetClaim(const std::string &self) {
  return self == "B" ? std::pair<long, long>{kZeta, 1} : std::pair<long, long>{kEpsilon, 1};
}

const std::vector<WritePath> &writePaths() {
  static const std::vector<WritePath> paths = {
      {"client_add", clientAdd},   {"client_edit", clientEdit}, {"claim_add", claimAdd},
      {"claim_edit", claimEdit},   {"claim_delete", claimDelete}, {"pack", packAll},
      {"worksheet_save", worksheetSave}, {"import", importClaims}, {"export", exportClaim},
      {"copy", copyClaims},        {"import_large", importLarge},        {"restore", restoreBackups}, {"backup", takeBackups},
  };
  return paths;
}

namespace {

std::vector<std::string> seedTables(const Folders &f) {
  makeReference(f.catalog + "vx_nstat.dbf",
                {{"state", 'C', 20}, {"abrev", 'C', 2}, {"state_no", 'C', 2}, {"rso", 'C', 2}, {"allowndsmt", 'L', 1}},
                {{"Florida", "FL", "12", "VA", "T"}, {"Georgia", "GA", "13", "VA", "T"}});
  makeReference(f.catalog + "counties.dbf", {{"abrev", 'C', 2}, {"county", 'C', 19}, {"county_cd", 'C', 3}, {"zone", 'C', 3}},
                {{"FL", "Dade", "025", "10B"}, {"GA", "Fulton", "121", "07B"}});
  makeReference(f.catalog + "causes.dbf", {{"loss_code", 'C', 2}, {"loss_cause", 'C', 30}}, {{"01", "Freeze"}});
  makeReference(f.catalog + "rsozone.dbf",
                {{"rso", 'C', 2}, {"serial", 'N', 8}, {"ccode", 'C', 2}, {"store_code", 'C', 3}, {"cont_req", 'C', 7},
                 {"cont_nreq", 'C', 7}, {"grnd_req", 'C', 7}, {"grnd_nreq", 'C', 7}},
                {{"VA", "101", "DT", "A1", "07A-11B", "08A", "06B", ""},
                 {"VA", "102", "BE", "A1", "07A-11B", "08A", "06B", ""},
                 {"VA", "103", "BE", "A1", "07A-11B", "08A", "06B", ""}});
  makeReference(f.catalog + "botnical.dbf", {{"serial", 'N', 8}, {"type", 'C', 1}, {"name", 'C', 80}, {"genus", 'C', 25}},
                {{"101", "B", "Acer rubrum", "Acer"}, {"102", "B", "Buxus sempervirens", "Buxus"},
                 {"103", "B", "Camellia japonica", "Camellia"}});
  makeReference(f.catalog + "common.dbf", {{"serial", 'N', 8}, {"name", 'C', 40}},
                {{"101", "Red Maple"}, {"102", "Boxwood"}, {"103", "Camellia"}});

  core::store::createClientTables(f.clients);
  core::store::ClientData d(f.clients);
  std::vector<std::string> facts;
  auto client = [&](std::int64_t id, const std::string &name, const std::string &policy) {
    Record r = d.client->blank();
    r.setNum("client_id", id), r.set("name", name), r.set("policy", policy);
    d.client->append(r);
    facts.push_back("client " + std::to_string(id) + " " + name + "|" + policy);
  };
  auto header = [&](std::int64_t c, std::int64_t l, bool georgia = false) {
    Record r = d.ap_listc->blank();
    r.setNum("client_id", c), r.setNum("list_no", l), r.setNum("claim_no", 100 + l);
    r.set("loc_state", georgia ? "GA" : "FL"), r.set("loc_county", georgia ? "Fulton" : "Dade");
    r.set("zone", georgia ? "07B" : "10B"), r.set("loss_code", "01");
    r.set("cropyear", "2008"), r.setDate("date_loss", {2008, 4, 15});
    r.setNum("coninstype", 3), r.setNum("fginstype", 3), r.setLogical("loc_ndsmt", true);
    r.set("contndsmt", "N"), r.set("fieldndsmt", "N"), r.set("fieldrehab", "N");
    r.setLogical("inspection", false);
    r.setMemo("descript", "Freeze damage, block " + std::to_string(l));
    d.ap_listc->append(r);
    facts.push_back("claim " + std::to_string(c) + " " + std::to_string(l) + " " + std::to_string(100 + l));
  };
  auto claim = [&](std::int64_t c, std::int64_t l, int lines) {
    header(c, l);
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
  // Epsilon's claim: a catalog plant and a written agreement plant, with lines.
  client(kEpsilon, "Epsilon", "P-5");
  header(kEpsilon, 1);
  {
    Record n = d.ap_listn->blank();
    n.setNum("client_id", kEpsilon), n.setNum("list_no", 1), n.setNum("serial", 101);
    d.ap_listn->append(n);
    Record s = d.ap_lists->blank();
    s.setNum("client_id", kEpsilon), s.setNum("list_no", 1), s.setNum("serial", 1), s.set("cust_name", "Y");
    s.set("name", "Agreed-0"), s.set("common", "Agreed"), s.set("ccode", "AN");
    d.ap_lists->append(s);
    for (int i = 1; i <= 3; ++i) {
      Record m = d.ap_listm->blank();
      m.setNum("client_id", kEpsilon), m.setNum("list_no", 1), m.setNum("line_no", i), m.setNum("qty", i);
      m.setNum("serial", i < 3 ? 101 : 1), m.set("cust_name", i < 3 ? "N" : "Y"), m.set("w_a", i < 3 ? "N" : "Y");
      m.set("sizetype", "C"), m.set("pkg", core::worksheet::pkgOf("C")), m.set("position", "8A01"), m.set("mos_recovr", "U");
      d.ap_listm->append(m);
    }
  }
  // Zeta's claim: two catalog plants and a written agreement plant, with container and field
  // lines, all of them insurable in the zone the claim lies in, so that a copy carries every one.
  client(kZeta, "Zeta", "P-6");
  header(kZeta, 1, true);
  {
    for (std::int64_t serial : {101, 102}) {
      Record n = d.ap_listn->blank();
      n.setNum("client_id", kZeta), n.setNum("list_no", 1), n.setNum("serial", serial);
      d.ap_listn->append(n);
    }
    Record s = d.ap_lists->blank();
    s.setNum("client_id", kZeta), s.setNum("list_no", 1), s.setNum("serial", 1), s.set("cust_name", "Y");
    s.set("name", "Agreed Rose"), s.set("common", "Rose"), s.set("ccode", "RO"), s.set("store_code", "A1");
    s.set("cont_req", "07A-11B"), s.set("grnd_req", "06B");
    d.ap_lists->append(s);
    const std::vector<std::tuple<std::int64_t, const char *, const char *>> lines = {
        {101, "N", "C"}, {101, "N", "D"}, {102, "N", "C"}, {1, "Y", "C"}, {1, "Y", "S"}};
    std::int64_t no = 0;
    for (const auto &[serial, cust, sizetype] : lines) {
      Record m = d.ap_listm->blank();
      ++no;
      m.setNum("client_id", kZeta), m.setNum("list_no", 1), m.setNum("line_no", no), m.setNum("serial", serial);
      m.set("cust_name", cust), m.set("w_a", cust), m.set("sizetype", sizetype), m.set("pkg", core::worksheet::pkgOf(sizetype));
      m.set("size", "#" + std::to_string(no)), m.set("position", std::string(sizetype) == "C" ? "8A01" : "0100");
      m.setNum("qty", 3 * no), m.set("mos_recovr", "U"), m.setNum("pct_value", 60), m.setNum("pct_damage", 40);
      m.setNum("price", tables::Decimal(10 + no)), m.setNum("price_a", tables::Decimal(6)), m.setNum("price_cap", tables::Decimal(10 + no));
      m.setNum("subtotal", tables::Decimal((10 + no) * 3 * no)), m.setNum("subtotal_a", tables::Decimal(18 * no));
      m.set("field_id", "B2"), m.setNum("rehab", 0);
      d.ap_listm->append(m);
    }
    facts.push_back("lines " + claimKey(kZeta, 1) + " 5 1 2");
  }
  for (Table *t : {d.ap_listc.get(), d.ap_listm.get(), d.ap_lists.get(), d.ap_listn.get()}) {
    const int fc = t->fieldIndex("client_id"), fl = t->fieldIndex("list_no");
    for (std::uint32_t n = 1; n <= t->physicalCount(); ++n) {
      tables::RecordView v = t->view(n);
      if (v.integer(fc) == kDelta && v.integer(fl) > 20) t->remove(n);
    }
  }
  {
    core::store::ClientTables t = d.tables();
    facts.push_back("inventory " + claimKey(kEpsilon, 1) + " " + inventory(t, kEpsilon, 1));
    // What the copy path must leave as it is, and what each of its copies holds when whole.
    facts.push_back("copy source " + claimKey(kZeta, 1) + " " + claimImage(t, kZeta, 1, true, true));
    facts.push_back("copy names " + claimImage(t, kZeta, 1, false, false));
    facts.push_back("copy detail " + claimImage(t, kZeta, 1, true, false));
  }
  std::filesystem::create_directories(f.clients + "../transfer");
  std::filesystem::copy_file(CRASH_TRIAL_CLAIM_FILE, f.clients + "../transfer/claim.XC4");
  return facts;
}

std::string imageOf(const std::string &clients) {
  core::store::ClientData d(clients);
  core::store::ClientTables t = d.tables();
  return clientDataImage(t);
}

} // namespace

void makeLargeClaimFile(const std::string &path, std::size_t lines) {
  std::ifstream in(CRASH_TRIAL_CLAIM_FILE, std::ios::binary);
  std::string first;
  std::getline(in, first); // a line item of a catalog plant, ending in its CR
  // The line number is the tenth column; no quoted column before it holds a comma.
  std::size_t at = 0;
  for (int comma = 0; comma < 9; ++comma) at = first.find(',', at) + 1;
  const std::size_t end = first.find(',', at);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (std::size_t n = 1; n <= lines; ++n) {
    line.assign(first, 0, at);
    line += std::to_string(n % 100000000);
    line.append(first, end, std::string::npos);
    line += '\n';
    out << line;
  }
}

std::vector<std::string> seed(const Folders &f) {
  std::vector<std::string> facts = seedTables(f);
  // Two backups for the restore path: X the seeded tables, Y the same with one client more. The
  // folder is left holding X, as seeded.
  const std::string backups = backupsOf(f), x = backups + kBackupX, y = backups + kBackupY;
  const std::string takenX = core::maintenance::takeBackup(f.clients, backups, 0);
  {
    auto client = core::store::openClientTable(f.clients, "client");
    Record r = client->blank();
    r.setNum("client_id", kYew), r.set("name", "Yew"), r.set("policy", "P-7");
    client->append(r);
  }
  const std::string imageY = imageOf(f.clients);
  const std::string takenY = core::maintenance::takeBackup(f.clients, backups, 0);
  core::maintenance::restoreBackup(f.clients, takenX, backups, 0);
  std::filesystem::rename(takenX, x);
  std::filesystem::rename(takenY, y);
  for (const auto &e : std::filesystem::directory_iterator(backups))
    if (e.path().filename() != kBackupX && e.path().filename() != kBackupY) std::filesystem::remove_all(e.path());
  facts.push_back("restore image X " + imageOf(f.clients));
  facts.push_back("restore image Y " + imageY);
  return facts;
}

} // namespace crash_trial
