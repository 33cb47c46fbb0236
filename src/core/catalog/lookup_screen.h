#pragma once

#include "core/catalog/botanical_name_model.h"
#include "core/catalog/lookup_name_list.h"
#include "core/catalog/catalog.h"
#include "core/shell/program_values.h"
#include "core/shell/screens.h"
#include "core/shell/ui.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// `VX_LOOK`, the plant lookup (its model `VxLook`, run by `vx_looki`): finds a plant of the current region by any of its names and shows
// what the catalog says of it. A reference screen from the menu (lookup mode), a picker for the
// worksheet (add mode).
namespace core::catalog {

// What the screen shows of the plant of the current entry.
struct LookupDetails {
  std::vector<std::string> commonNames; // by preference
  std::string keyword;                  // the plant's first keyword
  std::string ccode;                    // crop type code of its `rsozone` record in the office
  bool container = true, caliper = false, highWide = false; // the measurement marks
  std::string cont_req, cont_nreq, grnd_req, store_code;
};

// One row of the "Pricing" window, as its three columns show it.
struct PriceLine {
  std::string size;     // one blank, then the size
  std::string practice; // 16 characters
  std::string price;    // the price cap, right-aligned in 8
};

class VxLook {
public:
  enum class Control {
    txtTxtsearch37,
    optBotanical, optCommon, // `Optiongroup1`
    cmgSeelist38, cmgSeeprice39, cmgLb_exit40, SKtxt,
    cmdFirst, cmdPrev, cmdNext, cmdLast, // `cmg_navbuttons`
    optNoFilter, optKeyword, optPlantType, optContaining, // `Optg_FilterType`
    Cmb_Keyword, Cmb_CropType, Txt_Containing,
    cmdCancel, // add mode only: the lookup returns 0
  };

  static constexpr const char *kHelpTopic = "PLANT LOOKUP";
  static constexpr const char *kPricingTitle = "Pricing";
  static constexpr std::array<const char *, 3> kPriceHeadings = {"Size     ", "Practice ", "   Price"};

  // `start`: nothing in lookup mode; the worksheet's current plant (0 for none) in add mode.
  VxLook(shell::ProgramValues &g, Catalog &catalog, Ui &ui, std::optional<std::int64_t> start = std::nullopt);

  // --- What the screen shows -----------------------------------------------------------------
  std::string title() const;
  bool addmode() const { return addmode_; }
  std::string exitCaption() const { return addmode_ ? "Select" : "Exit"; }
  char exitHotKey() const { return addmode_ ? 'e' : 'x'; }
  bool enabled(Control c) const;
  // Only the value control of the chosen filter kind is shown.
  bool visible(Control c) const;
  // The status bar text of a control with the focus; empty for those that show none.
  std::string hint(Control c) const;

  const std::string &txtsearch() const { return txtsearch_; }
  SearchKind pcsearch() const { return pcsearch_; }
  std::int64_t serial() const { return serial_; }
  const LookupDetails &details() const { return details_; }
  // The three name displays: 0 kind B, 1 kind C, 2 kind I.
  const BotanicalNameModel &botanicalName(int which) const { return names_.at(std::size_t(which)); }
  // The help topic of "SK Text".
  std::string storageKeyTopic() const;
  // What the view needs to build its controls: the choices of the two filter lists, the width of
  // the search entry (that of the searched names) and the name table the name displays read.
  const std::vector<std::string> &keywordChoices() const { return g_.gakeyword; }
  std::vector<std::string> cropTypeChoices() const;
  std::size_t searchWidth() const;
  tables::Table &botnical() const { return catalog_.botnical(); }

  FilterType filterType() const { return filterType_; }
  int keywordIndex() const { return keywordIndex_; }   // into `gakeyword`
  int cropTypeIndex() const { return cropTypeIndex_; } // into `ga_croptype`; -1 for no choice
  const std::string &containing() const { return containing_; }
  // The filter in force; empty when none applies.
  const std::string &current_filter() const { return current_filter_; }

  // The name list; current() is size() when the list stands on no entry.
  bool listBuilt() const { return built_; }
  const LookupNameList &names() const { return list_; }
  std::size_t current() const { return current_; }
  bool hasEntry() const { return current_ < list_.size(); }

