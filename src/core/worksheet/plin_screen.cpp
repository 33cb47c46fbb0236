/*
 * Runs the entry of one plant's lines: listing, adding, editing and deleting them. The values
 * being entered live in v_, which valuation_ prices and totals in place, while the working tables
 * change only on a save or a delete. press() starts an entry, enter() and leave() guard and take
 * over the single boxes, and save() verifies before it writes. After a save, cancel or delete,
 * plin_scat() reloads v_ from the current line, so that call must follow any change of current_ or
 * of the mode back to browsing.
 */
#include "core/worksheet/plin_screen.h"

#include "core/catalog/zones.h"
#include "core/shell/lookups.h"
#include "tables/table.h"
#include "tables/text.h"

#include <algorithm>
#include <charconv>

namespace core::worksheet {

namespace text = tables::text;
using C = PlinScreen::Control;

namespace {

std::string money(const Decimal &d) { return d.toString(2); }

// Right-aligned in `width`; too wide a value becomes asterisks, as a number field shows it.
std::string rightText(const std::string &s, std::size_t width) {
  if (s.size() > width) return std::string(width, '*');
  return std::string(width - s.size(), ' ') + s;
}

std::string trimmed(std::string_view s) { return std::string(text::trim(s)); }

// Blank text counts as 0. Text such as "12x", "-3" or a number too large for 64 bits gives
// nothing, and the caller then keeps the old value.
std::optional<std::int64_t> wholeNumber(std::string_view typed) {
  std::string_view t = text::trim(typed);
  if (t.empty()) return 0;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec != std::errc() || end != t.data() + t.size() || n < 0) return std::nullopt;
  return n;
}

std::optional<Decimal> amount(std::string_view typed) {
  auto d = Decimal::parse(typed);
  if (!d || *d < Decimal()) return std::nullopt;
  return d->round(2).rescale(2);
}

// Any other size type, a blank one included, counts as container.
int choiceOf(std::string_view sizetype) {
  if (sizetype == "D") return 2;
  if (sizetype == "S") return 3;
  return 1;
}

} // namespace

CropPractices practicesOf(const tables::Table &ap_stype, std::string_view ccode) {
  CropPractices p;
  const std::string_view wanted = text::trim(ccode);
  // The first matching record wins and returning false ends the scan; without a match the default
  // practices are returned.
  ap_stype.scan([&](const tables::RecordView &r) {
    if (r.trimmed("ccode") != wanted) return true;
    p = {r.logical("container"), r.logical("caliper"), r.logical("highwide")};
    return false;
  });
  return p;
}

LineCatalog lineCatalogOf(const catalog::PriceSchedule &schedule, const CropPractices &practices,
                          std::int64_t serial, bool writtenAgreement) {
  LineCatalog c;
  c.practices = practices;
  // A written agreement plant keeps the default factors.
  if (!writtenAgreement) c.factors = schedule.factors(serial);
  // The functions hold the schedule by reference, so it must outlive the catalog returned here and
  // the screen that takes it over.
  c.sizes = [&schedule](std::string_view ccode, std::string_view sizetype) {
    return schedule.sizesOf(ccode, sizetype);
  };
  c.find = sizeFinderOf(schedule);
  c.firstStored = [&schedule](std::string_view ccode, std::string_view sizetype) {
    return schedule.firstStored(ccode, sizetype);
  };
  return c;
}

