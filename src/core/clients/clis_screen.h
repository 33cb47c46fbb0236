#pragma once

#include "core/clients/clis_list.h"
#include "core/shell/ui.h"
#include "core/store/claim_records.h"
#include "core/store/claim_store.h"
#include "core/store/client_data.h"
#include "core/store/record_lock.h"
#include "tables/table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// `AP_CLIS`, the client and claim screen: clients are found, listed, added, edited and deleted in
// its upper half, the claims of the client shown in its lower half. The same screen in selection
// mode gives the worksheet the claim to appraise.
namespace core::clients {

// Every control of the screen, by its own name. The buttons of the two action groups
// (`cmgClient_action`, `cmgI_action`) are addressed one by one.
enum class Control {
  // client half
  txtClient_search, opgRb_c_order, cmgClientlist, txtClient_id,
  txtName, txtPolicy, txtAddress1, txtAddress2, txtCity, txtState, txtZip,
  cmdC_add, cmdC_edit, cmdC_delete, cmdC_save, cmdC_cancel,
  // claim half
  txtList_no, txtLoc_rso, txtInventory_active, cboI_statename, cboLoc_county, txtZone,
  txtClaim_no, edtDescript, txtCropyear, txtInspection, cboCause, txtCdate_loss, txtCdate_work,
  cmbConINSType, cmbFGinsType, txtContNDSMT, txtFieldNDSMT, txtFieldRehab,
  cmdI_add, cmdI_edit, cmdI_delete, cmdI_copy, cmdI_save, cmdI_cancel, cmgInv_list,
  // ending the screen
  cmdSelect, cmdExit,
};
inline constexpr int kControlCount = int(Control::cmdExit) + 1;

// The name a control is known by (its widget's object name).
const char *controlName(Control c);

// The screen values of the client shown: the stored record, texts blank-filled to their widths.
using ClientValues = store::ClientRecord;
struct ClaimValues;

// What the screen needs from its caller: the five client tables open shared, the reference tables
// for its look-ups, and the program-wide values it reads or changes.
struct ClisContext {
  store::ClientTables tables;
  const tables::Table &vx_nstat;
  const tables::Table &counties;
  const tables::Table &causes;
  std::string g_data2;                           // the client data folder (journals of units of work)
  std::function<std::string()> g_state_ab;       // the current state, preset for a new claim
  std::function<void(const std::string &)> rso_scope; // makes a state current (selection mode)
  std::function<void()> onFirstFocus;            // the main menu installs itself again over the screen
  // The copy list over the client and claim shown: the new claim's number, 0 when none was made.
  std::function<std::int64_t(const ClientValues &, const ClaimValues &)> copyList;
};

// The screen values of the claim shown, stored and derived.
struct ClaimValues {
  std::int64_t list_no = 0;
  std::int64_t claim_no = 0;
  std::string descript;
  std::string cropyear, loc_state, loc_county, zone, loss_code; // blank-filled to their widths
  int coninstype = 0, fginstype = 0;
  bool loc_ndsmt = false;
  std::string contndsmt, fieldndsmt, fieldrehab; // "Y", "N" (blank only where no claim is shown)
  std::string inspection;                         // "Y", "N" or blank
  tables::Date date_loss, date_work;
  std::string cdate_loss, cdate_work; // the dates as the boxes show them, MM/DD/YYYY
  std::string i_active, loc_rso, i_statename, cause;
  std::string unit_no, adjuster; // carried as stored
};

// What the screen hands back when it closes.
struct ClisResult {
  store::ClaimRef claim; // the client and claim shown at the close
  bool selected = false; // selection mode: Select closed the screen on a claim (the caller's `exit` stays 0)
};

class ClisScreen {
public:
  ClisScreen(ClisContext context, Ui &ui, bool lookup);
  ~ClisScreen();
  ClisScreen(const ClisScreen &) = delete;
  ClisScreen &operator=(const ClisScreen &) = delete;

  bool lookup() const { return lookup_; }
  std::string title() const;

  // --- what the view shows -------------------------------------------------------------------------
  bool enabled(Control c) const;
  bool visible(Control c) const;
  // Whether the control may take the focus now (the search box, the lists refuse it while editing).
  bool canFocus(Control c) const { return enabled(c); }
  std::string hint(Control c) const;
  // The text a box shows, without the trailing blanks of its field.
  std::string text(Control c) const;
  // The entries of a drop-down or option group, and the one chosen (-1: none).
  std::vector<std::string> choices(Control c) const;
  int chosen(Control c) const;

  // --- what the user does ------------------------------------------------------------------------
  // The screen became the active window: its title is set and, the first time, the menu installed.
  void activated();
  // The focus arrives in a control. False when the control refuses it; focusRequest() then says where
  // the focus goes instead.
  bool enter(Control c);
  // The focus leaves an entry box. False when the value is refused and the focus must stay.
  bool leave(Control c);
  // Typing in a text box. False when the text is not accepted (the box keeps its value).
  bool setText(Control c, std::string_view typed);
  // A choice in a drop-down or option group, by its position in choices().
  void choose(Control c, int index);
  void press(Control button);

