/*
 * Drives the plant list of the worksheet: it reads the claim's header from the stored tables,
 * answers what the view shows, and carries out the buttons. Actions change the shared
 * WorkingTables, and the stored records are written only through save. The screen keeps its own
 * copy of the list shown, so an action that changes plants, flags or the filter must end in
 * relist, usually after choosing the current plant. Adding a plant and saving first lift the
 * filter. Table errors raised by a button end as an alert.
 */
#include "core/worksheet/worksheet_screen.h"

#include "core/shell/lookups.h"
#include "tables/text.h"

namespace core::worksheet {

namespace text = tables::text;
using C = BuilScreen::Control;

// The two numbers are set in any case. When the client or the claim record is not found, the
// fields that would come from it keep their defaults and no error is raised.
ClaimHeader buil_header(store::ClientTables &stored, const tables::Table &causes, std::int64_t client_id,
                        std::int64_t list_no) {
  ClaimHeader h;
  h.client_id = client_id;
  h.list_no = list_no;
  tables::Cursor client(stored.client, "client_id");
  if (client.seek(text::key8(client_id))) {
    const store::ClientRecord c = store::ClientCodec(stored.client).decode(client.view());
    h.clientname = std::string(text::trim(c.name));
    h.policy = std::string(text::trim(c.policy));
  }
  tables::Cursor claim(stored.ap_listc, "key");
  // The claim key is the client number followed by the list number, so the same list number under
  // another client does not match.
  if (claim.seek(text::key8(client_id) + text::key4(list_no))) {
    const store::HeaderRecord r = store::HeaderCodec(stored.ap_listc).decode(claim.view());
    h.claim_no = r.claim_no;
    h.date_loss = r.date_loss;
    h.loss_code = r.loss_code;
    h.cause = shell::LOSS_cause(causes, text::trim(r.loss_code));
    h.coninstype = int(r.coninstype);
    h.fginstype = int(r.fginstype);
    h.contndsmt = r.contndsmt;
    h.fieldndsmt = r.fieldndsmt;
    h.fieldrehab = r.fieldrehab;
    h.loc_ndsmt = r.loc_ndsmt;
    h.zone = r.zone;
    h.loc_state = r.loc_state;
    h.loc_county = r.loc_county;
    h.cropyear = r.cropyear;
    h.date_work = r.date_work;
    h.inspection = r.inspection;
    h.descript = r.descript;
  }
  return h;
}

BuilScreen::BuilScreen(ClaimHeader header, WorkingTables &working, store::ClientTables &stored, std::string g_data2,
                       PlantCatalog catalog, WorksheetServices services, Ui &ui)
    : header_(std::move(header)), w_(working), stored_(stored), folder_(std::move(g_data2)),
      catalog_(std::move(catalog)), services_(std::move(services)), ui_(ui) {
  // The working tables outlive this screen and may still carry a filter. It is dropped before
  // firstCurrent, which picks only among plants the filter passes. A current plant already set is
  // kept.
  w_.setFilter({});
  if (!w_.current()) w_.firstCurrent();
  relist();
  totals_ = w_.totals();
}

// Catches TableError only; other exceptions pass through. Nothing is rolled back, so whatever the
// action changed before the throw stays changed.
template <class Action> void BuilScreen::guarded(Action action) {
  try {
    action();
  } catch (const tables::TableError &e) {
    ui_.alert(e.what());
  }
}

// --- what the view shows -----------------------------------------------------------------------

std::string BuilScreen::text(Control c) const {
  switch (c) {
  case C::txtPolicy: return header_.policy;
  case C::txtClientname: return header_.clientname;
  case C::txtClaim_no: return std::to_string(header_.claim_no);
  case C::txtDate_loss: return header_.date_loss.mdy();
  case C::txtCause: return header_.cause;
  case C::txtCurplant: return w_.current() ? std::string(text::trim(w_.plant(*w_.current()).name)) : std::string();
  case C::txtConinstype: return "Container:  " + shell::DecodeInsType(header_.coninstype);
  case C::txtFginstype: return "Field:  " + shell::DecodeInsType(header_.fginstype);
  case C::lblAllPlants: return kAllPlants;
  case C::lblFilter: return filterActive_ ? filter_.description() : std::string();
  case C::lblLegend: return kLegend;
  // Controls without a value of their own, such as the buttons, show their caption.
  default: return caption(c);
  }
}

std::string BuilScreen::caption(Control c) const {
  switch (c) {
  case C::cmgNewline: return "Add Plant";
  case C::cmgEditline: return "Edit Plant";
  case C::cmgDelete: return "Delete Plant";
  case C::cmgWaplant: return "Written Agreement Plant";
  case C::cmgSavenow: return "Save";
  case C::cmdSetFilter: return filterActive_ ? "Clear Filter" : "Set Filter";
  case C::cmgChoice: return "Exit";
  default: return {};
  }
}

char BuilScreen::hotKey(Control c) const {
  switch (c) {
  case C::cmgNewline: return 'A';
  case C::cmgEditline: return 'E';
  case C::cmgDelete: return 'D';
  case C::cmgWaplant: return 'W';
  case C::cmgSavenow: return 'S';
  case C::cmgChoice: return 'x';
  default: return 0;
  }
}

std::string BuilScreen::hint(Control c) const {
  switch (c) {
  case C::cmgNewline: return "Add a plant from the published list.";
  case C::cmgEditline: return "Edit plants to select sizes for  appraisal lines for this plant";
  case C::cmgDelete: return "Delete the current plant name.";
  case C::cmgWaplant: return "Add a written agreement plant name.";
  case C::cmgSavenow: return "Save the plant list changes to disk.";
  case C::cmdSetFilter: return "Limit the plants shown by crop or plant type.";
  case C::cmgChoice: return "Exit this screen.";
  case C::lstBuil_list: return "Double click on the plant to edit";
  case C::txtCurplant: return "Current plant";
  default: return {};
  }
}

// These rules bind as well as inform: press ignores a control that is disabled here.
bool BuilScreen::enabled(Control c) const {
  switch (c) {
  case C::cmgEditline:
  case C::cmgDelete: return w_.current().has_value();
  case C::cmgWaplant: return header_.coninstype > 2 || header_.fginstype > 2;
  default: return true;
  }
}

bool BuilScreen::visible(Control c) const {
  if (c == C::lblAllPlants) return !filterActive_;
  if (c == C::lblFilter) return filterActive_;
  return true;
}

std::string BuilScreen::buil_list(PlantId id) const {
  const Plant &p = w_.plant(id);
  std::string name(text::trim(p.name));
  if (p.writtenAgreement()) name += kWrittenAgreementMark;
  name += "  \\  ";
  name += text::trim(p.common);
  // The code and the three flags take up nine characters with their blanks, so names line up in
  // each row. The flags stand in the order container, field grown, liner.
  return p.ccode + " " + p.hascont + " " + p.hasfg + " " + p.hasline + " " + text::pad(name, kRowNameWidth);
}

std::vector<std::string> BuilScreen::rows() const {
  std::vector<std::string> out;
  out.reserve(shown_.size());
  for (PlantId id : shown_) out.push_back(buil_list(id));
  return out;
}

// Gives -1 both when there is no current plant and when it is not among the rows shown.
int BuilScreen::currentRow() const {
  if (!w_.current()) return -1;
  for (std::size_t i = 0; i < shown_.size(); ++i)
    if (shown_[i] == *w_.current()) return int(i);
  return -1;
}

// --- what the user does ------------------------------------------------------------------------

void BuilScreen::activated() {
  if (menuInstalled_) return;
  // Set before the callback runs, so an activation caused by the callback itself does not run it
  // again.
  menuInstalled_ = true;
  if (services_.onFirstFocus) services_.onFirstFocus();
}

void BuilScreen::enter(Control c) { ui_.status(hint(c)); }

void BuilScreen::click(int row) {
  if (row < 0 || std::size_t(row) >= shown_.size()) return;
  w_.setCurrent(shown_[std::size_t(row)]);
}

void BuilScreen::open(int row) {
  // Checked here as well as in click, which ignores a bad row silently; without this the line
  // screen would open for whichever plant was current before.
  if (row < 0 || std::size_t(row) >= shown_.size()) return;
  click(row);
  editPlant();
}

void BuilScreen::press(Control c) {
  if (closed_ || !enabled(c)) return;
  guarded([&] {
    switch (c) {
    case C::cmgNewline: buil_add(); break;
    case C::cmgEditline: editPlant(); break;
    case C::cmgDelete: deletePlant(); break;
    case C::cmgWaplant: writtenAgreementPlant(); break;
    case C::cmgSavenow:
      // On failure save has already shown its alert, so the list is not redrawn and no success
      // message appears.
      if (!save()) break;
      buil_show();
      ui_.status("The plant list is saved.");
      break;
    case C::cmdSetFilter: filterActive_ ? clearFilter() : setFilter(); break;
    case C::cmgChoice: exitScreen(); break;
    default: break;
    }
  });
  store::reportSettled(ui_); // what the save finished or undid of another desktop's
}

void BuilScreen::relist() {
  // A copy, not a view: it goes out of date as soon as plants or the filter change.
  shown_ = w_.shown();
  // The current plant is one of those shown, or none.
  if (w_.current() && !w_.passes(*w_.current())) w_.setCurrent({});
}

void BuilScreen::makeCurrent(std::optional<PlantId> id) {
  // Set before relist, which clears it again if the plant is deleted or hidden by the filter.
  w_.setCurrent(id);
  relist();
}

void BuilScreen::buil_show() {
  if (!w_.current()) w_.firstCurrent();
  relist();
}

void BuilScreen::buil_add() {
  // A filter left on could hide the new plant, and relist would then drop it as current. Lifting
  // one also moves the current plant to the first of the list, so the lookup starts from there.
  clearFilterFirst();
  std::int64_t start = 0;
  // The lookup opens at the current plant's serial, or at 0 when there is none or it is a written
  // agreement plant.
  if (w_.current() && !w_.plant(*w_.current()).writtenAgreement()) start = w_.plant(*w_.current()).serial;
  if (!services_.lookup) return;
  const std::int64_t serial = services_.lookup(start);
  if (serial == 0) return;
  std::optional<Plant> plant = catalogPlant(catalog_, serial);
  if (!plant) {
    ui_.alert("INSERT FAILED");
    return;
  }
  // A plant already listed is not added twice; it becomes the current one instead.
  if (std::optional<PlantId> there = w_.find(serial, "N")) {
    ui_.alert(std::string(text::trim(plant->name)) + "; is already on the list");
    makeCurrent(there);
    return;
  }
  const PlantId id = w_.addPlant(std::move(*plant));
  // Looks the plant up again by identity to confirm the addition. The alert appears when nothing
  // is found or when another id answers to the same serial.
  std::optional<PlantId> found = w_.find(serial, "N");
  if (found != id) ui_.alert("INSERT FAILED");
  makeCurrent(found ? found : std::optional<PlantId>(id));
}

void BuilScreen::editPlant() {
  if (!w_.current()) return;
  const PlantId id = *w_.current();
  if (!services_.lineScreen) return;
  services_.lineScreen(id);
  // The line screen may have changed the lines, so flags and totals are worked out again. relist
  // comes last because the filter is handed the plant record, flags included; a plant that no
  // longer passes stops being current.
  w_.refreshFlags(id);
  totals_ = w_.totals();
  relist();
}

void BuilScreen::deletePlant() {
  if (!w_.current()) return;
  const PlantId id = *w_.current();
  if (!ui_.yesno("Do you really want to delete ; " + std::string(text::trim(w_.plant(id).name)) + "?")) return;
  // The row above takes over as current and must be noted while shown_ still has the deleted
  // plant. With rows A, B, C, deleting B selects A; deleting A finds no row above, so firstCurrent
  // selects B.
  std::optional<PlantId> before;
  for (std::size_t i = 1; i < shown_.size(); ++i)
    if (shown_[i] == id) before = shown_[i - 1];
  w_.deletePlant(id);
  if (before) makeCurrent(before);
  else w_.firstCurrent(), relist();
  totals_ = w_.totals();
}

void BuilScreen::writtenAgreementPlant() {
  clearFilterFirst();
  if (!services_.writtenAgreement) return;
  const std::int64_t serial = services_.writtenAgreement(header_.zone);
  if (serial == 0) return;
  // Nothing is added here: the plant is found only if it is in the working tables by the time the
  // service returns. Otherwise no plant is current.
  makeCurrent(w_.find(serial, "Y"));
}

bool BuilScreen::save() {
  clearFilterFirst();
  // Caught here rather than left to guarded, because the callers need the false result: press
  // skips its success message and exitScreen stays open.
  try {
    buil_save(stored_, folder_, w_);
  } catch (const tables::TableError &e) {
    ui_.alert(std::string("The plant list was not saved.;") + e.what());
    return false;
  }
  return true;
}

void BuilScreen::exitScreen() {
  // Declining this question stops the exit. Declining the next one closes the screen without
  // writing the changes to the stored tables.
  if (!ui_.yesno("Do you want to exit the Appraisal Worksheet?")) return;
  // A save that failed keeps the screen open: closing would lose the changes.
  if (ui_.yesno("Do you wish to save changes?") && !save()) return;
  closed_ = true;
}

void BuilScreen::clearFilterFirst() {
  if (filterActive_) clearFilter();
}

void BuilScreen::setFilter() {
  if (text::trim(filter_.ptfilter).empty()) filter_.ptfilter = "AN";
  if (!services_.filterDialog) return;
  services_.filterDialog(filter_);
  // The dialog edits filter_ in place. If the settings limit nothing, no filter is installed and
  // the list stays as it was.
  if (!filter_.limits()) return;
  // The filter works on its own copy, so later changes to filter_ don't alter the filter in force,
  // and the function kept by the working tables does not refer back to this screen.
  const FilterSettings settings = filter_;
  w_.setFilter([settings](const Plant &p) { return settings.passes(p); });
  filterActive_ = true;
  w_.firstCurrent();
  relist();
}

void BuilScreen::clearFilter() {
  // Resetting the settings too makes the next dialog start afresh instead of from the last
  // choices.
  filter_ = FilterSettings{};
  w_.setFilter({});
  filterActive_ = false;
  // Runs after the filter is gone, so the first plant of the whole list becomes current, not the
  // one selected before.
  w_.firstCurrent();
  relist();
}

} // namespace core::worksheet