// valuation_ is tied to v_, linePlant_ and lineClaim_ before the body fills them, so nothing may
// be calculated until the assignments below are done. It also takes catalog_.find, so catalog_
// should stay declared ahead of it.
PlinScreen::PlinScreen(WorkingTables &working, PlantId plant, const ClaimHeader &header, LineCatalog catalog, Ui &ui)
    : w_(working), plant_(plant), header_(header), catalog_(std::move(catalog)), ui_(ui),
      valuation_(v_, linePlant_, lineClaim_, catalog_.find), numbers_(working) {
  const Plant &p = w_.plant(plant_);
  linePlant_.w_a = p.writtenAgreement() ? "Y" : "N";
  linePlant_.ccode = p.ccode;
  linePlant_.store_code = p.store_code;
  linePlant_.cont_req = p.cont_req;
  linePlant_.cont_nreq = p.cont_nreq;
  linePlant_.grnd_req = p.grnd_req;
  linePlant_.factors = catalog_.factors;
  lineClaim_.coninstype = header_.coninstype;
  lineClaim_.fginstype = header_.fginstype;
  lineClaim_.contndsmt = header_.contndsmt;
  lineClaim_.fieldndsmt = header_.fieldndsmt;
  lineClaim_.zone = trimmed(header_.zone);
  lineClaim_.loc_county = header_.loc_county;

  const CropPractices &cp = catalog_.practices;
  // The starting practice for a plant without lines: container goes before caliper, caliper before
  // high/wide, and 0 means that the crop type has none.
  practice_ = cp.container ? 1 : cp.caliper ? 2 : cp.highwide ? 3 : 0;
  relist();
  if (!lines_.empty()) current_ = lines_.front();
  plin_scat();
}

// --- the line list -------------------------------------------------------------------------------

std::string PlinScreen::plin_expr(const Line &l) const {
  // Fixed columns: the widths and separating blanks add up to 99 characters. A changed width
  // shifts everything to its right.
  std::string row;
  row.reserve(112);
  row += text::pad(l.field_id, 2) + ' ';
  row += text::rightAligned(l.qty, 8) + ' ';
  row += text::rightAligned(l.rehab, 8) + ' ';
  row += text::pad(l.size, 11) + ' ';
  // A letter is centred in the six columns that a number of months would take: three blanks, the
  // letter, two blanks.
  if (char letter = monthsLetter(l.mos_recovr)) row += std::string("   ") + letter + "  ";
  else row += text::pad(l.mos_recovr, 6);
  row += ' ';
  row += l.mos_market > Decimal() ? rightText(l.mos_market.toString(2), 6) : std::string(6, ' ');
  row += text::rightAligned(l.pct_value, 4) + ' ';
  // Seven columns hold up to 9999.99; 12345.67 needs eight and shows as seven asterisks.
  row += rightText(l.price.toString(2), 7) + ' ';
  row += text::pad(l.ndsmt, 1) + ' ';
  row += rightText(l.price_a.toString(2), 7) + ' ';
  row += text::rightAligned(l.subtotal, 10);
  row += text::rightAligned(l.subtotal_a, 10);
  row += text::rightAligned(l.subtotal_u, 10);
  return row;
}

// lines_ and rows_ are rebuilt together because a row number indexes both. Needed after any line
// is added, changed or deleted.
void PlinScreen::relist() {
  lines_ = w_.linesOf(plant_);
  rows_.clear();
  rows_.reserve(lines_.size());
  for (LineId id : lines_) rows_.push_back(plin_expr(w_.line(id)));
}

int PlinScreen::currentRow() const {
  if (!current_) return -1;
  auto it = std::find(lines_.begin(), lines_.end(), *current_);
  return it == lines_.end() ? -1 : int(it - lines_.begin());
}

// Hands out the requested cursor position once; a second call gets nothing until another action
// sets it.
std::optional<C> PlinScreen::takeFocus() {
  std::optional<C> f = focus_;
  focus_.reset();
  return f;
}

// --- loading and preparing lines -----------------------------------------------------------------