  // Where the screen wants the focus next; taken once by the view.
  std::optional<Control> takeFocusRequest();
  bool closed() const { return closed_; }
  ClisResult result() const;

  // --- the browse window open over the screen, if any ----------------------------------------------
  const BrowseList *list() const { return list_.get(); }
  void listMove(std::size_t row);
  // Moves to the first row whose key is equal to or after the typed text; false when none is.
  bool listSearch(std::string_view typed);
  void listClose();

  // --- state --------------------------------------------------------------------------------------
  bool c_edit() const { return c_edit_; }
  bool c_adding() const { return c_adding_; }
  bool i_edit() const { return i_edit_; }
  bool i_adding() const { return i_adding_; }
  bool editing() const { return c_edit_ || c_adding_ || i_edit_ || i_adding_; }
  int rb_c_order() const { return rb_c_order_; }
  const ClientValues &clientValues() const { return client_; }
  const ClaimValues &claimValues() const { return claim_; }
  bool clientShown() const { return client_.client_id != 0; }

  // --- the screen's procedures that other screens call ---------------------------------------------
  void clis_c_get();
  std::int64_t clis_i_get(std::int64_t clientId, std::optional<std::int64_t> listNo = {});
  void clis_i_clr();
  void clis_c_act(int action); // 1 Add, 2 Edit, 3 Delete, 4 Save, 5 Cancel
  void clis_i_act(int action); // 1 Add, 2 Edit, 3 Delete, 4 Copy, 5 Save, 6 Cancel
  void clis_i_edit();
  void clis_disable();
  // Makes a client current, with one of its claims (its first without one), in browse state: for
  // screens that add clients or claims over this one, such as the import.
  void goToClient(std::int64_t clientId, std::optional<std::int64_t> listNo = {});
  bool clis_c_valid();
  bool clis_i_valid();

private:
  // client half
  void clis_c_find();
  void clientAdd();
  void clientEdit();
  void clientDelete();
  void reloadClient();
  void clientGone(const std::string &message);
  bool clis_c_save();
  void clientCancel();
  bool duplicatePolicyAccepted();
  void openClientList();
  void setOrder(int order);
  void showNoClient();
  // claim half
  void claimAdd();
  void claimEdit();
  void claimDelete();
  void claimGone(const std::string &message);
  bool claimSave();
  void claimCancel();
  void openClaimList();
  void select();
  void leaveState();
  bool enterCounty();
  void chooseCounty(int index);
  void chooseInsType(Control c, int type);
  void rebuildCounties();
  void enableEndorsements(bool onlyWhileNotYes);
  bool activeClaim() const { return claim_.i_active == "Active"; }
  store::HeaderRecord storedClaim() const;
  store::ClaimStore claimStore(store::StopHook stop = {}) const;

  bool clientBox(Control c) const;
  bool claimBox(Control c) const;
  static std::string ClientValues::*clientField(Control c);
  void setEnabled(Control c, bool on) { claimEnabled_[std::size_t(c)] = on; }
  void requestFocus(Control c) { focusRequest_ = c; }
  void guarded(const std::function<void()> &action);

  ClisContext ctx_;
  Ui &ui_;
  // The client and the claim shown, as loaded; each is held locked while it is edited.
  store::LoadedRecord clientLoaded_, claimLoaded_;
  store::RecordHold clientHold_, claimHold_;
  bool lookup_;
  HelpTopicScope topic_;
  std::vector<std::string> stateNames_, causeTexts_, counties_;

  tables::Cursor client_cursor_;
  tables::Cursor claim_cursor_;
  ClientValues client_;
  ClaimValues claim_;
  // The tables' blank records: their texts give each field's width.
  store::ClientRecord clientBlank_;
  store::HeaderRecord claimBlank_;
  std::string c_search_;
  int rb_c_order_ = 1;
  bool c_edit_ = false, c_adding_ = false, i_edit_ = false, i_adding_ = false;
  std::vector<bool> claimEnabled_ = std::vector<bool>(kControlCount, false);
  std::string enteredStateName_;
  std::unique_ptr<BrowseList> list_;
  bool claimList_ = false;

  std::optional<Control> focusRequest_;
  std::optional<Control> held_; // a box whose value was refused keeps the focus until it is put right
  bool menuInstalled_ = false;
  bool closed_ = false;
  bool selected_ = false;
};

// `ap_clisi`: the entry of the screen. Builds the screen over the caller's open tables, lets `show`
// run it modally and returns what it hands back.
ClisResult ap_clisi(ClisContext context, Ui &ui, bool lookup, const std::function<void(ClisScreen &)> &show);

} // namespace core::clients
