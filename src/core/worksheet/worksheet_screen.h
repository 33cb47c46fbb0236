#pragma once

#include "core/store/client_data.h"
#include "core/shell/ui.h"
#include "core/worksheet/plant_filter.h"
#include "core/worksheet/plant_store.h"
#include "core/worksheet/working_tables.h"
#include "tables/table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// `AP_BUIL`, the worksheet ("Plant Name Screen", its model `BuilScreen`): the claim's header, its plant list, the buttons
// that add, open, delete and filter plants, save and exit, and the claim's running totals.
namespace core::worksheet {

// The claim's header as the worksheet, the line screen, the reports and the export read it.
struct ClaimHeader {
  std::int64_t client_id = 0, list_no = 0;
  std::string clientname, policy;
  std::int64_t claim_no = 0;
  tables::Date date_loss;
  std::string loss_code, cause;
  int coninstype = 1, fginstype = 1;
  std::string contndsmt, fieldndsmt, fieldrehab;
  bool loc_ndsmt = false;
  std::string zone, loc_state, loc_county, cropyear;
  tables::Date date_work;
  bool inspection = false;
  std::string descript;
};

// `buil_header`: the header of a claim from `client` (tag `client_id`) and `ap_listc` (tag `key`);
// the cause is the text of its code in `causes`.
ClaimHeader buil_header(store::ClientTables &stored, const tables::Table &causes, std::int64_t client_id,
                        std::int64_t list_no);

// The screens the worksheet opens; the program gives every one (a test leaves out those it does not
// open).
struct WorksheetServices {
  // The plant lookup in add mode, opened on `start` (0 for none); the serial chosen, 0 for none.
  std::function<std::int64_t(std::int64_t start)> lookup;
  // `AP_BUILF` over the settings.
  std::function<void(FilterSettings &)> filterDialog;
  // `ap_plini`: the line screen of the current plant, over the working tables.
  std::function<void(PlantId)> lineScreen;
  // `ap_custi` with the claim's zone: the serial of the written agreement plant it added, or 0.
  std::function<std::int64_t(const std::string &zone)> writtenAgreement;
  // The first focus of the screen: the main menu installs itself over it.
  std::function<void()> onFirstFocus;
};

class BuilScreen {
public:
  enum class Control {
    txtPolicy, txtClientname, txtClaim_no, txtDate_loss, txtCause, txtCurplant, txtConinstype, txtFginstype,
    lblAllPlants, lblFilter, lblLegend, lstBuil_list,
    cmgNewline, cmgEditline, cmgDelete, cmgWaplant, cmgSavenow, cmdSetFilter, cmgChoice,
  };
  static constexpr const char *kCaption = "Plant Name Screen";
  static constexpr const char *kHelpTopic = "Plant Name Screen";
  static constexpr const char *kLegend = "C = Container, F = Field Grown, L = Liner";
  static constexpr const char *kAllPlants = "All Plants on this Claim";
  static constexpr const char *kWrittenAgreementMark = "(***Written Agreement Name***)";
  static constexpr std::size_t kRowNameWidth = 100;

  BuilScreen(ClaimHeader header, WorkingTables &working, store::ClientTables &stored, std::string g_data2,
             PlantCatalog catalog, WorksheetServices services, Ui &ui);

  // --- what the view shows -------------------------------------------------------------------
  const ClaimHeader &header() const { return header_; }
  WorkingTables &working() { return w_; }
  std::string text(Control c) const;     // header boxes and labels
  std::string caption(Control c) const;  // buttons
  char hotKey(Control c) const;
  std::string hint(Control c) const;
  bool enabled(Control c) const;
  bool visible(Control c) const;
  bool filterActive() const { return filterActive_; } // the filter button is red meanwhile
  const FilterSettings &filter() const { return filter_; }

  // The plant list: `buil_list` of each plant shown, and the row of the current plant (-1: none).
  std::vector<std::string> rows() const;
  const std::vector<PlantId> &shown() const { return shown_; }
  int currentRow() const;
  std::string buil_list(PlantId id) const;
  const Totals &totals() const { return totals_; }

  // --- what the user does --------------------------------------------------------------------
  void activated();
  void enter(Control c);
  // A click on a row makes its plant current; a double click (or Enter) opens it too.
  void click(int row);
  void open(int row);
  void press(Control c);
  // Escape, and File, Exit of the menu: the Exit button.
  void escape() { press(Control::cmgChoice); }
  bool closed() const { return closed_; }

  // Told when the working tables changed behind the view's back (a line screen closed).
  std::function<void()> changed;

private:
  void buil_add();
  void deletePlant();
  void writtenAgreementPlant();
  void editPlant();
  bool save();
  void exitScreen();
  void setFilter();
  void clearFilter();
  void clearFilterFirst();
  void buil_show();
  void makeCurrent(std::optional<PlantId> id);
  void relist();
  template <class Action> void guarded(Action action);

  ClaimHeader header_;
  WorkingTables &w_;
  store::ClientTables &stored_;
  std::string folder_;
  PlantCatalog catalog_;
  WorksheetServices services_;
  Ui &ui_;

  FilterSettings filter_;
  bool filterActive_ = false;
  std::vector<PlantId> shown_;
  Totals totals_;
  bool menuInstalled_ = false;
  bool closed_ = false;
};

} // namespace core::worksheet