void PlinScreen::plin_scat() {
  // Without a live line the boxes are emptied, while the size list still follows the last
  // practice.
  if (!current_ || !w_.lineLive(*current_)) {
    current_.reset();
    v_ = LineValues{};
    sizes_.clear();
    if (practice_ != 0)
      for (const auto &s : catalog_.sizes(linePlant_.ccode, catalog::sizeTypeOfChoice(practice_)))
        sizes_.push_back(s.size);
    if (sizes_.empty()) sizes_.push_back("");
    plin_shwln();
    return;
  }
  const Line &l = w_.line(*current_);
  // Filled from a fresh object, so nothing of the line shown before can linger in a value not set
  // here.
  LineValues v;
  v.qty = l.qty;
  v.mos_recovr = l.mos_recovr;
  v.mos_market = l.mos_market;
  v.pct_value = l.pct_value;
  v.pct_damage = l.pct_damage;
  v.price = l.price;
  v.price_a = l.price_a;
  v.price_cap = l.price_cap;
  v.ndsmt = l.ndsmt.empty() ? " " : l.ndsmt;
  v.uninsured = l.uninsured ? "Y" : "N";
  v.amt_unins = l.amt_unins;
  v.subtotal = Decimal(l.subtotal);
  v.subtotal_a = Decimal(l.subtotal_a);
  // Worked out again from quantity and uninsured amount, not read from the line: 30 at 1.21 gives
  // 36.30, shown as 36.
  v.subtotal_u = (Decimal(l.qty) * l.amt_unins).round(0);
  v.rehab = l.rehab;
  v.field_id = l.field_id;
  v.sizetype = l.sizetype;
  v.size = trimmed(l.size);
  v.sizechoice = v.size;
  v.position = l.position;
  v_ = std::move(v);
  practice_ = choiceOf(l.sizetype);
  // Must come after v_ is replaced, since it sets the size type and fills a blank size choice in
  // v_.
  plin_sizes(practice_);
  plin_shwln();
}

void PlinScreen::plin_newln() {
  plin_scat();
  // A copy, because v_ is replaced below. The new line takes over position, size, prices and field
  // ID of the current line; quantity, months, percentages and subtotals start afresh.
  const LineValues was = v_;
  LineValues n;
  n.position = was.position;
  n.size = was.size;
  n.sizechoice = was.sizechoice;
  n.sizetype = was.sizetype;
  n.price = was.price;
  n.price_a = was.price_a;
  n.price_cap = was.price_cap;
  n.field_id = was.field_id;
  v_ = std::move(n);
  // May put a yes or no question to the user about the price carried over.
  valuation_.settleNewLinePrice([this](const std::string &q) { return ui_.yesno(q); });
}

void PlinScreen::plin_sizes(int choice) {
  const std::string sizetype = catalog::sizeTypeOfChoice(choice);
  v_.sizetype = sizetype;
  sizes_.clear();
  for (const auto &s : catalog_.sizes(linePlant_.ccode, sizetype)) sizes_.push_back(s.size);
  // One blank entry keeps the list from being empty, so front() below is valid.
  if (sizes_.empty()) sizes_.push_back("");
  // A size already chosen stays even if the new list lacks it; applyPractice() settles that
  // afterwards through plin_initsize().
  if (text::trim(v_.sizechoice).empty()) v_.sizechoice = sizes_.front();
}

std::string PlinScreen::plin_initsize(int choice) const {
  const std::string sizetype = catalog::sizeTypeOfChoice(choice);
  // The chosen size survives a change of practice when the schedule has it there too.
  if (catalog_.find && catalog_.find(linePlant_.ccode, sizetype, v_.sizechoice)) return v_.sizechoice;
  // When this function is set its answer is final: finding nothing gives an empty size, and the
  // size list is not tried.
  if (catalog_.firstStored) {
    std::optional<catalog::CropSize> first = catalog_.firstStored(linePlant_.ccode, sizetype);
    return first ? first->size : std::string();
  }
  std::vector<catalog::CropSize> all = catalog_.sizes(linePlant_.ccode, sizetype);
  return all.empty() ? std::string() : all.front().size;
}

void PlinScreen::applyPractice(int choice) {
  practice_ = choice;
  // The order matters: the size type is set first, the size is then picked for it, and the price
  // is looked up for that size.
  plin_sizes(choice);
  v_.sizechoice = plin_initsize(choice);
  v_.size = v_.sizechoice;
  // Clears the price and maximum of the previous practice before the lookup, which also discards a
  // price the user typed.
  v_.price_cap = Decimal();
  v_.price = Decimal();
  valuation_.plin_price();
  // Rehab belongs to field-grown lines, and its box is closed for a container line, so an old
  // quantity could not be removed by hand.
  if (choice == 1) v_.rehab = 0;
  recompute();
}

