// The claim half of `AP_CLIS`.
#include "core/clients/client_ops.h"
#include "core/clients/clis_screen.h"
#include "core/shell/lookups.h"
#include "tables/text.h"

#include <algorithm>

namespace core::clients {

namespace text = tables::text;
using tables::Cursor;
using store::LoadedRecord;
using tables::RecordView;

namespace {

// Ten characters: the slashes of a date with blanks in place of its digits.
const char *const kBlankDate = "  /  /    ";

std::string dateText(const tables::Date &d) { return d.blank() ? kBlankDate : d.mdy(); }

// Types 3 and 4 are the ones that can carry elections; the box rules and storedClaim both go by
// this test.
bool buyUp(int instype) { return instype == 3 || instype == 4; }

// The look-ups match by prefix, so an empty abbreviation would match the first state.
std::string stateName(const tables::Table &vx_nstat, std::string_view ab) {
  return text::trim(ab).empty() ? std::string() : shell::ab2state(vx_nstat, ab);
}
bool ndsmtAllowed(const tables::Table &vx_nstat, std::string_view ab) {
  return !text::trim(ab).empty() && shell::NdsmtAllowed(vx_nstat, ab);
}

const char *const kClaimInUse = "This claim in use by another user!";
const char *const kClaimGone = "This claim was deleted at another desktop.";

// A failed check: the alert text and the control that gets the focus, so that clis_i_valid and
// claimCancel report it alike.
struct ClaimFailure {
  const char *message;
  Control focus;
};

} // namespace

// Loads a claim into claim_ and returns its number, or 0 when there is none. Without listNo the
// seek uses the client id alone and takes whichever claim the cursor's order puts first. The old
// values are cleared before the seek, so a failed one leaves an empty claim with a single empty
// county entry.
std::int64_t ClisScreen::clis_i_get(std::int64_t clientId, std::optional<std::int64_t> listNo) {
  const std::string key = listNo ? claimKey(clientId, *listNo) : text::key8(clientId);
  claim_ = ClaimValues{};
  claimLoaded_ = {};
  if (clientId == 0 || !claim_cursor_.seek(key)) {
    counties_ = {std::string()};
    return 0;
  }
  const RecordView r = claim_cursor_.view();
  // Kept so that later steps can tell whether another desktop has changed or deleted the record
  // since this load.
  claimLoaded_ = LoadedRecord::of(ctx_.tables.ap_listc, r.recno());
  const store::HeaderRecord h = store::HeaderCodec(ctx_.tables.ap_listc).decode(r);
  ClaimValues &v = claim_;
  v.list_no = h.list_no;
  v.descript = h.descript;
  v.claim_no = h.claim_no;
  v.loc_state = h.loc_state;
  v.fginstype = int(h.fginstype);
  v.coninstype = int(h.coninstype);
  v.loc_county = h.loc_county;
  v.zone = h.zone;
  v.loc_ndsmt = h.loc_ndsmt;
  v.fieldndsmt = std::string(text::trim(h.fieldndsmt));
  v.fieldrehab = std::string(text::trim(h.fieldrehab));
  v.contndsmt = std::string(text::trim(h.contndsmt));
  v.inspection = h.inspection ? "Y" : "N";
  v.cropyear = h.cropyear;
  v.date_loss = h.date_loss;
  v.date_work = h.date_work;
  v.loss_code = h.loss_code;
  v.unit_no = h.unit_no;
  v.adjuster = h.adjuster;
  // From here on the values are not header fields but are derived from them, from the look-up
  // tables and from the line items. They have to be worked out again on each load.
  v.cdate_loss = dateText(v.date_loss);
  v.cdate_work = dateText(v.date_work);
  v.loc_rso = chg_rso(ctx_.vx_nstat, v.loc_state);
  v.i_active = clis_plants(ctx_.tables.ap_listm, clientId, v.list_no) ? "Active" : "Inactive";
  v.i_statename = stateName(ctx_.vx_nstat, v.loc_state);
  v.cause = text::trim(v.loss_code).empty() ? std::string() : shell::LOSS_cause(ctx_.causes, v.loss_code);
  rebuildCounties();
  return v.list_no;
}

void ClisScreen::clis_i_clr() {
  claim_ = ClaimValues{};
  claimLoaded_ = {};
  claim_.inspection = "N";
  claim_.i_active = "Inactive";
  claim_.contndsmt = claim_.fieldndsmt = claim_.fieldrehab = "N";
  claim_.cdate_loss = claim_.cdate_work = kBlankDate;
  counties_ = {std::string()};
}

void ClisScreen::clis_i_act(int action) {
  switch (action) {
  case 1: claimAdd(); break;
  case 2: claimEdit(); break;
  case 3: claimDelete(); break;
  case 4:
    if (!ctx_.copyList) break;
    // The copy starts from the claim as stored now, which another desktop may have changed.
    if (clis_i_get(client_.client_id, claim_.list_no) == 0) {
      claimGone(kClaimGone);
      break;
    }
    // A result of 0 means no copy was made, and the claim shown before is loaded again; otherwise
    // the new one is.
    if (const std::int64_t made = ctx_.copyList(client_, claim_)) claim_.list_no = made;
    clis_i_get(client_.client_id, claim_.list_no);
    clis_disable();
    break;
  case 5: claimSave(); break;
  case 6: claimCancel(); break;
  default: break;
  }
}

void ClisScreen::claimAdd() {
  i_adding_ = true;
  clis_i_clr();
  // This number is provisional. claimSave replaces it with the one addHeader reports, since
  // another desktop may add a claim in the meantime.
  claim_.list_no = claimStore().nextListNo(client_.client_id);
  const std::string ab = ctx_.g_state_ab ? ctx_.g_state_ab() : std::string();
  claim_.loc_state = text::pad(ab, claimBlank_.loc_state.size());
  claim_.i_statename = stateName(ctx_.vx_nstat, ab);
  claim_.loc_ndsmt = ndsmtAllowed(ctx_.vx_nstat, ab);
  // Needs loc_state set above, just as clis_i_edit needs loc_ndsmt to decide which boxes open.
  rebuildCounties();
  clis_i_edit();
}

void ClisScreen::claimEdit() {
  if (claimLoaded_.recno == 0) {
    claimGone(kClaimGone);
    return;
  }
  // The hold is taken before the comparison below. The other way round, another desktop could
  // change the claim between the check and the hold.
  if (!claimHold_.take(claimLoaded_.recno)) {
    ui_.notice(kClaimInUse, 0);
    return;
  }
  switch (claimLoaded_.since(ctx_.tables.ap_listc)) {
  case store::LoadedRecord::Since::gone:
    claimHold_.release();
    claimGone(kClaimGone);
    return;
  case store::LoadedRecord::Since::changed:
    // Loading again also renews claimLoaded_, so that claimSave compares with the values now shown
    // and not with the outdated ones.
    clis_i_get(client_.client_id, claim_.list_no);
    ui_.alert("This claim was changed at another desktop.;The values shown are the ones stored now.");
    break;
  case store::LoadedRecord::Since::same:
    break;
  }
  i_edit_ = true;
  clis_i_edit();
}

// The claim shown is no longer stored: the client's highest remaining claim is shown instead.
void ClisScreen::claimGone(const std::string &message) {
  claimHold_.release();
  i_edit_ = i_adding_ = false;
  // For a client with no claims left the highest number is 0, the seek fails and the claim half is
  // shown empty.
  clis_i_get(client_.client_id, clis_i_max(ctx_.tables.ap_listc, client_.client_id));
  clis_disable();
  ui_.alert(message);
}

void ClisScreen::clis_i_edit() {
  // Everything is shut first, so each control below is open only because a rule for it says so.
  std::fill(claimEnabled_.begin(), claimEnabled_.end(), false);
  for (Control c : {Control::edtDescript, Control::txtCropyear, Control::txtCdate_loss, Control::txtCdate_work,
                    Control::txtInspection, Control::cboCause, Control::txtClaim_no})
    setEnabled(c, true);
  // Another desktop's worksheet may have stored the first line item since the claim was loaded.
  if (!i_adding_)
    claim_.i_active = clis_plants(ctx_.tables.ap_listm, client_.client_id, claim_.list_no) ? "Active" : "Inactive";
  // Once a claim has line items its state, county and insurance types are fixed, and only the
  // general fields and some elections stay open.
  const bool active = activeClaim();
  for (Control c : {Control::cboI_statename, Control::cboLoc_county, Control::cmbConINSType, Control::cmbFGinsType})
    setEnabled(c, !active);
  // On an active claim an election can only be added, never taken back.
  auto open = [&](const std::string &value, int instype) { return buyUp(instype) && (!active || value == "N"); };
  // On an active claim with type 3, a value of "N" opens the box while "Y" keeps it shut. Without
  // the state's endorsement it stays shut in either case.
  setEnabled(Control::txtContNDSMT, claim_.loc_ndsmt && open(claim_.contndsmt, claim_.coninstype));
  setEnabled(Control::txtFieldNDSMT, claim_.loc_ndsmt && open(claim_.fieldndsmt, claim_.fginstype));
  // Rehabilitation depends on the field-grown type alone, not on the state.
  setEnabled(Control::txtFieldRehab, open(claim_.fieldrehab, claim_.fginstype));
  // The state box is shut on an active claim, so the focus goes to the crop year there.
  requestFocus(active ? Control::txtCropyear : Control::cboI_statename);
}

void ClisScreen::clis_disable() { std::fill(claimEnabled_.begin(), claimEnabled_.end(), false); }

// Touches only the boxes whose type is 3 or 4 and leaves the others as they are. With
// onlyWhileNotYes, a box that already holds "Y" is shut. The caller must have made sure that the
// state allows the endorsement.
void ClisScreen::enableEndorsements(bool onlyWhileNotYes) {
  if (buyUp(claim_.coninstype)) setEnabled(Control::txtContNDSMT, !onlyWhileNotYes || claim_.contndsmt != "Y");
  if (buyUp(claim_.fginstype)) setEnabled(Control::txtFieldNDSMT, !onlyWhileNotYes || claim_.fieldndsmt != "Y");
}

void ClisScreen::leaveState() {
  const std::string ab = claim_.i_statename.empty() ? std::string() : shell::state2ab(ctx_.vx_nstat, claim_.i_statename);
  claim_.loc_state = text::pad(ab, claimBlank_.loc_state.size());
  // A blank regional office also counts as a change, so county and zone are cleared and the office
  // is looked up even when the same state was picked again.
  if (claim_.i_statename != enteredStateName_ || text::trim(claim_.loc_rso).empty()) {
    claim_.loc_county = claimBlank_.loc_county;
    claim_.zone = claimBlank_.zone;
    claim_.loc_rso = chg_rso(ctx_.vx_nstat, ab);
    rebuildCounties();
  }
  enteredStateName_ = claim_.i_statename;
  claim_.loc_ndsmt = ndsmtAllowed(ctx_.vx_nstat, ab);
  if (claim_.loc_ndsmt) {
    enableEndorsements(true);
  } else {
    // Field rehabilitation is left alone, because it does not depend on the state.
    claim_.contndsmt = claim_.fieldndsmt = "N";
    setEnabled(Control::txtContNDSMT, false);
    setEnabled(Control::txtFieldNDSMT, false);
  }
}

// Returns false when no state is set, after sending the focus back to the state box. Unlike
// leaveState it does not reset the elections where the state lacks the endorsement; it only shuts
// their boxes, and storedClaim writes "N" for them.
bool ClisScreen::enterCounty() {
  if (text::trim(claim_.loc_state).empty()) {
    ui_.alert("You must select a state first");
    requestFocus(Control::cboI_statename);
    return false;
  }
  rebuildCounties();
  claim_.loc_ndsmt = ndsmtAllowed(ctx_.vx_nstat, claim_.loc_state);
  if (claim_.loc_ndsmt) {
    enableEndorsements(activeClaim());
  } else {
    setEnabled(Control::txtContNDSMT, false);
    setEnabled(Control::txtFieldNDSMT, false);
  }
  return true;
}

void ClisScreen::rebuildCounties() {
  // Entry 0 is an empty text, so chooseCounty(0) clears the county. It is put in before the early
  // return, so the list is never empty.
  counties_ = {std::string()};
  const std::string_view state = text::trim(claim_.loc_state);
  if (state.empty()) return;
  const tables::Table &t = ctx_.counties;
  const int fAbrev = t.fieldIndex("abrev"), fCounty = t.fieldIndex("county");
  std::vector<std::string> names;
  t.scan([&](const RecordView &r) {
    if (text::trim(r.raw(fAbrev)) == state) names.emplace_back(text::trimRight(r.raw(fCounty)));
    return true;
  });
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  counties_.insert(counties_.end(), names.begin(), names.end());
}

// The index must lie within counties_; it is not checked here. Index 0 gives an empty county,
// which skips the scan and leaves the zone blank.
void ClisScreen::chooseCounty(int index) {
  const tables::Table &t = ctx_.counties;
  claim_.loc_county = text::pad(counties_[std::size_t(index)], claimBlank_.loc_county.size());
  const int fAbrev = t.fieldIndex("abrev"), fCounty = t.fieldIndex("county"), fZone = t.fieldIndex("zone");
  const std::string_view state = text::trim(claim_.loc_state), county = text::trimRight(claim_.loc_county);
  std::string zone;
  if (!county.empty())
    t.scan([&](const RecordView &r) {
      // Both counties are trimmed on the right, so different padding does not prevent a match. The
      // first match ends the scan.
      if (text::trim(r.raw(fAbrev)) != state || text::trimRight(r.raw(fCounty)) != county) return true;
      zone = std::string(text::trimRight(r.raw(fZone)));
      return false;
    });
  claim_.zone = text::pad(zone, claimBlank_.zone.size());
}

// A type below 3 withdraws its elections at once. Going from field-grown type 3 to 2 with both
// field elections at "Y" sets both to "N" and shuts their boxes. A container type affects only the
// container endorsement.
void ClisScreen::chooseInsType(Control c, int type) {
  const bool active = activeClaim();
  if (c == Control::cmbConINSType) {
    claim_.coninstype = type;
    if (buyUp(type)) {
      if (claim_.loc_ndsmt) setEnabled(Control::txtContNDSMT, !active || claim_.contndsmt != "Y");
    } else {
      claim_.contndsmt = "N";
      setEnabled(Control::txtContNDSMT, false);
    }
    return;
  }
  claim_.fginstype = type;
  if (buyUp(type)) {
    if (claim_.loc_ndsmt) setEnabled(Control::txtFieldNDSMT, !active || claim_.fieldndsmt != "Y");
    setEnabled(Control::txtFieldRehab, true);
  } else {
    claim_.fieldndsmt = claim_.fieldrehab = "N";
    setEnabled(Control::txtFieldNDSMT, false);
    setEnabled(Control::txtFieldRehab, false);
  }
}

namespace {

// Returns only the first failure, so the order of the checks decides what the user is told. An
// inspection needs no cause and no date of loss, but must have remarks instead.
std::optional<ClaimFailure> claimFailure(const ClaimValues &v) {
  const bool inspectionOnly = v.inspection == "Y";
  if (text::trim(v.loc_state).empty()) return ClaimFailure{"You must specify a state and county!", Control::cboI_statename};
  if (text::trim(v.loc_county).empty()) return ClaimFailure{"You must specify a county!", Control::cboLoc_county};
  if (v.claim_no < 1) return ClaimFailure{"You must enter a inspection number!", Control::txtClaim_no};
  if (v.cause.empty() && !inspectionOnly) return ClaimFailure{"You must enter a cause!", Control::cboCause};
  if (v.date_loss.blank() && !inspectionOnly) return ClaimFailure{"You must enter a date of loss!", Control::txtCdate_loss};
  if (inspectionOnly && text::trim(v.descript).empty())
    return ClaimFailure{"Remarks are required for an inspection!", Control::edtDescript};
  // Type 1 on both sides is refused as no coverage. With 1 and 0 this check passes, and the checks
  // for 0 below catch the missing type.
  if (v.coninstype == 1 && v.fginstype == 1)
    return ClaimFailure{"You need to specify at least one type of coverage; Container and/or Field Grown ",
                        Control::cmbFGinsType};
  if (v.coninstype == 0)
    return ClaimFailure{"You need to specify at least a type of coverage for Containers ", Control::cmbConINSType};
  if (v.fginstype == 0)
    return ClaimFailure{"You need to specify at least a type of coverage for Field Grown ", Control::cmbFGinsType};
  if (text::trim(v.cropyear).empty()) return ClaimFailure{"Please specify the crop year", Control::txtCropyear};
  return std::nullopt;
}

} // namespace

bool ClisScreen::clis_i_valid() {
  auto failure = claimFailure(claim_);
  if (!failure) return true;
  ui_.alert(failure->message);
  requestFocus(failure->focus);
  return false;
}

// Builds the header record from the values on screen. Shown texts such as the cause and the state
// name are left out, because clis_i_get derives them again on each load.
store::HeaderRecord ClisScreen::storedClaim() const {
  const ClaimValues &v = claim_;
  // The elections the coverage does not allow are stored as "N" whatever the boxes were left holding.
  auto election = [](const std::string &value, bool allowed) { return allowed && value == "Y" ? "Y" : "N"; };
  store::HeaderRecord h;
  h.client_id = client_.client_id;
  h.list_no = v.list_no;
  h.descript = v.descript;
  h.claim_no = v.claim_no;
  h.loc_state = v.loc_state;
  h.loc_county = v.loc_county;
  h.fginstype = v.fginstype;
  h.coninstype = v.coninstype;
  h.loss_code = v.loss_code;
  h.date_loss = v.date_loss;
  h.date_work = v.date_work;
  h.inspection = v.inspection == "Y";
  h.cropyear = v.cropyear;
  h.zone = v.zone;
  h.loc_ndsmt = v.loc_ndsmt;
  // A "Y" left over with field-grown type 2, or in a state without the endorsement, is stored as
  // "N".
  h.fieldndsmt = election(v.fieldndsmt, v.loc_ndsmt && buyUp(v.fginstype));
  h.contndsmt = election(v.contndsmt, v.loc_ndsmt && buyUp(v.coninstype));
  h.fieldrehab = election(v.fieldrehab, buyUp(v.fginstype));
  h.unit_no = v.unit_no;
  h.adjuster = v.adjuster;
  return h;
}

// A false result normally leaves the edit or add mode on with the entries kept, so the user can
// correct them and save again. A claim found deleted ends the edit through claimGone.
bool ClisScreen::claimSave() {
  if (!clis_i_valid()) return false;
  if (i_adding_) {
    const store::Added a = claimStore().addHeader(storedClaim());
    if (!a) {
      if (a.ownerGone) clientGone(a.refusal);
      else ui_.alert(a.refusal);
      return false;
    }
    // The store may have given another number than the one shown while adding, and the reload
    // below must use the real one.
    claim_.list_no = a.listNo;
  } else {
    // Held since Edit; taken again only if something gave it back.
    switch (claimStore().saveHeader(claimHold_, claimLoaded_, storedClaim())) {
    case store::Saved::inUse:
      ui_.notice(kClaimInUse, 0);
      return false;
    case store::Saved::gone:
      claimGone("This claim was deleted at another desktop.;Nothing was saved.");
      return false;
    case store::Saved::changed:
      ui_.alert("This claim was changed at another desktop since it was loaded.;Nothing was saved: Cancel shows the stored values.");
      return false;
    case store::Saved::saved:
      break;
    }
  }
  i_edit_ = i_adding_ = false;
  // Shows what was stored, including elections turned to "N", and renews claimLoaded_ for the next
  // edit.
  clis_i_get(client_.client_id, claim_.list_no);
  clis_disable();
  return true;
}

void ClisScreen::claimCancel() {
  claimHold_.release();
  if (i_edit_ && claimLoaded_.since(ctx_.tables.ap_listc) == store::LoadedRecord::Since::gone) {
    claimGone(kClaimGone);
    return;
  }
  const std::int64_t clientId = client_.client_id;
  // Cancelling an edit goes back to the same claim; cancelling an add goes to the client's highest
  // one, as the new claim was never stored.
  const std::int64_t wanted = i_edit_ ? claim_.list_no : clis_i_max(ctx_.tables.ap_listc, clientId);
  const std::int64_t loaded = clis_i_get(clientId, wanted);
  // The check runs on the reloaded values, not on the abandoned entries. The edit ends only when
  // the claim now shown is valid.
  auto failure = claimFailure(claim_);
  if (!failure) {
    i_edit_ = i_adding_ = false;
    clis_disable();
    return;
  }
  // A stored claim that fails is now being edited: saving it must correct it, not add another.
  if (loaded != 0) {
    i_adding_ = false;
    i_edit_ = true;
  } else {
    // With no stored claim to go back to, the entries are cleared and a blank claim with the next
    // number takes their place.
    clis_i_clr();
    claim_.list_no = claimStore().nextListNo(clientId);
  }
  clis_i_edit();
  ui_.alert(failure->message);
  // clis_i_edit has requested a focus of its own, so this request has to come after it.
  requestFocus(failure->focus);
}

// Warns first when the claim has line items, then asks, and leaves the locking and removal to the
// claim store. Afterwards the client's highest remaining claim is shown.
void ClisScreen::claimDelete() {
  const std::int64_t clientId = client_.client_id, listNo = claim_.list_no;
  const bool active = clis_plants(ctx_.tables.ap_listm, clientId, listNo);
  if (active) ui_.alert("Warning!  This is an active;claim.  There are;plants on the list!");
  if (!ui_.yesno("Delete this claim?")) return;
  const std::string remarks = claim_.descript.substr(0, 25);
  store::ClaimDeleted outcome;
  {
    // The block ends the notice's lifetime before the outcome is reported.
    WorkNoticeScope notice(ui_);
    if (active) notice.show("Deleting all plants from " + remarks);
    outcome = claimStore([&](store::StopPoint p, std::size_t) {
                // With line items present the notice first speaks of the plants; it changes to the
                // claim once the header's turn comes.
                if (p == store::StopPoint::beforeHeader) notice.show("Deleting claim " + remarks);
              }).deleteClaim(clientId, listNo);
  }
  if (outcome == store::ClaimDeleted::inUse) {
    ui_.notice(kClaimInUse, 0);
    return;
  }
  if (outcome == store::ClaimDeleted::missing) {
    claimGone(kClaimGone);
    return;
  }
  clis_i_get(clientId, clis_i_max(ctx_.tables.ap_listc, clientId));
  clis_disable();
}

void ClisScreen::openClaimList() {
  claimList_ = true;
  list_ = std::make_unique<BrowseList>(clis_u_list(ctx_.tables.ap_listc, client_.client_id, claim_.list_no));
  // An empty list has no current entry to move to.
  if (!list_->empty()) listMove(list_->current());
}

// Closes the screen with selected_ set only when a stored claim is shown. The two questions can
// also close it, but then selected_ is not set here, which tells leaving the program from opening
// a claim.
void ClisScreen::select() {
  if (!clientShown()) {
    if (ui_.yesno("No client was selected.; Exit Plant Inventory?")) closed_ = true;
    return;
  }
  if (claim_.list_no == 0) {
    if (ui_.yesno("No Inventory exist for this client!; Create one now?")) clis_i_act(1);
    else closed_ = true;
    return;
  }
  // Another desktop may have deleted the claim while it was on screen, so this is checked before
  // the claim is handed on.
  if (claimLoaded_.since(ctx_.tables.ap_listc) == store::LoadedRecord::Since::gone) {
    claimGone(kClaimGone);
    return;
  }
  if (ctx_.rso_scope) ctx_.rso_scope(std::string(text::trim(claim_.loc_state)));
  selected_ = true;
  closed_ = true;
}

} // namespace core::clients
