#pragma once

#include "core/catalog/price_schedule.h"
#include "core/shell/ui.h"
#include "core/worksheet/line_valuation.h"
#include "core/worksheet/working_tables.h"
#include "core/worksheet/worksheet_screen.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tables {
class Table;
}

// `AP_PLIN`, the line item entry ("Plant Line Item Entry") of one plant of the open claim: its line
// list, the entry boxes of the line shown, and New Line / Edit Line / Delete Line / Save / Cancel / OK.
// The values come from LineValuation; this model keeps the modes, what is enabled and the store.
namespace core::worksheet {

// Which size types a crop type offers (`ap_stype`).
struct CropPractices {
  bool container = false, caliper = false, highwide = false;
};
// The `ap_stype` record of a crop type; none of the three when the table has no record of it.
CropPractices practicesOf(const tables::Table &ap_stype, std::string_view ccode);

// What the screen reads of the catalog for its plant.
struct LineCatalog {
  CropPractices practices;
  catalog::PriceFactors factors;
  // The sizes of a crop type and size type in position order.
  std::function<std::vector<catalog::CropSize>(std::string_view ccode, std::string_view sizetype)> sizes;
  SizeFinder find;
  // The one stored first in the table, which a change of practice falls back on.
  std::function<std::optional<catalog::CropSize>(std::string_view ccode, std::string_view sizetype)> firstStored;
};
// The same over the open price schedule.
LineCatalog lineCatalogOf(const catalog::PriceSchedule &schedule, const CropPractices &practices,
                          std::int64_t serial, bool writtenAgreement);

class PlinScreen {
public:
  enum class Control {
    txtName, txtCcode, txtStore_code, txtCont_req, txtCont_nreq, txtGrnd_req, txtConinstype, txtFginstype,
    txtW_A, opgPlin_stype, optContainer, optCaliper, optHighwide, cboSizechoice, txtPrice_cap, txtNotapli,
    txtQty, txtMos_recovr, txtMos_market, txtPct_value, txtPct_damage, txtPrice, txtPrice_a, txtField_id,
    txtUninsured, txtAmt_unins, txtSubtotal_ui, txtNdsmt, txtRehab, txtSubtotal, txtSubtotal_a,
    lstPlin_list, cmgLb_newline, cmgLb_editline, cmgLb_deline, cmdSave, cmdCancel, cmgChoice,
  };
  enum class Mode { browsing, adding, editing };

  static constexpr const char *kCaption = "Plant Line Item Entry";
  static constexpr const char *kHelpTopic = "LINE ITEM ENTRY SCREEN";
  static constexpr const char *kMustSave = "You must save your changes before you can select another line";
  static constexpr const char *kDeleteQuestion = "Do you really want to delete this line?";

  PlinScreen(WorkingTables &working, PlantId plant, const ClaimHeader &header, LineCatalog catalog, Ui &ui);
  PlinScreen(const PlinScreen &) = delete;
  PlinScreen &operator=(const PlinScreen &) = delete;

  // --- what the view shows -------------------------------------------------------------------
  Mode mode() const { return mode_; }
  std::string text(Control c) const;     // a box's value as shown
  std::string caption(Control c) const;  // buttons and practice choices
  char hotKey(Control c) const;          // 0 for none
  std::string hint(Control c) const;     // the status bar message
  std::string toolTip(Control c) const;
  // The input mask: "9" a digit, "." the decimal point, "!" any character turned to upper case;
  // empty for boxes without one.
  std::string inputMask(Control c) const;
  bool enabled(Control c) const;         // the enabling rules
  bool enterable(Control c) const;       // enabled, and its own rule lets the cursor in
  bool visible(Control c) const;
  const std::vector<std::string> &sizes() const { return sizes_; }
  int practice() const { return practice_; } // 1 container, 2 caliper, 3 high/wide, 0 none yet
  const LineValues &values() const { return v_; }
  EndorsementBox endorsementBox() const { return box_; }

  // The line list: `plin_expr` of each line in size-position order, and the current row (-1: none).
  const std::vector<std::string> &rows() const { return rows_; }
  int currentRow() const;
  std::string plin_expr(const Line &line) const;

  // Where the cursor is to go after the last action; taken once.
  std::optional<Control> takeFocus();
  bool closed() const { return closed_; }

  // --- what the user does --------------------------------------------------------------------
  // The cursor reaches a box; false when the box refuses it (the cursor moves on).
  bool enter(Control c);
  // The cursor leaves a text box with what was typed; false when the entry is refused and the
  // cursor is to stay.
  bool leave(Control c, std::string_view typed);
  void choosePractice(int choice);
  void chooseSize(std::string_view size);
  // The endorsement box's keys: blank toggles, the letter sets.
  void endorsementKey(char key);
  // The list's cursor moves to a row; false (and the message) while a line is being entered.
  bool select(int row);
  // A double click or Enter on a row: the row, then Edit Line.
  void open(int row);
  void press(Control c);
  // Escape: Cancel while a line is being entered, otherwise OK.
  void escape();


private:
  void plin_scat();
  void plin_newln();
  void plin_shwln();
  void plin_sizes(int choice);
  std::string plin_initsize(int choice) const;
  void applyPractice(int choice);
  void warnInsurability();
  void plin_add();
  void plin_updt();
  Line storedLine(Line line) const;
  void save();
  void cancel();
  void deleteLine();
  void relist();
  void recompute();
  bool entering() const { return mode_ != Mode::browsing; }
  bool fieldGrown() const { return practice_ == 2 || practice_ == 3; }
  bool practiceOffered(int choice) const;
  static Control controlOf(LineField f);

  WorkingTables &w_;
  PlantId plant_;
  const ClaimHeader &header_;
  LineCatalog catalog_;
  Ui &ui_;
  LinePlant linePlant_;
  LineClaim lineClaim_;
  LineValues v_;
  LineValuation valuation_;
  LineNumbers numbers_;

  Mode mode_ = Mode::browsing;
  // An entry a box's rule refused: the box shows it as typed until it is typed over or the mode ends.
  std::optional<std::pair<Control, std::string>> refused_;
  int practice_ = 0;
  int practiceOnEntry_ = 0;
  std::vector<std::string> sizes_;
  EndorsementBox box_;
  std::vector<LineId> lines_;
  std::vector<std::string> rows_;
  std::optional<LineId> current_;
  std::optional<Control> focus_;
  bool closed_ = false;
};

// `ap_plini`: the line screen of `plant`, shown by `show` until it closes, under its help topic.
void ap_plini(WorkingTables &working, PlantId plant, const ClaimHeader &header, LineCatalog catalog, Ui &ui,
              const std::function<void(PlinScreen &)> &show);

} // namespace core::worksheet