// Only informs: the callers carry on whether or not the practice is insurable.
void PlinScreen::warnInsurability() {
  if (catalog::insure(valuation_.pkg(), lineClaim_.zone, linePlant_.store_code, linePlant_.cont_req,
                      linePlant_.cont_nreq, linePlant_.grnd_req))
    return;
  ui_.alert("This practice is not insurable for county ; " + trimmed(lineClaim_.loc_county) + " in HZ " +
            lineClaim_.zone + "!");
}

void PlinScreen::recompute() {
  // Calculated first, so that the endorsement box is judged on the new values.
  valuation_.plin_calc();
  plin_shwln();
}

// While browsing, the default box replaces whatever an entry left behind.
void PlinScreen::plin_shwln() { box_ = entering() ? valuation_.plin_endorsABLe() : EndorsementBox{}; }

// --- what is enabled -----------------------------------------------------------------------------

bool PlinScreen::practiceOffered(int choice) const {
  // A crop type with caliper sizes alone offers choice 2 and refuses 1 and 3.
  const CropPractices &p = catalog_.practices;
  switch (choice) {
  // Container follows the crop type like the other two, so that an adding line never lands on an
  // empty size list; a crop type without any sizes keeps it, or nothing could be chosen at all.
  case 1: return p.container || (!p.caliper && !p.highwide);
  case 2: return p.caliper;
  case 3: return p.highwide;
  }
  return false;
}

// The mode decides most of this. Practice and size open only while adding, because an update
// writes neither back to the line.
bool PlinScreen::enabled(Control c) const {
  const bool adding = mode_ == Mode::adding;
  switch (c) {
  case C::opgPlin_stype:
  case C::cboSizechoice: return adding;
  case C::optContainer: return adding && practiceOffered(1);
  case C::optCaliper: return adding && practiceOffered(2);
  case C::optHighwide: return adding && practiceOffered(3);
  case C::txtQty:
  case C::txtMos_recovr:
  case C::txtMos_market:
  case C::txtPct_value:
  case C::txtPct_damage:
  case C::txtPrice:
  case C::txtPrice_a:
  case C::txtField_id:
  case C::txtUninsured:
  case C::txtAmt_unins:
  case C::cmdSave:
  case C::cmdCancel: return entering();
  // Needs a field-grown line and a claim whose header allows field rehab.
  case C::txtRehab: return entering() && fieldGrown() && header_.fieldrehab == "Y";
  case C::txtNdsmt: return entering() && box_.enabled;
  case C::cmgLb_newline:
  case C::cmgChoice: return !entering();
  case C::cmgLb_editline:
  // The handlers of both buttons rely on a current line being there.
  case C::cmgLb_deline: return !entering() && current_.has_value();
  case C::lstPlin_list: return true;
  default: return false; // the plant's boxes, w_a, the maximum price and the subtotals are shown only
  }
}

// Narrower than enabled(): a box can be enabled and still turn the cursor away, depending on the
// values entered so far.
bool PlinScreen::enterable(Control c) const {
  if (!enabled(c)) return false;
  switch (c) {
  case C::txtMos_market: return valuation_.canEnterMosMarket();
  case C::txtPct_value:
  case C::txtPct_damage: return false;
  // A salvage value can be entered only when the months box holds S, and the uninsured question is
  // closed when it holds U.
  case C::txtPrice_a: return monthsLetter(v_.mos_recovr) == 'S';
  case C::txtUninsured: return monthsLetter(v_.mos_recovr) != 'U';
  case C::txtAmt_unins: return valuation_.canEnterAmtUnins();
  default: return true;
  }
}

bool PlinScreen::visible(Control c) const {
  // The maximum price and the "N/A" box exclude each other, so exactly one of them is shown.
  if (c == C::txtPrice_cap) return !valuation_.writtenAgreement();
  if (c == C::txtNotapli) return valuation_.writtenAgreement();
  return true;
}

// --- texts ---------------------------------------------------------------------------------------

