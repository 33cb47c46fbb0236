#pragma once

#include "core/shell/ui.h"
#include "core/worksheet/working_tables.h"
#include "tables/table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// `AP_CUST`, "Written Agreement Plant Name Creation": a plant name the catalog doesn't price for the
// claim, with the crop type, storage key and hardiness zones the catalog would otherwise give, added
// to the claim's working plant table as a written agreement plant.
namespace core::worksheet {

// A record of a code table (`usdaclass`, `sk`): the 2-letter code and its description.
struct CodeRow {
  std::string code, descr;
};
// Every record of a code table in stored order, trimmed.
std::vector<CodeRow> codeRows(const tables::Table &table, std::string_view codeField);

// What the screen works on: the claim's working tables, the code tables and the claim's county zone.
struct CustContext {
  WorkingTables &working;
  std::vector<CodeRow> usdaclass, sk;
  std::string curzone;
};

// The serial the next written agreement plant of the claim gets: one more than the highest among
// its written agreement plants, 1 when it has none. Catalog plants don't count.
std::int64_t next_serial(const WorkingTables &working);

class CustScreen {
public:
  enum class Control {
    txtName, txtCommon, txtCcode, txtStore_code, txtCont_req, txtCont_nreq, txtGrnd_req, txtPlant_type, txtCurzone,
    cmdHelp, cmdOK,
  };
  static constexpr const char *kCaption = "Written Agreement Plant Name Creation";
  static constexpr const char *kHelpTopic = "WRITTEN AGREEMENT PLANT NAMES";
  static constexpr const char *kNoPlantAdded = "No plant name added";
  static constexpr const char *kNoCropType = "You must specify a crop type!";
  static constexpr const char *kNoStorageKey = "You must specify a storage key!";
  static constexpr const char *kNotInsurableContainer =
      "This plant will not be insurable in container; for the county hardiness zone!;Proceed anyway?";
  static constexpr const char *kNotInsurableField =
      "This plant will not be insurable as field grown; for the county hardiness zone!;Proceed anyway?";

  CustScreen(CustContext context, Ui &ui);

  // --- what the view shows -------------------------------------------------------------------
  static const char *controlName(Control c);
  static std::string caption(Control c); // the label beside a box, the text of a button
  std::string hint(Control c) const;
  // The box's text without its trailing blanks.
  std::string text(Control c) const;
  std::size_t width(Control c) const;
  static bool readOnly(Control c) { return c == Control::txtPlant_type || c == Control::txtCurzone; }
  static bool field(Control c) { return c <= Control::txtGrnd_req; }
  // The control the cursor is in, or goes to after a check put it there.
  Control focus() const { return focus_; }
  bool closed() const { return closed_; }
  // The serial of the plant added, 0 while none is.
  std::int64_t serial() const { return serial_; }
  std::int64_t nextSerial() const { return next_serial_; }

  // --- what the user does --------------------------------------------------------------------
  // Typing in a box: the text is cut to the box's width; codes and zones go to upper case.
  void setText(Control c, std::string_view typed);
  void enter(Control c);
  // The rule of the box on leaving it; false when the cursor stays in it.
  bool leave(Control c);
  // Help, or OK: the box being typed in is left first, then the screen ends (a blank name adds
  // nothing) or its checks run.
  void press(Control c);
  // The Escape key: with the name blank it ends the screen as OK does; once a name is typed the
  // screen is left only by OK, so that no entry is lost by a stray key.
  void escape();

  // --- the screen's procedures ---------------------------------------------------------------
  void cust_gotcl();
  void cust_gotsk();
  bool cust_valid();
  void cust_update();

private:
  std::string &value(Control c);
  const std::string &value(Control c) const { return const_cast<CustScreen *>(this)->value(c); }
  bool refuse(Control c, const std::string &message);
  bool blankName() const;

  CustContext context_;
  Ui &ui_;
  std::string name_, common_, ccode_, store_code_, cont_req_, cont_nreq_, grnd_req_, plant_type_;
  std::int64_t next_serial_ = 1, serial_ = 0;
  Control focus_ = Control::txtName;
  bool closed_ = false;
};

// `ap_custi`: shows `AP_CUST` under its help topic until it closes and returns the serial of the
// plant it added to the working plant table, now the current plant, or 0 when none was added, which
// is said once the screen has closed.
std::int64_t ap_custi(CustContext context, Ui &ui, const std::function<void(CustScreen &)> &showModal);

} // namespace core::worksheet