  bool browseOpen() const { return browseOpen_; }
  // The control the browse list was opened from: the List button or the search entry.
  Control browseOrigin() const { return browseFromList_ ? Control::cmgSeelist38 : Control::txtTxtsearch37; }
  bool pricesOpen() const { return pricesOpen_; }
  const std::vector<PriceLine> &prices() const { return prices_; }

  bool closed() const { return closed_; }
  // The serial the lookup returns: that of the current entry when the screen was left through its
  // exit button (0 on no entry), 0 after a cancelled add.
  std::int64_t result() const;

  // --- What the user does ---------------------------------------------------------------------
  // A control took the focus: its hint goes to the status bar. The first focus of the search entry
  // installs the menu (onFirstFocus) and builds the name list.
  void enter(Control c);
  void setSearchText(std::string text);
  // The search entry lost the focus: search by typing. True when the name browse list opened.
  bool leaveSearch();
  void setSearchKind(SearchKind kind);

  void setFilterType(FilterType type);
  void chooseKeyword(int index);
  void chooseCropType(int index);
  void setContaining(std::string text);
  // The focus left the filter panel `ctrl_Filter`: the name list is built by its rule.
  void leaveFilter();

  // Buttons: List, Prices, Exit/Select, SK Text and the four navigation buttons. A disabled one
  // does nothing.
  void press(Control c);
  // The plant finder's Cancel (add mode only): the lookup returns 0.
  void cancel();
  // The Escape key: Cancel in add mode, else the exit button. (File, Exit is menuExit.)
  void escape();

  // The name browse list: the highlight moved, typing searched, the list closed. closeBrowse()
  // answers how many controls the focus moves on from browseOrigin().
  void highlight(std::size_t index);
  std::size_t browseSearch(std::string_view typed) const;
  int closeBrowse();
  // The "Pricing" window: typing searches the sizes; closing moves the focus one control on.
  std::size_t priceSearch(std::string_view typed) const;
  int closePrices();

  // The menu's include options changed (`look_filter`).
  void look_filter();
  // File, Exit with the screen on top: what Escape does.
  void menuExit();

  // Run once, at the first focus of the search entry: the menu installs itself on the screen.
  std::function<void()> onFirstFocus;
  // Told when the menu changed the screen behind the view's back, so that the view redraws.
  std::function<void()> changed;

private:
  enum class Placement { bySearchText, samePlant, sameEntry };
  void rebuild(LookupFilter filter, Placement placement);
  LookupFilter panelFilter() const;
  void look_position(std::int64_t start);
  void look_desc();
  void look_price(std::int64_t serial);
  void moveTo(std::size_t index);
  void openBrowse(bool fromList);
  void readDetails(std::int64_t serial);
  template <class Action> void guarded(Action action);

  shell::ProgramValues &g_;
  Catalog &catalog_;
  Ui &ui_;
  bool addmode_;
  SearchKind pcsearch_;
  std::string txtsearch_;
  bool add_canceled_ = false;
  int lb_exit_ = 0;
  std::int64_t serial_ = 0;
  std::int64_t positioned_ = 0; // the plant look_position found, while no list is built
  std::string current_filter_;

  LookupNameList list_;
  bool built_ = false;
  std::size_t current_ = 0;

  FilterType filterType_ = FilterType::none;
  int keywordIndex_ = 0;
  int cropTypeIndex_ = -1;
  std::string containing_ = " ";

  LookupDetails details_;
  std::array<BotanicalNameModel, 3> names_;

  bool menuInstalled_ = false;
  Control focus_ = Control::txtTxtsearch37;
  bool browseOpen_ = false, browseFromList_ = false;
  bool pricesOpen_ = false;
  std::vector<PriceLine> prices_;
  bool closed_ = false;
};

// How the program shows the screen: `showModal` returns when it has closed.
struct LookupHost {
  std::function<void(VxLook &)> showModal;
  std::function<void()> onFirstFocus;
  std::string callerStatus; // the status bar message to give back
};

// `vx_looki`: runs the lookup as the screen `VX_LOOK` on `screens` and returns a serial (see
// VxLook::result). The help topic is "PLANT LOOKUP" while it is open.
std::int64_t vx_looki(shell::ProgramValues &g, Catalog &catalog, Ui &ui, shell::ScreenStack &screens,
                      std::optional<std::int64_t> start, const LookupHost &host);

} // namespace core::catalog