std::string PlinScreen::text(Control c) const {
  const Plant &p = w_.plant(plant_);
  switch (c) {
  case C::txtName: return trimmed(p.name);
  case C::txtCcode: return trimmed(p.ccode);
  case C::txtStore_code: return trimmed(p.store_code);
  case C::txtCont_req: return trimmed(p.cont_req);
  case C::txtCont_nreq: return trimmed(p.cont_nreq);
  case C::txtGrnd_req: return trimmed(p.grnd_req);
  case C::txtConinstype: return "Container:  " + shell::DecodeInsType(header_.coninstype);
  case C::txtFginstype: return "Field:  " + shell::DecodeInsType(header_.fginstype);
  case C::txtW_A: return linePlant_.w_a;
  case C::cboSizechoice: return v_.sizechoice;
  case C::txtPrice_cap: return money(v_.price_cap);
  case C::txtNotapli: return "N/A";
  case C::txtQty: return std::to_string(v_.qty);
  // While an entry stands refused, the box shows what was typed instead of the last accepted
  // value.
  case C::txtMos_recovr: return refused_ && refused_->first == c ? refused_->second : trimmed(v_.mos_recovr);
  case C::txtMos_market: return v_.mos_market.toString(2);
  case C::txtPct_value: return std::to_string(v_.pct_value);
  case C::txtPct_damage: return std::to_string(v_.pct_damage);
  case C::txtPrice: return money(v_.price);
  case C::txtPrice_a: return money(v_.price_a);
  case C::txtField_id: return trimmed(v_.field_id);
  case C::txtUninsured: return v_.uninsured;
  case C::txtAmt_unins: return money(v_.amt_unins);
  case C::txtSubtotal_ui: return v_.subtotal_u.toString(0);
  case C::txtNdsmt: return v_.ndsmt;
  case C::txtRehab: return std::to_string(v_.rehab);
  case C::txtSubtotal: return v_.subtotal.toString(0);
  case C::txtSubtotal_a: return v_.subtotal_a.toString(0);
  // Buttons and option labels get their caption here; a control without one gives an empty text.
  default: return caption(c);
  }
}

std::string PlinScreen::caption(Control c) const {
  switch (c) {
  case C::optContainer: return "Container";
  case C::optCaliper: return "Caliper";
  case C::optHighwide: return "High/Wide";
  case C::cmgLb_newline: return "New Line";
  case C::cmgLb_editline: return "Edit Line";
  case C::cmgLb_deline: return "Delete Line";
  case C::cmdSave: return "Save";
  case C::cmdCancel: return "Cancel";
  case C::cmgChoice: return "OK";
  default: return {};
  }
}

char PlinScreen::hotKey(Control c) const {
  switch (c) {
  case C::cmgLb_newline: return 'N';
  case C::cmgLb_editline: return 'E';
  case C::cmgLb_deline: return 'D';
  case C::cmdSave: return 'S';
  case C::cmgChoice: return 'O';
  // Zero means no hot key. Cancel has none, but escape() reaches it during entry.
  default: return 0;
  }
}

std::string PlinScreen::hint(Control c) const {
  switch (c) {
  case C::txtW_A: return "Is the plant insured by written agreement?";
  case C::opgPlin_stype:
  case C::optContainer:
  case C::optCaliper:
  case C::optHighwide:
    return "Select the type of practice  & measurement container or caliper (field grown) or high/wide (field grown).";
  case C::cboSizechoice: return "Select an eligible size.";
  case C::txtPrice_cap: return "Maximum Price";
  case C::txtQty: return "Enter quantity.";
  case C::txtMos_recovr: return "Enter U, S, D, or a number between .01 and 999.99";
  case C::txtMos_market: return "Enter months to pre-damage stage (0.01 - 999.99).";
  case C::txtPct_damage: return "Enter percent damage for salvage.";
  case C::txtPrice:
    // The text says "less than", so one cent is added to keep the maximum itself allowed: 25.00 is
    // announced as 25.01.
    return valuation_.writtenAgreement()
               ? "Enter price.  Use price from written agreement. "
               : "Enter price.  Price must be less than $" + money(v_.price_cap + Decimal::fromParts(1, 2)) + ".";
  case C::txtPrice_a: return "Enter salvage value per each.";
  case C::txtField_id: return "Enter field ID.";
  case C::txtUninsured: return "Does this plant have an uninsured loss?";
  case C::txtAmt_unins: return valuation_.amtUninsHint();
  case C::txtNdsmt: return "Press E for Price Endorsement.";
  case C::txtRehab: return "Enter field rehab quantity if any.";
  case C::lstPlin_list: return "Double click on the line to edit line";
  case C::cmgChoice: return "Exit this screen.";
  default: return {};
  }
}

