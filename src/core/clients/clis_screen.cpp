/*
 * Keeps the state of the client and claim screen apart from its view, which asks what to show and
 * passes on typing, choices and button presses. Both directions work on client_ and claim_, while
 * the flags c_edit_, c_adding_, i_edit_ and i_adding_ decide which half accepts input. Most
 * actions run inside guarded, which turns a table error into an alert. Edit takes a hold on the
 * client record, Cancel and Exit release it, and clientLoaded_ tells whether the record changed
 * since it was read. A field refused by leave is kept in held_, which blocks other fields and the
 * buttons except Exit.
 */
#include "core/clients/clis_screen.h"

#include "core/clients/client_ops.h"
#include "core/store/client_data.h"
#include "core/store/record_lock.h"
#include "core/shell/lookups.h"
#include "tables/text.h"

#include <algorithm>
#include <array>

namespace core::clients {

namespace text = tables::text;
using tables::Cursor;
using tables::RecordView;

namespace {

// One row of static data for a control, found by position. With too few rows the array would still
// compile, and the last entries would hold null pointers.
struct ControlInfo {
  const char *name;
  const char *hint;
};

// In the order of Control.
constexpr std::array<ControlInfo, kControlCount> kControls{{
    {"txtClient_search", "Enter the client name or a portion of the name."},
    {"opgRb_c_order", ""},
    {"cmgClientlist", "See list of clients"},
    {"txtClient_id", "Inventory ID"},
    {"txtName", "Enter the clients name."},
    {"txtPolicy", ""},
    {"txtAddress1", "Enter the client's address."},
    {"txtAddress2", "Enter the client's address."},
    {"txtCity", "Edit client information."},
    {"txtState", "Edit client information."},
    {"txtZip", "Edit client information."},
    {"cmdC_add", "Client control buttons."},
    {"cmdC_edit", "Client control buttons."},
    {"cmdC_delete", "Client control buttons."},
    {"cmdC_save", "Client control buttons."},
    {"cmdC_cancel", "Client control buttons."},
    {"txtList_no", "Inventory ID"},
    {"txtLoc_rso", "Inventory ID"},
    {"txtInventory_active", "Inventory status Active or Inactive"},
    {"cboI_statename", "Select the appropriate state."},
    {"cboLoc_county", "Select the appropriate county"},
    {"txtZone", "Assigned Hardiness Zone"},
    {"txtClaim_no", "Enter the inspection number."},
    {"edtDescript", "Use Tab or Shift Tab to exit field."},
    {"txtCropyear", "Enter 4 digit crop year."},
    {"txtInspection", "Enter \"Y\"or \"N\" for inspection"},
    {"cboCause", "Select primary cause of damage."},
    {"txtCdate_loss", "Enter date of loss."},
    {"txtCdate_work", "Enter date claim was worked."},
    {"cmbConINSType", ""},
    {"cmbFGinsType", ""},
    {"txtContNDSMT", ""},
    {"txtFieldNDSMT", ""},
    {"txtFieldRehab", ""},
    {"cmdI_add", "Inventory control buttons."},
    {"cmdI_edit", "Inventory control buttons."},
    {"cmdI_delete", "Inventory control buttons."},
    {"cmdI_copy", "Inventory control buttons."},
    {"cmdI_save", "Inventory control buttons."},
    {"cmdI_cancel", "Inventory control buttons."},
    {"cmgInv_list", "See list of clients"},
    {"cmdSelect", ""},
    {"cmdExit", ""},
}};

// The fields the duplicate test compares, joined at their widths so that no two different
// entries join to the same text.
std::string joinedAddress(const ClientValues &v) {
  // Upper case on the joined text makes the comparison ignore case.
  return text::upper(v.name + v.address1 + v.address2 + v.city + v.state + v.zip);
}

} // namespace

const char *const kClientInUse = "Record in use by another user";
const char *const kClientGone = "This client was deleted at another desktop.";
const char *const kClientChanged = "This client was changed at another desktop.;The values shown are the ones stored now.";

// The enum value is the index, so a control added to the enum without a row at the same place in
// kControls shifts the names and hints after it.
const char *controlName(Control c) { return kControls[std::size_t(c)].name; }

// The context is moved into ctx_, so the holds, cursors and blank records are built from ctx_ and
// not from the emptied parameter.
ClisScreen::ClisScreen(ClisContext context, Ui &ui, bool lookup)
    : ctx_(std::move(context)), ui_(ui), clientHold_(ctx_.tables.client), claimHold_(ctx_.tables.ap_listc),
      lookup_(lookup), topic_(ui, "Client Selection and Maintenance"),
      client_cursor_(ctx_.tables.client, "name"), claim_cursor_(ctx_.tables.ap_listc, "key"),
      clientBlank_(store::ClientCodec(ctx_.tables.client).blank()), claimBlank_(store::HeaderCodec(ctx_.tables.ap_listc).blank()) {
  stateNames_ = shell::stateNames(ctx_.vx_nstat);
  const int fCause = ctx_.causes.fieldIndex("loss_cause");
  ctx_.causes.scan([&](const RecordView &r) {
    causeTexts_.emplace_back(text::trimRight(r.raw(fCause)));
    return true;
  });
  // Sorting comes first because unique drops only equal neighbours; afterwards each cause text
  // appears once in the box.
  std::sort(causeTexts_.begin(), causeTexts_.end());
  causeTexts_.erase(std::unique(causeTexts_.begin(), causeTexts_.end()), causeTexts_.end());

  // In name order at the first client, but no client shown.
  client_cursor_.first();
  showNoClient();
  // Set after showNoClient, which resets claim_ and would wipe this default.
  claim_.inspection = std::string(1, 'N');
}

ClisScreen::~ClisScreen() = default;

std::string ClisScreen::title() const {
  return lookup_ ? "Client Selection for Appraisal Worksheet" : "Client Maintenance";
}

// --- what the view shows ---------------------------------------------------------------------------

bool ClisScreen::clientBox(Control c) const { return c >= Control::txtName && c <= Control::txtZip; }

// Depends on the enum order: the controls from cboI_statename to txtFieldRehab must stay together.
// The zone lies in that range but only shows a value.
bool ClisScreen::claimBox(Control c) const {
  return (c >= Control::cboI_statename && c <= Control::txtFieldRehab) && c != Control::txtZone;
}

// The single rule for what can be used now. setText, choose, press and leave ask it before acting,
// so a change here alters what the actions accept as well as how the controls look.
bool ClisScreen::enabled(Control c) const {
  const bool clientEditing = c_edit_ || c_adding_;
  const bool claimEditing = i_edit_ || i_adding_;
  // True while neither half is being added or edited, so moving to another record then cannot drop
  // entries.
  const bool browse = !clientEditing && !claimEditing;
  const bool hasClaim = clientShown() && claim_.list_no != 0;
  switch (c) {
  case Control::txtClient_search:
  case Control::opgRb_c_order:
  case Control::cmgClientlist:
  case Control::cmdC_add:
    return browse;
  case Control::cmdC_edit:
  case Control::cmdI_add:
    return browse && clientShown();
  case Control::cmdC_delete:
    // Allowed only while the claim number shown is 0, which stands for a client without claims.
    // clientDelete still handles a claim that arrives between this test and the deletion.
    return browse && clientShown() && claim_.list_no == 0;
  case Control::cmdC_save:
  case Control::cmdC_cancel:
    return clientEditing;
  case Control::cmdI_edit:
  case Control::cmdI_delete:
  case Control::cmdI_copy:
  case Control::cmgInv_list:
    return browse && hasClaim;
  case Control::cmdI_save:
  case Control::cmdI_cancel:
    return claimEditing;
  case Control::cmdExit:
    return true; // whatever happened, the screen can be left

  case Control::cmdSelect:
    // In the browse state whatever is shown: pressing it without a client or a claim asks what to do.
    return lookup_ && browse;
  default:
    if (clientBox(c)) return clientEditing;
    // On top of the edit mode, claimEnabled_ switches single claim boxes on and off.
    if (claimBox(c)) return claimEditing && claimEnabled_[std::size_t(c)];
    return false; // the boxes that only show a value
  }
}

bool ClisScreen::visible(Control c) const { return c != Control::cmdSelect || lookup_; }

std::string ClisScreen::hint(Control c) const {
  // Select and Exit share a hint that depends on what is shown, which is why their rows in
  // kControls have an empty one.
  if (c == Control::cmdSelect || c == Control::cmdExit)
    return lookup_ && clientShown() && claim_.list_no != 0 ? "Proceed to Plant Inventory " : "Exit Screen";
  return kControls[std::size_t(c)].hint;
}

std::string ClisScreen::text(Control c) const {
  auto shown = [](const std::string &s) { return std::string(text::trimRight(s)); };
  // Here 0 stands for no number and gives an empty box.
  auto number = [](std::int64_t n) { return n == 0 ? std::string() : std::to_string(n); };
  switch (c) {
  case Control::txtClient_search: return c_search_;
  case Control::txtClient_id: return number(client_.client_id);
  case Control::txtName: return shown(client_.name);
  case Control::txtPolicy: return shown(client_.policy);
  case Control::txtAddress1: return shown(client_.address1);
  case Control::txtAddress2: return shown(client_.address2);
  case Control::txtCity: return shown(client_.city);
  case Control::txtState: return shown(client_.state);
  case Control::txtZip: return shown(client_.zip);
  // A client without claims shows claim number 0.
  case Control::txtList_no: return clientShown() || claim_.list_no != 0 ? std::to_string(claim_.list_no) : std::string();
  case Control::txtLoc_rso: return shown(claim_.loc_rso);
  case Control::txtInventory_active: return claim_.i_active;
  case Control::cboI_statename: return claim_.i_statename;
  case Control::cboLoc_county: return shown(claim_.loc_county);
  case Control::txtZone: return shown(claim_.zone);
  case Control::txtClaim_no: return number(claim_.claim_no);
  case Control::edtDescript: return claim_.descript;
  case Control::txtCropyear: return shown(claim_.cropyear);
  case Control::txtInspection: return claim_.inspection;
  case Control::cboCause: return claim_.cause;
  case Control::txtCdate_loss: return claim_.cdate_loss;
  case Control::txtCdate_work: return claim_.cdate_work;
  case Control::cmbConINSType: return claim_.coninstype ? shell::DecodeInsType(claim_.coninstype) : std::string();
  case Control::cmbFGinsType: return claim_.fginstype ? shell::DecodeInsType(claim_.fginstype) : std::string();
  case Control::txtContNDSMT: return claim_.contndsmt;
  case Control::txtFieldNDSMT: return claim_.fieldndsmt;
  case Control::txtFieldRehab: return claim_.fieldrehab;
  default: return {};
  }
}

std::vector<std::string> ClisScreen::choices(Control c) const {
  switch (c) {
  case Control::opgRb_c_order: return {"Client", "Policy"};
  case Control::cboI_statename: return stateNames_;
  case Control::cboLoc_county: return counties_;
  case Control::cboCause: return causeTexts_;
  case Control::cmbConINSType:
  case Control::cmbFGinsType:
    return {shell::DecodeInsType(1), shell::DecodeInsType(2), shell::DecodeInsType(3), shell::DecodeInsType(4)};
  default: return {};
  }
}

// Turns the stored value into a position in choices(c), with -1 for no selection. Stored numbers
// count from 1 and positions from 0, so order 2 gives position 1, which is Policy.
int ClisScreen::chosen(Control c) const {
  auto indexIn = [](const std::vector<std::string> &list, const std::string &value) {
    auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : int(it - list.begin());
  };
  switch (c) {
  case Control::opgRb_c_order: return rb_c_order_ - 1;
  case Control::cboI_statename: return claim_.i_statename.empty() ? -1 : indexIn(stateNames_, claim_.i_statename);
  // An empty county is looked up as well: with the single blank entry that showNoClient leaves in
  // counties_ it gives 0, not -1.
  case Control::cboLoc_county: return indexIn(counties_, std::string(text::trimRight(claim_.loc_county)));
  case Control::cboCause: return claim_.cause.empty() ? -1 : indexIn(causeTexts_, claim_.cause);
  case Control::cmbConINSType: return claim_.coninstype >= 1 && claim_.coninstype <= 4 ? claim_.coninstype - 1 : -1;
  case Control::cmbFGinsType: return claim_.fginstype >= 1 && claim_.fginstype <= 4 ? claim_.fginstype - 1 : -1;
  default: return -1;
  }
}

// --- what the user does ----------------------------------------------------------------------------

void ClisScreen::guarded(const std::function<void()> &action) {
  // Engine failures (a damaged table, a full disk) end the action, not the screen; the entries stay.
  try {
    // Only TableError is caught, and other exceptions pass through. Values the action changed in
    // memory before the error are not rolled back here.
    action();
  } catch (const tables::TableError &e) {
    ui_.workDone();
    ui_.alert(e.what());
  }
}

void ClisScreen::activated() {
  if (menuInstalled_) return;
  // Set before the callback runs, so a focus event raised during it cannot run it a second time.
  menuInstalled_ = true;
  if (ctx_.onFirstFocus) ctx_.onFirstFocus();
}

// Returns false when the focus must not go to the control: it cannot take the focus, another field
// is held, or enterCounty refuses.
bool ClisScreen::enter(Control c) {
  if (!canFocus(c)) return false;
  // The held field itself may be entered again so that its value can be corrected; entering
  // another control sends the user back to it.
  if (held_ && *held_ != c) {
    requestFocus(*held_);
    return false;
  }
  ui_.status(hint(c));
  bool taken = true;
  guarded([&] {
    // Keeps the state name as it was on entry, before the user can choose another one.
    if (c == Control::cboI_statename) enteredStateName_ = claim_.i_statename;
    else if (c == Control::cboLoc_county) taken = enterCounty();
  });
  return taken;
}

// Returns false when the focus has to stay. accepted starts as true, so a table error that cuts
// the work short does not trap the user in the field.
bool ClisScreen::leave(Control c) {
  if (!enabled(c)) return true;
  bool accepted = true;
  guarded([&] {
    switch (c) {
    case Control::txtClient_search:
      if (!text::trim(c_search_).empty()) clis_c_find();
      // Emptied after the search, so leaving the box again does not start the same search once
      // more.
      c_search_.clear();
      break;
    case Control::cboI_statename:
      leaveState();
      break;
    case Control::txtCdate_loss:
    case Control::txtCdate_work: {
      std::string &typed = c == Control::txtCdate_loss ? claim_.cdate_loss : claim_.cdate_work;
      // No value means that the text was refused; otherwise the returned text replaces what was
      // typed.
      auto date = shell::date_ver(typed, ui_);
      if (!date) {
        accepted = false;
        break;
      }
      typed = *date;
      tables::Date value;
      // The text is read by position as month, day and year: 03/15/2024 gives 2024 from position
      // 6, 3 from position 0 and 15 from position 3. A text of only blanks and slashes keeps the
      // default date.
      if (!text::trim(*date).empty() && date->find_first_not_of(" /") != std::string::npos)
        value = {std::stoi(date->substr(6, 4)), std::stoi(date->substr(0, 2)), std::stoi(date->substr(3, 2))};
      (c == Control::txtCdate_loss ? claim_.date_loss : claim_.date_work) = value;
      break;
    }
    case Control::txtCropyear:
      claim_.cropyear = text::pad(shell::year_ver(claim_.cropyear), claimBlank_.cropyear.size());
      break;
    default:
      break;
    }
  });
  if (accepted) {
    // Accepting a different field leaves the hold in place.
    if (held_ == c) held_.reset();
  } else {
    held_ = c;
    requestFocus(c);
  }
  return accepted;
}

// Gives a pointer to member, so setText can treat the seven client boxes in one path. nullptr
// sends the other controls on to its switch.
std::string ClientValues::*ClisScreen::clientField(Control c) {
  switch (c) {
  case Control::txtName: return &ClientValues::name;
  case Control::txtPolicy: return &ClientValues::policy;
  case Control::txtAddress1: return &ClientValues::address1;
  case Control::txtAddress2: return &ClientValues::address2;
  case Control::txtCity: return &ClientValues::city;
  case Control::txtState: return &ClientValues::state;
  case Control::txtZip: return &ClientValues::zip;
  default: return nullptr;
  }
}

// Returns false when the control is disabled or the text is not acceptable, and the stored value
// is then unchanged. The checks allow half-typed entries; the full checks of dates and the crop
// year wait for leave.
bool ClisScreen::setText(Control c, std::string_view typed) {
  if (!enabled(c)) return false;
  if (std::string ClientValues::*field = clientField(c)) {
    std::string value(typed);
    if (c == Control::txtState) {
      // Trimmed and put in upper case before the test, so ny becomes NY. One letter or none passes
      // too, since the entry may not be complete.
      value = text::upper(text::trim(value));
      if (value.size() > 2 || value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) return false;
    }
    // The width comes from the table's blank record, so no field length is repeated here.
    client_.*field = text::entry(value, (clientBlank_.*field).size());
    return true;
  }
  // The answer is tested before value is assigned. Only the inspection box may be blank.
  auto yesNo = [&](std::string &value, bool blankAllowed) {
    std::string v = text::upper(text::trim(typed));
    if (!(v == "Y" || v == "N" || (blankAllowed && v.empty()))) return false;
    value = v;
    return true;
  };
  switch (c) {
  case Control::txtClient_search:
    c_search_ = std::string(typed);
    return true;
  case Control::txtClaim_no: {
    std::string_view digits = text::trim(typed);
    if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
    // At most three digits get this far, so the conversion cannot overflow. An empty box stores 0,
    // which text shows as empty again.
    claim_.claim_no = digits.empty() ? 0 : std::stoll(std::string(digits));
    return true;
  }
  case Control::edtDescript:
    claim_.descript = std::string(typed);
    return true;
  case Control::txtCropyear:
    // The length is taken untrimmed because the text is stored as typed, padded to 4.
    if (typed.size() > 4 || text::trim(typed).find_first_not_of("0123456789") != std::string_view::npos) return false;
    claim_.cropyear = text::pad(typed, 4);
    return true;
  case Control::txtInspection: return yesNo(claim_.inspection, true);
  case Control::txtContNDSMT: return yesNo(claim_.contndsmt, false);
  case Control::txtFieldNDSMT: return yesNo(claim_.fieldndsmt, false);
  case Control::txtFieldRehab: return yesNo(claim_.fieldrehab, false);
  case Control::txtCdate_loss:
  case Control::txtCdate_work:
    // Only the length is tested here. Until leave accepts the text, date_loss or date_work keeps
    // its earlier value.
    if (typed.size() > 10) return false;
    (c == Control::txtCdate_loss ? claim_.cdate_loss : claim_.cdate_work) = text::pad(typed, 10);
    return true;
  default:
    return false;
  }
}

// The index counts from 0 within choices(c). A disabled control or an index outside that list is
// ignored, which also covers controls without choices.
void ClisScreen::choose(Control c, int index) {
  if (!enabled(c)) return;
  const std::vector<std::string> list = choices(c);
  if (index < 0 || std::size_t(index) >= list.size()) return;
  guarded([&] {
    switch (c) {
    case Control::opgRb_c_order:
      setOrder(index + 1);
      break;
    case Control::cboI_statename:
      claim_.i_statename = list[std::size_t(index)];
      break;
    case Control::cboLoc_county:
      chooseCounty(index);
      break;
    case Control::cboCause: {
      claim_.cause = list[std::size_t(index)];
      const int fText = ctx_.causes.fieldIndex("loss_cause"), fCode = ctx_.causes.fieldIndex("loss_code");
      std::string code;
      ctx_.causes.scan([&](const RecordView &r) {
        // Returning true goes on to the next row and false stops. If several rows share this text,
        // the code of the first one scanned is stored.
        if (text::trimRight(r.raw(fText)) != claim_.cause) return true;
        code = r.str(fCode);
        return false;
      });
      claim_.loss_code = text::pad(code, claimBlank_.loss_code.size());
      break;
    }
    case Control::cmbConINSType:
    case Control::cmbFGinsType:
      chooseInsType(c, index + 1);
      break;
    default:
      break;
    }
  });
}

void ClisScreen::press(Control button) {
  if (!enabled(button)) return;
  // Handled before the held_ test and outside guarded, so a refused date cannot keep the user on
  // the screen.
  if (button == Control::cmdExit) {
    // Leaving discards an edit: the records held for it are given back.
    clientHold_.release();
    claimHold_.release();
    closed_ = true;
    return;
  }
  // The other commands wait until the held field has been accepted; pressing one only brings the
  // focus back to that field.
  if (held_) {
    requestFocus(*held_);
    return;
  }
  guarded([&] {
    switch (button) {
    case Control::cmgClientlist: openClientList(); break;
    // The two halves number their actions differently: claims have copy as 4, so save and cancel
    // are 4 and 5 for a client but 5 and 6 for a claim.
    case Control::cmdC_add: clis_c_act(1); break;
    case Control::cmdC_edit: clis_c_act(2); break;
    case Control::cmdC_delete: clis_c_act(3); break;
    case Control::cmdC_save: clis_c_act(4); break;
    case Control::cmdC_cancel: clis_c_act(5); break;
    case Control::cmdI_add: clis_i_act(1); break;
    case Control::cmdI_edit: clis_i_act(2); break;
    case Control::cmdI_delete: clis_i_act(3); break;
    case Control::cmdI_copy: clis_i_act(4); break;
    case Control::cmdI_save: clis_i_act(5); break;
    case Control::cmdI_cancel: clis_i_act(6); break;
    case Control::cmgInv_list: openClaimList(); break;
    case Control::cmdSelect: select(); break;
    default: break;
    }
  });
  // Placed after guarded, so it also runs when a table error ended the command.
  store::reportSettled(ui_); // what the command's write finished or undid of another desktop's
}

// Handing out the request clears it, so the view acts on each one once.
std::optional<Control> ClisScreen::takeFocusRequest() {
  std::optional<Control> c = focusRequest_;
  focusRequest_.reset();
  return c;
}

ClisResult ClisScreen::result() const { return {{client_.client_id, claim_.list_no}, selected_}; }

// --- the browse windows ----------------------------------------------------------------------------

void ClisScreen::listMove(std::size_t row) {
  // The range is tested here because moveTo accepts any number, while currentRow throws on one
  // outside the rows.
  if (!list_ || row >= list_->rows().size()) return;
  list_->moveTo(row);
  guarded([&] {
    const BrowseRow &r = list_->currentRow();
    // Claim rows are found by list number within the client shown, client rows by record number.
    // If the cursor cannot reach the client record, the boxes stay as they are.
    if (claimList_) {
      clis_i_get(client_.client_id, r.list_no);
    } else if (client_cursor_.go(r.recno)) {
      clis_c_get();
    }
  });
}

// False means that no list is open or no row matches, and the list cursor has not moved.
bool ClisScreen::listSearch(std::string_view typed) {
  if (!list_) return false;
  auto row = list_->search(typed);
  if (!row) return false;
  listMove(*row);
  return true;
}

void ClisScreen::listClose() {
  list_.reset();
  clis_disable();
}

// --- the client half -------------------------------------------------------------------------------

void ClisScreen::showNoClient() {
  // The loaded records are cleared together with the values; otherwise empty boxes would still be
  // tied to the last record.
  clientLoaded_ = {};
  claimLoaded_ = {};
  client_ = ClientValues{};
  claim_ = ClaimValues{};
  counties_ = {std::string()};
}

void ClisScreen::clis_c_get() {
  // Past the end there is no record to decode.
  if (client_cursor_.eof()) {
    showNoClient();
    return;
  }
  const RecordView r = client_cursor_.view();
  // Noted together with the decoding, so that since can later compare the stored record with the
  // state the user was shown.
  clientLoaded_ = store::LoadedRecord::of(ctx_.tables.client, r.recno());
  client_ = store::ClientCodec(ctx_.tables.client).decode(r);
  clis_i_get(client_.client_id);
}

void ClisScreen::goToClient(std::int64_t clientId, std::optional<std::int64_t> listNo) {
  ctx_.tables.client.refresh();
  ctx_.tables.ap_listc.refresh();
  // A separate cursor seeks by id, so client_cursor_ keeps its name or policy order and is then
  // moved by record number. An unknown id leaves the client shown as it is.
  tables::Cursor byId(ctx_.tables.client, "client_id");
  if (!byId.seek(text::key8(clientId))) return;
  client_cursor_.go(byId.recno());
  clis_c_get();
  // clis_c_get has already loaded a claim of this client; the one asked for replaces it.
  if (listNo) clis_i_get(clientId, listNo);
  clis_disable();
}

void ClisScreen::clis_c_act(int action) {
  switch (action) {
  case 1: clientAdd(); break;
  case 2: clientEdit(); break;
  case 3: clientDelete(); break;
  case 4: clis_c_save(); break;
  case 5: clientCancel(); break;
  default: break;
  }
}

void ClisScreen::clientAdd() {
  // Starts from the blank record, whose fields have their full widths, so fields the user never
  // touches still join correctly in joinedAddress.
  client_ = clientBlank_;
  clientLoaded_ = {};
  c_adding_ = true;
  clis_i_clr();
  requestFocus(Control::txtName);
}

void ClisScreen::clientEdit() {
  // The hold is taken before the comparison with the loaded state, since a change slipping in
  // between the two would go unnoticed.
  if (!clientHold_.take(clientLoaded_.recno)) {
    ui_.notice(kClientInUse, 0);
    return;
  }
  switch (clientLoaded_.since(ctx_.tables.client)) {
  case store::LoadedRecord::Since::gone:
    clientHold_.release();
    clientGone(kClientGone);
    return;
  case store::LoadedRecord::Since::changed:
    // Editing goes on, but from the values read again, so the other desktop's change is not
    // overwritten with old ones.
    reloadClient();
    ui_.alert(kClientChanged);
    break;
  case store::LoadedRecord::Since::same:
    break;
  }
  c_edit_ = true;
  requestFocus(Control::txtName);
}

// The client shown, read again; the claim that was shown stays shown while it exists.
void ClisScreen::reloadClient() {
  // Noted first, because clis_c_get replaces claim_.
  const std::int64_t listNo = claim_.list_no;
  if (!client_cursor_.go(clientLoaded_.recno)) {
    showNoClient();
    return;
  }
  clis_c_get();
  // If clis_c_get chose another claim, the earlier one is asked for by number. A result of 0 means
  // it was not found, and the client is then loaded without naming a claim.
  if (listNo != 0 && listNo != claim_.list_no && clis_i_get(client_.client_id, listNo) == 0) clis_i_get(client_.client_id);
}

void ClisScreen::clientGone(const std::string &message) {
  // All edit modes end, since there is no longer a record to save to. The alert comes last, when
  // the boxes and buttons already show the new state.
  c_edit_ = c_adding_ = i_edit_ = i_adding_ = false;
  showNoClient();
  client_cursor_.first();
  clis_disable();
  ui_.alert(message);
}

void ClisScreen::clientDelete() {
  tables::Table &t = ctx_.tables.client;
  const std::uint32_t recno = clientLoaded_.recno;
  if (!clientShown() || recno == 0) return;
  Cursor neighbour(t, rb_c_order_ == 1 ? "name" : "policy");
  std::uint32_t next = 0;
  // The neighbour is found before the deletion, while the record still has its place in the order.
  // With A, B and C, deleting B shows C and deleting C shows B; deleting the only client leaves
  // next at 0, and no client is shown. The second go returns to the record after next has moved
  // off it.
  if (neighbour.go(recno) && neighbour.next()) next = neighbour.recno();
  else if (neighbour.go(recno) && neighbour.prev()) next = neighbour.recno();
  switch (claimStore().deleteClient(recno)) {
  case store::ClientDeleted::inUse:
    ui_.notice(kClientInUse, 0);
    return;
  case store::ClientDeleted::missing:
    clientGone(kClientGone);
    return;
  case store::ClientDeleted::hasClaims:
    // A claim saved meanwhile at another desktop keeps the client: it is shown with it.
    reloadClient();
    clis_i_get(client_.client_id);
    ui_.alert("This client was not deleted:;a claim was added to it at another desktop.");
    return;
  case store::ClientDeleted::deleted:
    break;
  }
  if (next != 0 && client_cursor_.go(next)) clis_c_get();
  else showNoClient();
}

bool ClisScreen::clis_c_valid() {
  if (text::trim(client_.policy).empty()) {
    ui_.alert("You must specify a policy!");
    requestFocus(Control::txtPolicy);
    return false;
  }
  if (text::trim(client_.name).empty()) {
    ui_.alert("You must specify a name!");
    requestFocus(Control::txtName);
    return false;
  }
  // Asked last, so the user answers the duplicate questions only for an entry that has both a
  // policy and a name.
  return duplicatePolicyAccepted();
}

// Walks the other clients with the same policy. One that also has the same name and address brings
// the stronger question at once and ends the walk; matches on the policy alone are counted and
// bring one weaker question at the end. Without a match it accepts silently.
bool ClisScreen::duplicatePolicyAccepted() {
  tables::Table &t = ctx_.tables.client;
  const store::ClientCodec codec(t);
  // The client being edited is left out, or it would count as its own duplicate. When adding, 0
  // excludes no record.
  const std::uint32_t editing = c_edit_ ? clientLoaded_.recno : 0;
  const std::string mine = joinedAddress(client_);
  Cursor c(t, rb_c_order_ == 1 ? "name" : "policy");
  c.setFilter([&](const RecordView &r) { return r.recno() != editing && codec.decode(r).policy == client_.policy; });
  bool result = true;
  int count = 0;
  for (bool more = c.first(); more; more = c.next()) {
    if (joinedAddress(codec.decode(c.view())) == mine) {
      result = ui_.yesno("This policy is already in the system!;Do you wish to create a duplicate?");
      break;
    }
    ++count;
  }
  // A no to the first question keeps this one from being asked. After a yes it still follows if an
  // earlier match was counted.
  if (result && count > 0) result = ui_.yesno("This policy may be a duplicate!;; Do you wish to continue?");
  return result;
}

store::ClaimStore ClisScreen::claimStore(store::StopHook stop) const {
  return store::ClaimStore(ctx_.tables, ctx_.g_data2, std::move(stop));
}

// Returns true only once the client is stored. After a refusal the edit flags stay set, so the
// entries can be corrected or saved again, except when the record is gone: clientGone then ends
// the edit.
bool ClisScreen::clis_c_save() {
  if (!clis_c_valid()) return false;
  tables::Table &t = ctx_.tables.client;
  std::uint32_t recno = 0;
  if (c_adding_) {
    const store::Added a = claimStore().addClient(client_);
    if (!a) {
      ui_.alert(a.refusal);
      return false;
    }
    // The store assigns the id, so it is known only now; the test for claims below needs it.
    client_.client_id = a.clientId;
    recno = a.recno;
  } else {
    // Held since Edit; taken again only if something gave it back.
    switch (claimStore().saveClient(clientHold_, clientLoaded_, client_)) {
    case store::Saved::inUse:
      ui_.notice(kClientInUse, 0);
      return false;
    case store::Saved::gone:
      clientGone("This client was deleted at another desktop.;Nothing was saved.");
      return false;
    case store::Saved::changed:
      ui_.alert("This client was changed at another desktop since it was loaded.;Nothing was saved: Cancel shows the stored values.");
      return false;
    case store::Saved::saved:
      break;
    }
    recno = clientLoaded_.recno;
  }
  // Cleared before a claim may be started below, so the two halves are not in an edit mode
  // together.
  c_edit_ = c_adding_ = false;
  // Positioned by record number, since a new name or policy may have moved the record in the
  // order.
  client_cursor_.go(recno);
  // The version just written becomes the loaded one. Without this, the next Edit would take the
  // user's own save for a change made elsewhere.
  clientLoaded_ = store::LoadedRecord::of(t, recno);
  if (!clis_c_invs(ctx_.tables.ap_listc, client_.client_id) && ui_.yesno("Create a claim now?", true)) clis_i_act(1);
  return true;
}

void ClisScreen::clientCancel() {
  // Released before anything else, so each way out below has given the record back.
  clientHold_.release();
  if (c_adding_) {
    // Nothing was stored for a new client, so the boxes are emptied; after an edit the stored
    // values are read again instead.
    client_ = ClientValues{};
  } else if (c_edit_) {
    if (clientLoaded_.since(ctx_.tables.client) == store::LoadedRecord::Since::gone) {
      clientGone(kClientGone);
      return;
    }
    reloadClient();
  }
  c_edit_ = c_adding_ = false;
}

// In name order a client is shown directly only if it alone begins with the typed text and its
// whole key equals it. SMITH finds a lone SMITH, but the list opens if SMITHERS exists too, or if
// only SMI was typed. In policy order the list always opens.
void ClisScreen::clis_c_find() {
  tables::Table &t = ctx_.tables.client;
  const std::string typed = text::upper(text::trim(c_search_));
  if (rb_c_order_ == 1) {
    int count = 0;
    Cursor c(t, "name");
    for (bool more = c.seek(typed); more && text::prefixEquals(c.key(), typed); more = c.next()) ++count;
    // This moves client_cursor_ itself, and openClientList starts at the record it reaches.
    const bool found = client_cursor_.seekAtLeast(text::pad(typed, clientBlank_.name.size()));
    if (found && count == 1 && text::trimRight(client_cursor_.key()) == typed) {
      clis_c_get();
      return;
    }
  } else {
    client_cursor_.seekAtLeast(typed);
  }
  if (client_cursor_.eof()) client_cursor_.last(); // past every client: the list opens at the last one
  openClientList();
}

void ClisScreen::openClientList() {
  // Set before listMove, which reads it to decide whether a row stands for a claim or a client.
  claimList_ = false;
  list_ = std::make_unique<BrowseList>(
      clis_c_list(ctx_.tables.client, rb_c_order_ == 1 ? "name" : "policy", client_cursor_.recno()));
  // The start row is loaded at once, so the boxes agree with the list before the user moves. An
  // empty list has no row to load.
  if (!list_->empty()) listMove(list_->current());
}

void ClisScreen::setOrder(int order) {
  rb_c_order_ = order;
  // The record number is noted before the order changes, so the same client stays current at its
  // new place. With no record, or one that can no longer be reached, the cursor goes to the first
  // client of the new order.
  const std::uint32_t at = client_cursor_.recno();
  client_cursor_.setOrder(order == 1 ? "name" : "policy");
  if (at == 0 || !client_cursor_.go(at)) client_cursor_.first();
}

// `ap_clisi`
ClisResult ap_clisi(ClisContext context, Ui &ui, bool lookup, const std::function<void(ClisScreen &)> &show) {
  // The screen lives only for this call. show has to return after the user is done, because the
  // result is read right after it and the screen is then destroyed with its cursors; a reference
  // kept by show would dangle.
  ClisScreen screen(std::move(context), ui, lookup);
  show(screen);
  return screen.result();
}

} // namespace core::clients
