/*
 * Models the state, county and coverage dialog without any widgets: the values live in the
 * caller's ChgsValues and are edited in place through a reference. The constructor pads them and
 * takes a snapshot, choose changes them, leave applies what follows from a new state, and press
 * either validates or goes back to the snapshot. The county list follows from the state, the zone
 * from the county, and the endorsement boxes from the state together with the two insurance types.
 * A newly chosen state reaches the stored abbreviation only in leave, so leave has to run before
 * the county box is entered.
 */
#include "core/clients/chgs_screen.h"

#include "core/shell/lookups.h"
#include "tables/text.h"

#include <algorithm>

namespace core::clients {
namespace text = tables::text;
using tables::RecordView;

namespace {

// The constructor pads to these widths and so does every later write, which lets locationChanged
// compare the texts as they stand.
constexpr std::size_t kStateWidth = 2, kCountyWidth = 19, kZoneWidth = 3;

// Types 3 and 4 are the ones that open an endorsement box; 0, 1 and 2 keep it shut.
bool buyUp(int type) { return type == 3 || type == 4; }

const std::vector<std::string> kYesNo{"N", "Y"};

} // namespace

const char *controlName(ChgsControl c) {
  switch (c) {
  case ChgsControl::cboInventory_statename: return "cboInventory_statename";
  case ChgsControl::cboLoc_county: return "cboLoc_county";
  case ChgsControl::txtZone: return "txtZone";
  case ChgsControl::cmbConINSType: return "cmbConINSType";
  case ChgsControl::CmbFGInsType: return "CmbFGInsType";
  case ChgsControl::txtContNDSMT: return "txtContNDSMT";
  case ChgsControl::txtFieldNDSMT: return "txtFieldNDSMT";
  case ChgsControl::CmdClose: return "CmdClose";
  case ChgsControl::Command1: return "Command1";
  }
  return "";
}

// Built once, on the first call. Position i holds the text of type i + 1, and choose relies on
// that when it turns an index back into a type.
const std::vector<std::string> &insuranceTypeChoices() {
  static const std::vector<std::string> choices{shell::DecodeInsType(1), shell::DecodeInsType(2),
                                                shell::DecodeInsType(3), shell::DecodeInsType(4)};
  return choices;
}

std::vector<std::string> countiesOf(const tables::Table &counties, std::string_view state) {
  std::vector<std::string> names;
  state = text::trim(state);
  if (state.empty()) return names;
  const int fAbrev = counties.fieldIndex("abrev"), fCounty = counties.fieldIndex("county");
  counties.scan([&](const RecordView &r) {
    if (text::trim(r.raw(fAbrev)) == state) names.emplace_back(text::trimRight(r.raw(fCounty)));
    return true;
  });
  // unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Stops at the first record that matches both state and county, because returning false ends the
// scan. The result is empty when either argument is blank or nothing matches; choose pads it to
// the zone width.
std::string chg_zone(const tables::Table &counties, std::string_view state, std::string_view county) {
  const int fAbrev = counties.fieldIndex("abrev"), fCounty = counties.fieldIndex("county"),
            fZone = counties.fieldIndex("zone");
  state = text::trim(state);
  county = text::trim(county);
  std::string zone;
  if (state.empty() || county.empty()) return zone;
  counties.scan([&](const RecordView &r) {
    if (text::trim(r.raw(fAbrev)) != state || text::trim(r.raw(fCounty)) != county) return true;
    zone = std::string(text::trimRight(r.raw(fZone)));
    return false;
  });
  return zone;
}

ChgsScreen::ChgsScreen(const ChgsContext &context, ChgsValues &values, Ui &ui) : ctx_(context), v_(values), ui_(ui) {
  v_.loc_state = text::pad(v_.loc_state, kStateWidth);
  v_.loc_county = text::pad(v_.loc_county, kCountyWidth);
  v_.l_zone = text::pad(v_.l_zone, kZoneWidth);
  v_.imploc_ndsmt = shell::NdsmtAllowed(ctx_.vx_nstat, text::trim(v_.loc_state));
  // Taken after the padding and after imploc_ndsmt is worked out, so that reset restores both
  // ready for use. The endorsements are still as handed in here; refreshEndorsements may change
  // them below, and reset therefore runs it again.
  start_ = v_;
  startStateName_ = stateName_ = shell::ab2state(ctx_.vx_nstat, text::trim(v_.loc_state));
  counties_ = countiesOf(ctx_.counties, v_.loc_state);
  refreshEndorsements();
}

// A state without the endorsement forces "N" and shuts the box, whatever the type. Otherwise types
// 3 and 4 open it and keep the value, while 1 and 2 shut it and set "N". Type 0 shuts the box but
// leaves the value alone, so a "Y" handed in survives until a type is chosen.
void ChgsScreen::refreshEndorsement(int type, std::string &value, bool &enabled) {
  if (!v_.imploc_ndsmt) {
    value = "N";
    enabled = false;
  } else if (buyUp(type)) {
    enabled = true;
  } else {
    enabled = false;
    if (type != 0) value = "N";
  }
}

void ChgsScreen::refreshEndorsements() {
  refreshEndorsement(v_.impconinstype, v_.impcontndsmt, contEnabled_);
  refreshEndorsement(v_.impfginstype, v_.impfieldndsmt, fieldEnabled_);
}

bool ChgsScreen::enabled(ChgsControl c) const {
  switch (c) {
  // The zone is derived from the county and cannot be typed in.
  case ChgsControl::txtZone: return false;
  case ChgsControl::txtContNDSMT: return contEnabled_;
  case ChgsControl::txtFieldNDSMT: return fieldEnabled_;
  default: return !closed_;
  }
}

std::string ChgsScreen::hint(ChgsControl c) const {
  switch (c) {
  case ChgsControl::cboInventory_statename: return "Select the appropriate state.";
  case ChgsControl::cboLoc_county: return "Select the appropriate county";
  case ChgsControl::txtZone: return "Assigned Hardiness Zone";
  default: return {};
  }
}

std::string ChgsScreen::text(ChgsControl c) const {
  // A type outside 1 to 4 shows as an empty text, which chosen then reports as -1.
  auto typeText = [](int t) { return t >= 1 && t <= 4 ? shell::DecodeInsType(t) : std::string(); };
  switch (c) {
  case ChgsControl::cboInventory_statename: return stateName_;
  case ChgsControl::cboLoc_county: return std::string(text::trimRight(v_.loc_county));
  case ChgsControl::txtZone: return std::string(text::trimRight(v_.l_zone));
  case ChgsControl::cmbConINSType: return typeText(v_.impconinstype);
  case ChgsControl::CmbFGInsType: return typeText(v_.impfginstype);
  case ChgsControl::txtContNDSMT: return v_.impcontndsmt;
  case ChgsControl::txtFieldNDSMT: return v_.impfieldndsmt;
  case ChgsControl::CmdClose: return "Save";
  case ChgsControl::Command1: return "Reset";
  }
  return {};
}

std::vector<std::string> ChgsScreen::choices(ChgsControl c) const {
  switch (c) {
  case ChgsControl::cboInventory_statename: return ctx_.stateNames;
  case ChgsControl::cboLoc_county: return counties_;
  case ChgsControl::cmbConINSType:
  case ChgsControl::CmbFGInsType: return insuranceTypeChoices();
  case ChgsControl::txtContNDSMT:
  case ChgsControl::txtFieldNDSMT: return kYesNo;
  default: return {};
  }
}

int ChgsScreen::chosen(ChgsControl c) const {
  const std::vector<std::string> list = choices(c);
  const std::string shown = text(c);
  auto it = std::find(list.begin(), list.end(), shown);
  return it == list.end() || shown.empty() ? -1 : int(it - list.begin());
}

bool ChgsScreen::enter(ChgsControl c) {
  if (c == ChgsControl::cboInventory_statename) {
    // Remembered so that leave can tell a real change of state from the same state picked again.
    enteredStateName_ = stateName_;
    stateEntered_ = true;
    return true;
  }
  if (c == ChgsControl::cboLoc_county) {
    if (text::trim(v_.loc_state).empty()) {
      ui_.alert("You must select a state first");
      return false;
    }
    counties_ = countiesOf(ctx_.counties, v_.loc_state);
  }
  return true;
}

// Does nothing unless the state box was entered and not yet left, so press can call it every time.
void ChgsScreen::leave(ChgsControl c) {
  if (c != ChgsControl::cboInventory_statename || !stateEntered_) return;
  stateEntered_ = false;
  v_.loc_state = text::pad(stateName_.empty() ? std::string() : shell::state2ab(ctx_.vx_nstat, stateName_), kStateWidth);
  // The same state picked again keeps its county and zone.
  if (stateName_ == enteredStateName_) return;
  counties_ = countiesOf(ctx_.counties, v_.loc_state);
  // A county belongs to its state, so both texts are blanked; save then refuses until a new county
  // is chosen.
  v_.loc_county = text::pad("", kCountyWidth);
  v_.l_zone = text::pad("", kZoneWidth);
  v_.imploc_ndsmt = shell::NdsmtAllowed(ctx_.vx_nstat, text::trim(v_.loc_state));
  refreshEndorsements();
}

void ChgsScreen::choose(ChgsControl c, int index) {
  const std::vector<std::string> list = choices(c);
  if (index < 0 || std::size_t(index) >= list.size()) return;
  const std::string &value = list[std::size_t(index)];
  switch (c) {
  case ChgsControl::cboInventory_statename:
    // A choice may come without a preceding enter. It has to be made up for before stateName_
    // changes, or leave would compare the new name with itself and miss the change.
    if (!stateEntered_) enter(c);
    stateName_ = value;
    break;
  case ChgsControl::cboLoc_county:
    v_.loc_county = text::pad(value, kCountyWidth);
    v_.l_zone = text::pad(chg_zone(ctx_.counties, v_.loc_state, value), kZoneWidth);
    break;
  case ChgsControl::cmbConINSType:
    // The list begins with type 1, so index 2 gives type 3, which opens the endorsement box where
    // the state allows it.
    v_.impconinstype = index + 1;
    refreshEndorsement(v_.impconinstype, v_.impcontndsmt, contEnabled_);
    break;
  case ChgsControl::CmbFGInsType:
    v_.impfginstype = index + 1;
    refreshEndorsement(v_.impfginstype, v_.impfieldndsmt, fieldEnabled_);
    break;
  case ChgsControl::txtContNDSMT:
    if (contEnabled_) v_.impcontndsmt = value;
    break;
  case ChgsControl::txtFieldNDSMT:
    if (fieldEnabled_) v_.impfieldndsmt = value;
    break;
  default: break;
  }
}

void ChgsScreen::press(ChgsControl button) {
  // A state picked and Save pressed at once still takes the state's consequences first.
  leave(ChgsControl::cboInventory_statename);
  // A refused save returns false, so the dialog stays open with the entries kept.
  if (button == ChgsControl::CmdClose) closed_ = save();
  else if (button == ChgsControl::Command1) reset();
}

bool ChgsScreen::save() {
  if (text::trim(v_.loc_county).empty()) {
    ui_.alert("You must select a county.");
    return false;
  }
  // Type 1 on both sides is refused, though either side alone may have it. The pair 1 and 0 passes
  // here and is caught by one of the checks for 0 below.
  if (v_.impconinstype == 1 && v_.impfginstype == 1) {
    ui_.alert("Container and/or Field Grown Insurance must be selected.");
    return false;
  }
  if (v_.impconinstype == 0) {
    ui_.alert("Container Insurance Type is not valid");
    return false;
  }
  if (v_.impfginstype == 0) {
    ui_.alert("Field Grown Insurance Type is not valid");
    return false;
  }
  v_.loc_state = text::pad(shell::state2ab(ctx_.vx_nstat, stateName_), kStateWidth);
  return true;
}

void ChgsScreen::reset() {
  // The snapshot overwrites all of v_, so this value is set aside and put back afterwards.
  const std::string rehab = v_.impfieldrehab;
  v_ = start_;
  v_.impfieldrehab = rehab;
  stateName_ = startStateName_;
  // The county list and the box flags are not part of the snapshot and must be worked out again
  // from the restored values.
  counties_ = countiesOf(ctx_.counties, v_.loc_state);
  refreshEndorsements();
}

// Fixed widths keep the joined texts unambiguous. Only state and county count: a changed insurance
// type gives false, and so does a county changed and then picked back.
bool ChgsScreen::locationChanged() const {
  return v_.loc_state + v_.loc_county != start_.loc_state + start_.loc_county;
}

bool ap_chgsi(const ChgsContext &context, ChgsValues &values, Ui &ui, const std::function<void(ChgsScreen &)> &show) {
  ChgsScreen dialog(context, values, ui);
  show(dialog);
  return dialog.locationChanged();
}

} // namespace core::clients