std::string PlinScreen::toolTip(Control c) const { return c == C::txtNdsmt ? "Type E for price endorse. " : ""; }

std::string PlinScreen::inputMask(Control c) const {
  switch (c) {
  case C::txtQty:
  case C::txtRehab: return "99999999";
  case C::txtMos_recovr: return "!!!!!!";
  case C::txtMos_market: return "999.99";
  case C::txtPrice:
  case C::txtPrice_a:
  case C::txtAmt_unins: return "99999.99";
  case C::txtField_id: return "!!";
  case C::txtUninsured:
  case C::txtNdsmt: return "!";
  default: return {};
  }
}

// --- what the user does --------------------------------------------------------------------------

bool PlinScreen::enter(Control c) {
  // The hint is shown even when the cursor is then turned away.
  ui_.status(hint(c));
  switch (c) {
  case C::lstPlin_list:
    if (!entering()) plin_scat();
    return true;
  case C::opgPlin_stype:
  case C::optContainer:
  case C::optCaliper:
  case C::optHighwide:
    if (!enabled(C::opgPlin_stype)) return false;
    // Remembered so that leave() can tell whether the practice was changed in between.
    practiceOnEntry_ = practice_;
    // A line without a size type gets the starting practice, or container when there is none.
    if (text::trim(v_.sizetype).empty()) applyPractice(practice_ != 0 ? practice_ : 1);
    return true;
  case C::cboSizechoice:
    if (!enterable(c)) return false;
    warnInsurability();
    return true;
  case C::txtUninsured:
    if (!enabled(c)) return false;
    if (!valuation_.enterUninsured()) {
      // The endorsement box is worked out again here, since the cursor does not go into the box
      // and leave() will not do it.
      plin_shwln();
      return false;
    }
    return true;
  default: return enterable(c);
  }
}

bool PlinScreen::leave(Control c, std::string_view typed) {
  // While browsing there is nothing to take over, so the cursor may go anywhere.
  if (!entering()) return true;
  switch (c) {
  case C::opgPlin_stype:
  case C::optContainer:
  case C::optCaliper:
  case C::optHighwide:
    // Applying a practice resets the price, so it is repeated only after a change or when the line
    // has neither price nor maximum. Merely passing through the choice keeps a typed price.
    if (practice_ != practiceOnEntry_ || (v_.price.isZero() && v_.price_cap.isZero())) applyPractice(practice_);
    warnInsurability();
    return true;
  case C::txtQty:
  case C::txtRehab:
    // Text that is not a whole number leaves the old quantity, and the cursor still moves on.
    if (auto n = wholeNumber(typed)) (c == C::txtQty ? v_.qty : v_.rehab) = *n;
    recompute();
    return true;
  case C::txtMos_recovr:
    // A refused entry stays as typed, for the adjuster to correct; a blank one is refused as well
    // (the cursor stays, and Cancel or Escape still leave).
    if (!valuation_.leaveMosRecovr(typed)) {
      // A blank entry also clears the value itself, so the previous months don't stay behind in
      // v_.
      if (text::trim(typed).empty()) v_.mos_recovr.clear();
      refused_.emplace(c, std::string(typed));
      ui_.alert(kMosRecovrMessage);
      return false;
    }
    // From here the box shows the accepted value again.
    refused_.reset();
    plin_shwln();
    return true;
  case C::txtMos_market:
  case C::txtPrice:
  case C::txtPrice_a:
    if (auto d = amount(typed))
      (c == C::txtMos_market ? v_.mos_market : c == C::txtPrice ? v_.price : v_.price_a) = *d;
    recompute();
    return true;
  // Kept in capitals and at the stored width; "a1" becomes "A1".
  case C::txtField_id: v_.field_id = text::pad(text::upper(text::trim(typed)), width::field_id); return true;
  case C::txtUninsured:
    // Anything but Y, blank included, counts as N.
    v_.uninsured = text::upper(text::trim(typed)) == "Y" ? "Y" : "N";
    valuation_.leaveUninsured();
    plin_shwln();
    return true;
  case C::txtAmt_unins:
    if (auto d = amount(typed)) v_.amt_unins = *d;
    valuation_.leaveAmtUnins();
    plin_shwln();
    return true;
  default: return true;
  }
}

