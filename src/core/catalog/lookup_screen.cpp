/*
 * Drives the plant lookup: it keeps a filtered name list, the current index in it and the details
 * of the plant there, and turns each user action into a change of these. vx_looki() creates the
 * screen, shows it modally and reads result() once it has closed. The constructor only positions
 * on a plant; the first focus of the search entry normally builds the list. List changes go
 * through rebuild() and moves through moveTo(), and both use look_desc() to bring serial, search
 * text, details and name displays in line with the current entry.
 */
#include "core/catalog/lookup_screen.h"

#include "core/catalog/price_schedule.h"
#include "tables/table.h"
#include "tables/text.h"

#include <algorithm>

namespace core::catalog {

namespace text = tables::text;
using shell::RegionTable;

namespace {

constexpr const char *kNoRecords = "No records found.";
constexpr const char *kPickPlant = "Pick plant from list.";
constexpr const char *kIdleStatus = "Click on File,Options or Help";

// Compares the whole code exactly, blanks included, so callers pass it trimmed.
bool oneOf(std::string_view code, std::initializer_list<std::string_view> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

// Engine failures end the action, not the screen: what the user sees stays as it was.
template <class Action> void VxLook::guarded(Action action) {
  // Only tables::TableError and types derived from it stop here; other exceptions pass on to the
  // caller.
  try {
    action();
  } catch (const tables::TableError &e) {
    ui_.alert(e.what());
  }
}

// Add mode depends on whether `start` holds a value, not on which one: a start of 0 is still add
// mode, just without a plant to open on.
VxLook::VxLook(shell::ProgramValues &g, Catalog &catalog, Ui &ui, std::optional<std::int64_t> start)
    : g_(g), catalog_(catalog), ui_(ui), addmode_(start.has_value()),
      pcsearch_(g.g_botanic ? SearchKind::botanical : SearchKind::common),
      names_{BotanicalNameModel(catalog.botnical()), BotanicalNameModel(catalog.botnical()),
             BotanicalNameModel(catalog.botnical())} {
  static constexpr const char *kinds[] = {"B", "C", "I"};
  for (std::size_t i = 0; i < names_.size(); ++i) names_[i].setType(kinds[i]);
  const std::int64_t from = start.value_or(0);
  guarded([&] { look_position(from); });
  // Set outside the guarded call, so the start plant is remembered even when positioning fails or
  // the region lacks it; a rebuild by samePlant then looks for it.
  serial_ = from;
}

std::string VxLook::title() const { return "Plant Names for " + g_.g_state; }

// In add mode the screen opens on the start plant: its first botanical name, or its first common
// name, becomes the search text. Otherwise, or when the plant is not in the region, on the first name.
void VxLook::look_position(std::int64_t start) {
  const RegionTable &table = pcsearch_ == SearchKind::botanical ? g_.region.rso_bot : g_.region.rso_com;
  // order.front() below needs at least one row. On this return positioned_ stays 0 and the search
  // text stays empty.
  if (!table.hasOrder("name") || table.empty()) return;
  const std::vector<std::uint32_t> &order = table.order("name");
  positioned_ = table.row(order.front()).serial;
  if (!addmode_ || start == 0) return;
  for (std::uint32_t row : order) {
    const shell::RegionName &r = table.row(row);
    // The botanical search accepts only a row of type B, so a plant that has only other kinds in
    // the region leaves the screen on the first name. The common table has no such test.
    if (r.serial == start && (pcsearch_ == SearchKind::common || r.type == 'B')) {
      txtsearch_ = std::string(r.name);
      positioned_ = start;
      return;
    }
  }
}

// Turns the panel's choices into a filter. An index outside its list gives no filter:
// cropTypeIndex_ starts at -1, so picking the plant type filter without a crop type lists all
// included names. keywordIndex_ starts at 0, so the keyword filter begins with the first keyword.
LookupFilter VxLook::panelFilter() const {
  switch (filterType_) {
  case FilterType::none: break;
  case FilterType::keyword:
    if (keywordIndex_ >= 0 && std::size_t(keywordIndex_) < g_.gakeyword.size())
      return {FilterType::keyword, g_.gakeyword[std::size_t(keywordIndex_)]};
    break;
  case FilterType::plantType:
    if (cropTypeIndex_ >= 0 && std::size_t(cropTypeIndex_) < g_.ga_croptype.size())
      return {FilterType::plantType, g_.ga_croptype[std::size_t(cropTypeIndex_)].code};
    break;
  case FilterType::containing: return {FilterType::containing, containing_};
  }
  return {};
}

// Replaces the list and then finds the new current index by `placement`. There is no test for an
// earlier build, so any caller can be the one that builds the first list.
void VxLook::rebuild(LookupFilter filter, Placement placement) {
  filter = filter.effective();
  // Plant and region row are taken before list_ is replaced, since current_ indexes the old list.
  // The row number has meaning only within one region table, so sameEntry suits rebuilds that keep
  // the search kind; setSearchKind() uses samePlant instead.
  const std::int64_t plant = serial_;
  const bool hadEntry = built_ && hasEntry();
  const std::uint32_t row = hadEntry ? list_.regionRow(current_) : 0;

  // Read anew at each build, so a changed include option takes effect with the next rebuild. The
  // order must match the fields: botanical, commercial, invalid.
  const IncludedKinds kinds{g_.g_incbot, g_.g_inccom, g_.g_incinv};
  const RegionTable &table = pcsearch_ == SearchKind::botanical ? g_.region.rso_bot : g_.region.rso_com;
  list_ = LookupNameList::build(table, pcsearch_, kinds, filter, catalog_.keyword(), catalog_.vx_pricf());
  built_ = true;
  switch (filter.type) {
  case FilterType::none: current_filter_.clear(); break;
  case FilterType::keyword: current_filter_ = "keyword = " + filter.value; break;
  case FilterType::plantType: current_filter_ = "plant type = " + filter.value; break;
  case FilterType::containing: current_filter_ = "containing " + std::string(text::trim(filter.value)); break;
  }
  if (filter.type == FilterType::containing && list_.empty()) ui_.alert(kNoRecords);
  // A keyword offered by the list that the filter can never match: say why the list is empty.
  if (filter.type == FilterType::keyword && !list_.keywordClass().empty())
    ui_.alert(std::string(kNoRecords) + ";\"" + std::string(text::trim(filter.value)) + "\" is a keyword of class " +
              list_.keywordClass() + ", and the keyword filter uses only keywords without a class.");

  std::size_t at = LookupNameList::npos;
  switch (placement) {
  case Placement::bySearchText: at = list_.seekPrefix(txtsearch_); break;
  case Placement::samePlant: at = list_.findSerial(plant); break;
  case Placement::sameEntry:
    if (hadEntry) at = list_.findRegionRow(row);
    // The entry shown is still there: the details stay as they are.
    if (at != LookupNameList::npos) {
      // Only the index may have shifted: if five earlier names drop out, the entry at 12 is now at
      // 7. Returning here also skips look_desc(), which would overwrite text being typed in the
      // search entry.
      current_ = at;
      return;
    }
    // The entry itself is gone from the list, so another name of the same plant is tried.
    at = list_.findSerial(plant);
    break;
  }
  // Nothing found means the first entry. In an empty list index 0 equals size(), so hasEntry() is
  // false and look_desc() shows blanks.
  current_ = at == LookupNameList::npos ? 0 : at;
  look_desc();
}

void VxLook::readDetails(std::int64_t serial) {
  // Cleared first, so a plant without a record in one of the tables shows blanks there and not the
  // previous plant's values.
  details_ = LookupDetails{};
  if (serial == 0) return;
  const catalog::Catalog &cat = catalog_;
  const std::string key = text::key8(serial);

  struct Common {
    tables::Decimal number;
    std::string text, name;
  };
  std::vector<Common> commons;
  {
    tables::Cursor c(cat.common(), "serial");
    const int fn = cat.common().fieldIndex("name"), fp = cat.common().fieldIndex("pref");
    // The type of the `pref` field decides how preferences compare. As numbers 2 comes before 10;
    // as text "10" would come before "2".
    const bool numericPref = std::string_view("NFIYB").find(cat.common().fields()[std::size_t(fp)].type) != std::string_view::npos;
    // A plant can have several common names. They lie together in the serial order, so the first
    // different key ends the loop.
    for (bool ok = c.seek(key); ok && c.key() == key; ok = c.next()) {
      const tables::RecordView r = c.view();
      commons.push_back({numericPref ? r.num(fp) : tables::Decimal(), numericPref ? std::string() : r.str(fp),
                         std::string(text::trimRight(r.raw(fn)))});
    }
    // The stable sort keeps names of equal preference in the order in which they were read.
    std::stable_sort(commons.begin(), commons.end(), [&](const Common &a, const Common &b) {
      return numericPref ? a.number < b.number : a.text < b.text;
    });
  }
  for (auto &c : commons) details_.commonNames.push_back(std::move(c.name));

  {
    tables::Cursor c(cat.keyword(), "serial");
    if (c.seek(key)) details_.keyword = std::string(text::trimRight(c.view().raw("name")));
  }
  {
    tables::Cursor c(cat.rsozone(), "store_code");
    // The key is the office code filled to 2 characters, then the serial in 8. Without a record
    // for this office the five fields stay empty.
    if (c.seek(text::pad(g_.g_rso, 2) + key)) {
      const tables::RecordView r = c.view();
      details_.ccode = r.str("ccode");
      details_.store_code = r.str("store_code");
      details_.cont_req = r.str("cont_req");
      details_.cont_nreq = r.str("cont_nreq");
      details_.grnd_req = r.str("grnd_req");
    }
  }
  {
    tables::Cursor c(cat.vx_pricf(), "serial");
    if (c.seek(key)) {
      // This code comes from `vx_pricf` and sets only the measurement marks; details_.ccode comes
      // from `rsozone` and is the one look_price() uses.
      const std::string code(text::trim(c.view().raw("ccode")));
      details_.caliper = oneOf(code, {"BE", "CE", "DT", "FN"});
      // Holds all four caliper codes too, so caliper is never set without highWide: BE sets both,
      // BS only highWide.
      details_.highWide = oneOf(code, {"BE", "BS", "CE", "CS", "DT", "DS", "FN", "FO", "GC", "PC", "RO", "SF"});
    }
  }
}

// After every move: the details of the current entry, or the blank ones of no entry.
void VxLook::look_desc() {
  const bool entry = hasEntry();
  // Serial 0 stands for no entry: it makes readDetails() leave the details blank and disables the
  // price button.
  serial_ = entry ? list_.entry(current_).serial : 0;
  txtsearch_ = entry ? std::string(list_.entry(current_).name) : std::string();
  readDetails(serial_);
  for (auto &n : names_) {
    n.setSerial(serial_);
    n.refresh();
  }
}

void VxLook::moveTo(std::size_t index) {
  // Any index past the end becomes size(), the state of no entry, so a search result of size() can
  // be passed in directly.
  current_ = std::min(index, list_.size());
  look_desc();
}

bool VxLook::enabled(Control c) const {
  // Only a list opened with the List button locks List, Exit and Cancel; one opened from the
  // search entry leaves them usable.
  const bool listLocked = browseOpen_ && browseFromList_;
  // Also true when the list has names but stands on no entry: with 3 names and current_ at 3,
  // Previous goes to index 2, the last name, while Next stays disabled.
  const bool before = built_ && !list_.empty() && current_ > 0;
  const bool after = built_ && current_ + 1 < list_.size();
  switch (c) {
  case Control::txtTxtsearch37:
  case Control::optBotanical:
  case Control::optCommon: return !pricesOpen_;
  case Control::cmgSeelist38: return !pricesOpen_ && !listLocked;
  case Control::cmgSeeprice39: return serial_ != 0 && !pricesOpen_;
  case Control::cmgLb_exit40: return !listLocked;
  case Control::cmdCancel: return addmode_ && !listLocked;
  case Control::cmdFirst:
  case Control::cmdPrev: return before;
  case Control::cmdNext:
  case Control::cmdLast: return after;
  case Control::Cmb_Keyword:
  case Control::Cmb_CropType:
  case Control::Txt_Containing: return visible(c);
  default: return true;
  }
}

bool VxLook::visible(Control c) const {
  switch (c) {
  case Control::Cmb_Keyword: return filterType_ == FilterType::keyword;
  case Control::Cmb_CropType: return filterType_ == FilterType::plantType;
  case Control::Txt_Containing: return filterType_ == FilterType::containing;
  case Control::cmdCancel: return addmode_;
  default: return true;
  }
}

std::string VxLook::hint(Control c) const {
  switch (c) {
  case Control::txtTxtsearch37: return "Enter the name or portion of the name you wish to find.";
  case Control::optBotanical: return "Search botanical names";
  case Control::optCommon: return "Search by common names";
  case Control::cmgSeelist38: return "Display list of plants.";
  case Control::cmgSeeprice39: return "View pricing for " + (hasEntry() ? std::string(list_.entry(current_).name) : std::string());
  case Control::cmgLb_exit40: return "Exit this screen";
  case Control::SKtxt: return {};
  case Control::cmdFirst: return "Move to first plant name.";
  case Control::cmdPrev: return "Move to previous plant name.";
  case Control::cmdNext: return "Move to next plant name.";
  case Control::cmdLast: return "Move to last plant name.";
  case Control::optNoFilter: return "Use all names in searches.";
  case Control::optKeyword:
  case Control::Cmb_Keyword: return "Limit search list to names with matching keyword.";
  case Control::optPlantType: return "Limit search list to names with matching plant type.";
  case Control::Cmb_CropType: return "Limit search list to names with matching crop type.";
  case Control::optContaining: return "Limit search list to names containing selected text.";
  case Control::Txt_Containing: return "Enter text to search for";
  case Control::cmdCancel: return "Exit this screen";
  }
  return {};
}

std::string VxLook::storageKeyTopic() const {
  const std::string_view code = text::trim(details_.store_code);
  return code.empty() ? std::string("Storage Keys") : "Storage Key " + std::string(code);
}

std::vector<std::string> VxLook::cropTypeChoices() const {
  std::vector<std::string> labels;
  // One label per row in the same order, so a position among the choices is also the index
  // chooseCropType() takes.
  for (const auto &row : g_.ga_croptype) labels.emplace_back(text::trimRight(row.label));
  return labels;
}

std::size_t VxLook::searchWidth() const {
  const RegionTable &table = pcsearch_ == SearchKind::botanical ? g_.region.rso_bot : g_.region.rso_com;
  return table.nameWidth();
}

std::int64_t VxLook::result() const {
  if (add_canceled_ || lb_exit_ != 1) return 0;
  // Left through the exit button before any list was built: the plant from look_position() counts,
  // which is the start plant if found, else the first name's.
  if (!built_) return positioned_;
  return hasEntry() ? list_.entry(current_).serial : 0;
}

void VxLook::enter(Control c) {
  focus_ = c;
  if (const std::string h = hint(c); !h.empty()) ui_.status(h);
  if (c != Control::txtTxtsearch37 || menuInstalled_) return;
  // Set before the callback and the build, so a focus event raised by either can't run them a
  // second time.
  menuInstalled_ = true;
  if (onFirstFocus) onFirstFocus();
  guarded([&] { rebuild(panelFilter(), Placement::bySearchText); });
}

void VxLook::setSearchText(std::string t) { txtsearch_ = std::move(t); }

bool VxLook::leaveSearch() {
  if (text::trim(txtsearch_).empty() || !built_) return false;
  txtsearch_ = std::string(text::trim(txtsearch_));
  const std::size_t at = list_.seekAtLeast(txtsearch_);
  // The search leads to the entry already shown, as after leaving the field unchanged, so nothing
  // moves and no list opens.
  if (at == current_) return false;
  // When every name is smaller, `at` is size(): the screen then stands on no entry and look_desc()
  // empties the search text.
  guarded([&] { moveTo(at); });
  openBrowse(false);
  return true;
}

void VxLook::setSearchKind(SearchKind kind) {
  if (kind == pcsearch_) return;
  pcsearch_ = kind;
  guarded([&] { rebuild(panelFilter(), Placement::samePlant); });
}

// These setters only record the choice. The list follows when a rebuild reads panelFilter(),
// usually from leaveFilter().
void VxLook::setFilterType(FilterType type) { filterType_ = type; }
void VxLook::chooseKeyword(int index) { keywordIndex_ = index; }
void VxLook::chooseCropType(int index) { cropTypeIndex_ = index; }
void VxLook::setContaining(std::string t) { containing_ = std::move(t); }

void VxLook::leaveFilter() {
  guarded([&] { rebuild(panelFilter(), Placement::bySearchText); });
}

void VxLook::look_filter() {
  if (!built_) return; // the first focus builds the list with the options as they then stand
  // The empty filter lists all names the include options allow and clears current_filter_. The
  // panel keeps its choices, which apply again at the next rebuild that reads them.
  guarded([&] { rebuild({}, Placement::sameEntry); });
}

void VxLook::look_price(std::int64_t serial) {
  prices_.clear();
  const PriceSchedule schedule(catalog_.vx_cropp(), catalog_.vx_pricf());
  for (const PriceRow &row : schedule.priceList(serial, details_.ccode)) {
    // The min() below keeps the unsigned subtraction from wrapping: a cap of 5 characters such as
    // 12.50 gets 3 blanks, one of 10 gets none.
    const std::string cap = row.priceCap.toString(2);
    // Right-aligned in the column's 8 characters; a wider cap is shown whole rather than cut.
    prices_.push_back({" " + row.size, text::pad(row.practice, 16), std::string(8 - std::min<std::size_t>(cap.size(), 8), ' ') + cap});
  }
  // Set last, so the window does not count as open when reading the prices throws.
  pricesOpen_ = true;
}

void VxLook::openBrowse(bool fromList) {
  browseOpen_ = true;
  browseFromList_ = fromList;
  ui_.status(kPickPlant);
}

void VxLook::press(Control c) {
  // The index arithmetic below relies on this test: Previous is enabled only with current_ above
  // 0, and Last only with a later entry, so neither subtraction can wrap.
  if (closed_ || !enabled(c)) return;
  focus_ = c;
  guarded([&] {
    switch (c) {
    case Control::cmgSeelist38: openBrowse(true); break;
    case Control::cmgSeeprice39: look_price(serial_); break;
    case Control::cmgLb_exit40:
      // Tells result() that the screen was left by Exit or Select; without it the lookup returns
      // 0.
      lb_exit_ = 1;
      closed_ = true;
      break;
    case Control::cmdCancel:
      add_canceled_ = true;
      closed_ = true;
      break;
    case Control::SKtxt: ui_.showHelp(storageKeyTopic()); break;
    case Control::cmdFirst: moveTo(0); break;
    case Control::cmdPrev: moveTo(current_ - 1); break;
    case Control::cmdNext: moveTo(current_ + 1); break;
    case Control::cmdLast: moveTo(list_.size() - 1); break;
    default: break;
    }
  });
}

void VxLook::cancel() {
  // Sets the flags directly and not through press(), so it also works while the list opened with
  // the List button is up.
  if (!addmode_ || closed_) return;
  add_canceled_ = true;
  closed_ = true;
}

void VxLook::escape() {
  if (addmode_) cancel();
  else press(Control::cmgLb_exit40);
}

void VxLook::highlight(std::size_t index) {
  if (index >= list_.size() || index == current_) return;
  guarded([&] { moveTo(index); });
}

std::size_t VxLook::browseSearch(std::string_view typed) const {
  if (list_.empty()) return LookupNameList::npos;
  // Only answers an index and moves nothing. Text after the last name gives the last entry: with 3
  // names, seekAtLeast() returns 3 and the result is 2.
  return std::min(list_.seekAtLeast(text::upper(typed)), list_.size() - 1);
}

int VxLook::closeBrowse() {
  if (!browseOpen_) return 0;
  browseOpen_ = false;
  ui_.status("");
  return browseFromList_ ? 2 : 1;
}

std::size_t VxLook::priceSearch(std::string_view typed) const {
  // Only leading blanks are dropped. A typed blank at the end counts, so "1 " finds "1 GAL" but
  // not "10 GAL".
  const std::string wanted = text::upper(text::trimLeft(typed));
  for (std::size_t i = 0; i < prices_.size(); ++i)
    if (text::prefixEquals(text::upper(text::trim(prices_[i].size)), wanted)) return i;
  return LookupNameList::npos;
}

int VxLook::closePrices() {
  if (!pricesOpen_) return 0;
  pricesOpen_ = false;
  return 1;
}

void VxLook::menuExit() {
  // An open list window takes the Escape; the screen stays.
  if (browseOpen_) {
    closeBrowse();
    return;
  }
  if (pricesOpen_) {
    closePrices();
    return;
  }
  // Off the search entry first, as if the user had gone to the exit button, but without the search
  // that leaving the entry runs: the user asked to leave, not to look a name up.
  focus_ = Control::cmgLb_exit40;
  // Both windows are closed by now, so the exit button can't be locked and the press takes effect.
  press(Control::cmgLb_exit40);
}

std::int64_t vx_looki(shell::ProgramValues &g, Catalog &catalog, Ui &ui, shell::ScreenStack &screens,
                      std::optional<std::int64_t> start, const LookupHost &host) {
  std::int64_t result = 0;
  {
    HelpTopicScope topic(ui, VxLook::kHelpTopic);
    ui.status(" ");
    VxLook screen(g, catalog, ui, start);
    screen.onFirstFocus = host.onFirstFocus;
    // `changed` is tested at each call, not when the lambda is made, because the view can set it
    // only once showModal() has the screen.
    auto tell = [&screen] {
      if (screen.changed) screen.changed();
    };
    {
      // The callbacks hold a reference to `screen`, so the registration lives in an inner block
      // and ends before the screen is destroyed.
      shell::ScreenStack::Scope registered(screens, {std::string(shell::VX_LOOK),
                                                     [&screen, tell] {
                                                       screen.menuExit();
                                                       tell();
                                                     },
                                                     [&screen, tell] {
                                                       screen.look_filter();
                                                       tell();
                                                     }});
      host.showModal(screen);
    }
    // Read after the modal run but while the screen still exists.
    result = screen.result();
  }
  ui.status(host.callerStatus);
  // By now the lookup's own registration has ended, so an empty stack means no other screen is
  // open, and the idle text replaces the caller's message.
  if (screens.empty()) ui.status(kIdleStatus);
  return result;
}

} // namespace core::catalog
