#pragma once

#include "core/shell/ui.h"
#include "tables/table.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// `VX_CHGS`, "Change State and County": before a list is copied or imported the adjuster confirms
// or changes where the new claim lies and what coverage it has.
namespace core::clients {

// The values handed in and out, in the order of `ap_chgsi`'s arguments. Texts blank-filled to
// their widths (state 2, county 19, zone 3).
struct ChgsValues {
  std::string loc_state, loc_county, l_zone;
  int impconinstype = 0, impfginstype = 0; // 0: not chosen yet
  std::string impcontndsmt = "N", impfieldndsmt = "N";
  bool imploc_ndsmt = false; // in: ignored; out: whether the chosen state allows the endorsement
  std::string impfieldrehab = "N"; // carried through unchanged
};

enum class ChgsControl {
  cboInventory_statename, cboLoc_county, txtZone, cmbConINSType, CmbFGInsType, txtContNDSMT, txtFieldNDSMT,
  CmdClose, Command1,
};
const char *controlName(ChgsControl c);

// The reference tables the dialog looks in and the state names of the client screen.
struct ChgsContext {
  const tables::Table &vx_nstat;
  const tables::Table &counties;
  std::vector<std::string> stateNames;
};

// The distinct counties of a state in `counties`, sorted; and the zone of a county (blank if none).
std::vector<std::string> countiesOf(const tables::Table &counties, std::string_view state);
std::string chg_zone(const tables::Table &counties, std::string_view state, std::string_view county);

class ChgsScreen {
public:
  ChgsScreen(const ChgsContext &context, ChgsValues &values, Ui &ui);

  std::string title() const { return "Change State and County"; }
  std::string instruction() const { return "Change State and County as desired"; }
  bool enabled(ChgsControl c) const;
  std::string hint(ChgsControl c) const;
  std::string text(ChgsControl c) const; // without trailing blanks
  std::vector<std::string> choices(ChgsControl c) const;
  int chosen(ChgsControl c) const; // -1 when the value is not among the choices

  bool enter(ChgsControl c); // false: refused (the alert was shown, the focus stays where it was)
  void leave(ChgsControl c);
  void choose(ChgsControl c, int index);
  void press(ChgsControl button);
  bool closed() const { return closed_; }
  // Whether state or county differ from the start ones; meaningful once closed.
  bool locationChanged() const;

private:
  void refreshEndorsements();
  void refreshEndorsement(int type, std::string &value, bool &enabled);
  void reset();
  bool save();

  ChgsContext ctx_;
  ChgsValues &v_;
  Ui &ui_;
  ChgsValues start_;
  std::string startStateName_, stateName_, enteredStateName_;
  bool stateEntered_ = false;
  std::vector<std::string> counties_;
  bool contEnabled_ = false, fieldEnabled_ = false;
  bool closed_ = false;
};

// `ap_chgsi`: runs the dialog over `values` through `show` (which returns once the dialog is
// closed) and returns whether state or county changed.
bool ap_chgsi(const ChgsContext &context, ChgsValues &values, Ui &ui, const std::function<void(ChgsScreen &)> &show);

// The four insurance type texts of the two type boxes, in the order of their numbers 1 to 4.
const std::vector<std::string> &insuranceTypeChoices();

} // namespace core::clients