void PlinScreen::choosePractice(int choice) {
  // Choosing the present practice again does nothing, so the price is not reset.
  if (mode_ != Mode::adding || !practiceOffered(choice) || choice == practice_) return;
  applyPractice(choice);
}

void PlinScreen::chooseSize(std::string_view size) {
  if (mode_ != Mode::adding) return;
  v_.sizechoice = std::string(size);
  // Unlike a change of practice, a change of size clears the maximum but passes the present price
  // on to the lookup.
  v_.price_cap = Decimal();
  valuation_.plin_price();
  recompute();
}

void PlinScreen::endorsementKey(char key) {
  if (!enterable(C::txtNdsmt)) return;
  // The space bar switches the endorsement over; any other key is passed on for valuation_ to
  // judge.
  if (key == ' ') valuation_.toggleEndorsement();
  else valuation_.setEndorsement(key);
  plin_shwln();
}

bool PlinScreen::select(int row) {
  if (row < 0 || std::size_t(row) >= lines_.size()) return false;
  // The row already current is accepted even during entry and nothing is reloaded, so typed values
  // stay. Another row is refused until the entry is saved or cancelled.
  if (current_ == lines_[std::size_t(row)]) return true;
  if (entering()) {
    ui_.alert(kMustSave);
    return false;
  }
  current_ = lines_[std::size_t(row)];
  plin_scat();
  return true;
}

void PlinScreen::open(int row) {
  // select() also succeeds on the current row during entry, hence the second test.
  if (select(row) && !entering()) press(C::cmgLb_editline);
}

void PlinScreen::press(Control c) {
  // The one gate for all buttons: it keeps Save and Cancel out of browsing, and Edit and Delete
  // from running without a current line.
  if (!enabled(c)) return;
  switch (c) {
  case C::cmgLb_newline:
    // The mode is set before the values are prepared, because the endorsement box is worked out
    // only during entry. Editing does the same.
    mode_ = Mode::adding;
    plin_newln();
    // The cursor goes to the practice choice, which fills in a practice on a line that has none; so
    // does New Line itself, so that no line is stored without one when the mouse goes elsewhere.
    if (text::trim(v_.sizetype).empty()) applyPractice(practice_ != 0 ? practice_ : 1);
    plin_shwln();
    focus_ = C::opgPlin_stype;
    break;
  case C::cmgLb_editline:
    mode_ = Mode::editing;
    plin_scat();
    focus_ = C::txtQty;
    break;
  case C::cmgLb_deline: deleteLine(); break;
  case C::cmdSave: save(); break;
  case C::cmdCancel: cancel(); break;
  case C::cmgChoice: closed_ = true; break;
  default: break;
  }
}

// The first Escape drops an entry, the next one closes the screen.
void PlinScreen::escape() { press(entering() ? C::cmdCancel : C::cmgChoice); }

C PlinScreen::controlOf(LineField f) {
  switch (f) {
  case LineField::mos_recovr: return C::txtMos_recovr;
  case LineField::price_a: return C::txtPrice_a;
  case LineField::ndsmt: return C::txtNdsmt;
  case LineField::price: return C::txtPrice;
  case LineField::rehab: return C::txtRehab;
  case LineField::amt_unins: return C::txtAmt_unins;
  case LineField::field_id: return C::txtField_id;
  case LineField::none: break;
  }
  // A refusal that names no box maps to Save, though save() leaves the cursor alone in that case.
  return C::cmdSave;
}

void PlinScreen::save() {
  // A refusal returns with mode and values untouched by the steps below, so the user can correct
  // the entry and save again.
  if (std::optional<Refusal> refused = valuation_.plin_verify()) {
    plin_shwln();
    ui_.alert(refused->message);
    if (refused->cursor != LineField::none) focus_ = controlOf(refused->cursor);
    return;
  }
  // Adding also makes the new line current, so the reload below shows it.
  if (mode_ == Mode::adding) plin_add();
  else plin_updt();
  // Set before plin_scat(), which would otherwise work out the endorsement box as if entry went
  // on.
  mode_ = Mode::browsing;
  refused_.reset();
  relist();
  plin_scat();
  focus_ = C::lstPlin_list;
}

void PlinScreen::cancel() {
  mode_ = Mode::browsing;
  refused_.reset();
  // Entered values exist only in v_, so reloading undoes them. A cancelled new line brings back
  // the line that was current before.
  plin_scat();
  focus_ = rows_.empty() ? C::cmgLb_newline : C::lstPlin_list;
}

void PlinScreen::deleteLine() {
  if (!ui_.yesno(kDeleteQuestion)) return;
  // Read before the deletion, as the line can no longer be found once the list is rebuilt.
  const int row = currentRow();
  w_.deleteLine(*current_);
  relist();
  current_.reset();
  // The line above becomes current: deleting row 3 selects row 2, and deleting row 0 selects the
  // new row 0.
  if (!lines_.empty()) current_ = lines_[std::size_t(std::max(0, row - 1))];
  plin_scat();
  focus_ = lines_.empty() ? C::cmgLb_newline : C::lstPlin_list;
}

// The values the adjuster may change on a stored line.
Line PlinScreen::storedLine(Line l) const {
  // Works on a copy of the line. Line number, crop code, size, practice, position and maximum
  // price are not set here and pass through unchanged.
  l.qty = v_.qty;
  l.price = v_.price.rescale(2);
  l.price_a = v_.price_a.rescale(2);
  l.uninsured = v_.uninsured == "Y";
  l.amt_unins = v_.amt_unins.rescale(2);
  l.subtotal = v_.subtotal.wholePart();
  l.subtotal_a = v_.subtotal_a.wholePart();
  l.subtotal_u = v_.subtotal_u.wholePart();
  l.pct_value = v_.pct_value;
  l.pct_damage = v_.pct_damage;
  // Text goes back at its stored width, since plin_scat() and leave() may hold it shorter.
  l.mos_recovr = text::pad(v_.mos_recovr, width::mos_recovr);
  l.mos_market = v_.mos_market.rescale(2);
  l.field_id = text::pad(v_.field_id, width::field_id);
  l.rehab = v_.rehab;
  l.ndsmt = text::pad(v_.ndsmt, 1);
  return l;
}

void PlinScreen::plin_add() {
  // Sets what is fixed once the line exists; storedLine() adds the values that can still be
  // edited.
  Line l;
  l.line_no = numbers_.next();
  l.ccode = linePlant_.ccode;
  l.sizetype = v_.sizetype;
  l.pkg = pkgOf(v_.sizetype);
  l.size = text::pad(v_.sizechoice, width::size);
  l.position = text::pad(v_.position, width::position);
  // A written agreement has no maximum price, so 0.00 is stored.
  l.price_cap = valuation_.writtenAgreement() ? Decimal().rescale(2) : v_.price_cap.rescale(2);
  current_ = w_.addLine(plant_, storedLine(std::move(l)));
}

// Starts from the line as stored, so what an edit can't change is kept.
void PlinScreen::plin_updt() { w_.updateLine(*current_, storedLine(w_.line(*current_))); }

void ap_plini(WorkingTables &working, PlantId plant, const ClaimHeader &header, LineCatalog catalog, Ui &ui,
              const std::function<void(PlinScreen &)> &show) {
  HelpTopicScope topic(ui, PlinScreen::kHelpTopic);
  // The screen lives for the length of show() and works on the caller's tables, so saved lines
  // remain after it, while an entry still open when show() returns is lost.
  PlinScreen screen(working, plant, header, std::move(catalog), ui);
  show(screen);
}

} // namespace core::worksheet
