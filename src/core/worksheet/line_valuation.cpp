/*
 * Values one line of a claim and checks it before it is stored, working in place on the caller's
 * LineValues. The rules for leaving a box change an input and then call plin_calc, which derives
 * the percentages, fills a cap that is still 0, and makes the price after loss and the subtotals
 * last because they use the earlier results. plin_price brings in the schedule's price and
 * plin_endorsABLe settles the endorsement flag. plin_verify reads that flag without settling it,
 * so the flag must be up to date by then. The free functions apply the cap, flag and months rules
 * without needing a line.
 */
#include "core/worksheet/line_valuation.h"

#include "core/catalog/zones.h"
#include "core/shell/lookups.h"
#include "tables/text.h"

#include <algorithm>

namespace core::worksheet {

namespace text = tables::text;

namespace {

const Decimal kHundred(100);

// Money as the messages show it: 2 decimals, no blanks.
std::string money(const Decimal &d) { return d.toString(2); }

// Text that isn't a number counts as 0 months.
Decimal monthsNumber(const LineValues &line) {
  auto d = Decimal::parse(line.mos_recovr);
  return d ? *d : Decimal();
}

bool flagSet(const LineValues &line) { return endorsed(line.ndsmt); }

} // namespace

// With a cap of 10.00 the limit is 15.00: a price of 15.00 is upper, 14.99 is not.
bool upperEndorsement(const Decimal &price, const Decimal &cap) { return price >= cap * Decimal::fromParts(15, 1); }

bool endorsed(std::string_view ndsmt) { return ndsmt == "e" || ndsmt == "E"; }

bool aboveCap(const Decimal &price, const Decimal &cap) { return price > cap; }

// For a cap of 10.00, a price of 10.00 gives a blank flag, 10.01 gives "e" and 15.00 gives "E".
std::string flagForPrice(const Decimal &price, const Decimal &cap) {
  if (!aboveCap(price, cap)) return "";
  return upperEndorsement(price, cap) ? "E" : "e";
}

// Lower-case letters give 0, so entries must be upper-cased first, as acceptMosRecovr does. Blank
// text and numbers give 0 as well; callers that must tell those apart test for blank themselves.
char monthsLetter(std::string_view mos_recovr) {
  const std::string_view m = text::trim(mos_recovr);
  return m.size() == 1 && (m[0] == 'U' || m[0] == 'S' || m[0] == 'D') ? m[0] : 0;
}

// Cap 10.00, 25 percent value, quantity 4 and 9.00 uninsured give a price after loss of 2.50, an
// uninsured amount cut to 7.50, and subtotals of 40, 10 and 30.
LoweredToCap lowerToCap(const Decimal &cap, const Decimal &pct_value, const Decimal &qty, const Decimal &amt_unins) {
  LoweredToCap l;
  l.price = cap;
  l.price_a = (cap * pct_value).divide(kHundred, 2);
  l.amt_unins = std::min(amt_unins, l.price - l.price_a);
  l.subtotal = (l.price * qty).round(0);
  l.subtotal_a = (l.price_a * qty).round(0);
  // Kept in step with the uninsured amount it is made of.
  l.subtotal_u = (l.amt_unins * qty).round(0);
  return l;
}

const char *const kMosRecovrMessage = "The entry in Months To Recover must be;;a numeric value from 1 to 999.99 ;;    "
                                      "or   ;; U for Undamaged; S for Salvage; D for Dead";

// The finder keeps a reference to the schedule, which must outlive it.
SizeFinder sizeFinderOf(const catalog::PriceSchedule &schedule) {
  return [&schedule](std::string_view ccode, std::string_view sizetype, std::string_view size) {
    return schedule.findSizeByText(ccode, sizetype, size);
  };
}

std::optional<std::string> acceptMosRecovr(std::string_view entry) {
  std::string typed = text::upper(text::trim(entry));
  if (monthsLetter(typed)) return text::pad(typed, 6);
  auto months = Decimal::parse(typed);
  if (typed.empty() || !months) return std::nullopt;
  // Rounded first, so that what is stored is what was judged: 999.999 would not fit its 6 places.
  Decimal stored = months->round(2);
  // Judging the rounded number also refuses 0.004, which would be stored as 0.00.
  if (stored <= Decimal() || stored >= Decimal(1000)) return std::nullopt;
  std::string shown = stored.toString(2);
  // The range check keeps the text to 6 characters at most ("999.99"), so this subtraction can't
  // go below zero.
  return std::string(6 - shown.size(), ' ') + shown;
}

std::string reducedPriceQuestion(const Decimal &price, const Decimal &cap) {
  return "Continue using reduced price of $" + money(price) + " instead of $" + money(cap) + "?";
}

// An empty size type counts as "C", in step with container().
std::string LineValuation::pkg() const { return catalog::pkgOfSizeType(line_.sizetype.empty() ? "C" : line_.sizetype); }

bool LineValuation::numericMonths() const { return monthsLetter(line_.mos_recovr) == 0 && !text::trim(line_.mos_recovr).empty(); }

bool LineValuation::endorsementAllowed() const {
  return container() ? claim_.contndsmt == "Y" : claim_.fieldndsmt == "Y";
}

// For salvage the price after loss is an input and the value percentage follows from it; for every
// other entry the percentage comes first and the price after loss is made from it.
void LineValuation::plin_calc() {
  LineValues &l = line_;
  switch (monthsLetter(l.mos_recovr)) {
  case 'U':
    l.mos_market = Decimal();
    l.pct_value = 100;
    // An undamaged line has no uninsured loss, whichever box the cursor reaches next: the
    // uninsured box is disabled on it, so its own rule may never run.
    l.uninsured = "N";
    l.amt_unins = Decimal();
    break;
  case 'S':
    // A price of 10.00 with 2.50 left after loss gives a value of 25 percent.
    l.mos_market = Decimal();
    // A salvage value on a line priced 0 cannot be stored (the salvage check refuses it), so it
    // counts as no value left rather than dividing by zero.
    l.pct_value = (l.price_a.isZero() || l.price.isZero()) ? 0 : (l.price_a * kHundred).divide(l.price, 0).wholePart();
    break;
  case 'D':
    l.mos_market = Decimal();
    l.pct_value = 0;
    break;
  default: {
    Decimal months = monthsNumber(l);
    // A market period shorter than the recovery is raised to it, which keeps the damage from
    // passing 100 percent.
    if (l.mos_market.isZero() || l.mos_market < months) l.mos_market = months.rescale(2);
    // Recovery in 3 of 12 months is 25 percent damage, so 75 percent value. The market period is
    // still 0 here only when the months are 0 too; that counts as full damage and avoids dividing
    // by zero.
    std::int64_t damage = l.mos_market.isZero() ? 100 : (months * kHundred).divide(l.mos_market, 0).wholePart();
    l.pct_value = 100 - damage;
  }
  }
  l.pct_damage = 100 - l.pct_value;

  // A size the schedule doesn't price (no record, or a price of 0) keeps the price as it is and makes
  // it the cap: the first price the adjuster enters there becomes the line's maximum, as peer
  // installations store it.
  if (!writtenAgreement() && l.price_cap.isZero()) {
    // The cap is still 0 here, so plin_price puts any schedule price other than 0 into the line. A
    // schedule price of 10.00 thus becomes both price and cap.
    plin_price();
    l.price_cap = l.price;
  }
  // The adjuster's salvage price must not be overwritten.
  if (monthsLetter(l.mos_recovr) != 'S') l.price_a = (l.price * Decimal(l.pct_value)).divide(kHundred, 2);

  const Decimal qty(l.qty);
  l.subtotal = (qty * l.price).round(0);
  l.subtotal_a = (qty * l.price_a).round(0);
  // The flag decides, not the amount: anything but "Y" wipes the amount. A caller that has just
  // taken an amount must therefore set the flag before calling.
  if (l.uninsured == "Y") {
    l.subtotal_u = (qty * l.amt_unins).round(0);
  } else {
    l.subtotal_u = Decimal();
    l.amt_unins = Decimal();
  }
}

// Size and position are taken for a written agreement plant too; only the price is left alone.
std::optional<Decimal> LineValuation::plin_price() {
  if (!sizes_) return std::nullopt;
  auto found = sizes_(plant_.ccode, line_.sizetype, line_.sizechoice);
  if (!found) return std::nullopt;
  line_.size = found->size;
  line_.position = found->position;
  if (writtenAgreement()) return std::nullopt;
  Decimal schedule = catalog::maxPrice(found->price, catalog::factorFor(plant_.factors, found->sizetype));
  // A schedule price equal to the cap leaves the line's own price standing: with a cap of 10.00, a
  // reduced 8.00 survives choosing the same size again. A schedule price of 12.00 replaces it, and
  // the cap is left for the caller to update.
  if (schedule != line_.price_cap) line_.price = schedule;
  return schedule;
}

// When no endorsement applies, an old flag is cleared. Otherwise a set flag only changes its
// letter with the price: at a cap of 10.00, going from 14.00 to 16.00 turns "e" into "E". A blank
// flag stays blank, as endorsing is left to the adjuster.
EndorsementBox LineValuation::plin_endorsABLe() {
  LineValues &l = line_;
  if (!(aboveCap(l.price, l.price_cap) && !writtenAgreement() && endorsementAllowed())) {
    l.ndsmt = " ";
    return {};
  }
  EndorsementBox box{true, upperEndorsement(l.price, l.price_cap)};
  if (flagSet(l)) l.ndsmt = box.upper ? "E" : "e";
  return box;
}

void LineValuation::toggleEndorsement() {
  EndorsementBox box = plin_endorsABLe();
  if (!box.enabled) return;
  line_.ndsmt = flagSet(line_) ? " " : (box.upper ? "E" : "e");
}

void LineValuation::setEndorsement(char letter) {
  EndorsementBox box = plin_endorsABLe();
  if (!box.enabled) return;
  // Either letter sets the flag, but the price decides which one is stored.
  if (letter == 'e' || letter == 'E') line_.ndsmt = box.upper ? "E" : "e";
  else if (letter == ' ') line_.ndsmt = " ";
}

// The checks stop at the first failure and change nothing; only a line that passes them all is
// recomputed.
std::optional<Refusal> LineValuation::plin_verify() {
  const LineValues &l = line_;
  const char code = monthsLetter(l.mos_recovr);
  if (text::trim(l.mos_recovr).empty())
    return Refusal{1, "You must make an entry in Months to Recover", LineField::mos_recovr};
  if (code == 'S' && l.price_a >= l.price)
    return Refusal{2, "You must specify a lower price after loss for Salvage", LineField::price_a};
  if (aboveCap(l.price, l.price_cap) && !writtenAgreement() && !flagSet(l)) {
    if (endorsementAllowed())
      return Refusal{3,
                     "The price for this plant must be endorsed or it will be limited to $ " + money(l.price_cap) +
                         "!; Press E to endorse or use the space bar to toggle the endorsement on or off.",
                     LineField::ndsmt};
    // Where the claim's terms allow no endorsement, the flag can't help, so the cursor goes to the
    // price.
    return Refusal{3, "The price for this plant is limited to $ " + money(l.price_cap) + "!", LineField::price};
  }
  if (l.rehab > l.qty) return Refusal{4, "The rehab quantity exceeds the number of plants", LineField::rehab};
  if (l.rehab != 0 && code != 0)
    return Refusal{5, "Rehab quantity is not allowed on Undamaged, Salvage, or Dead Plants", LineField::rehab};
  // The full difference is allowed: at 10.00 with 2.50 after loss, 7.50 passes and 7.51 is
  // refused.
  if (l.amt_unins > l.price - l.price_a)
    return Refusal{6, "The uninsured loss is limited to $ " + money(l.price - l.price_a) + "!", LineField::amt_unins};
  if (!catalog::insure(pkg(), claim_.zone, plant_.store_code, plant_.cont_req, plant_.cont_nreq, plant_.grnd_req))
    return Refusal{7,
                   "This practice is not insurable for  ; " + std::string(text::trim(claim_.loc_county)) + " in HZ " +
                       claim_.zone + "!",
                   LineField::none};
  const int instype = container() ? claim_.coninstype : claim_.fginstype;
  if (!shell::CropAllowed(plant_.w_a, instype))
    return Refusal{container() ? 8 : 9,
                   instype == 1 ? "This Crop is not insured." : "Written Agreements can't be insured on Cat. policies",
                   LineField::none};
  if (text::trim(l.field_id).empty()) return Refusal{10, "Field ID must be specified.", LineField::field_id};
  plin_calc();
  return std::nullopt;
}

// A refused entry leaves the line as it was.
bool LineValuation::leaveMosRecovr(std::string_view entry) {
  auto accepted = acceptMosRecovr(entry);
  if (!accepted) return false;
  line_.mos_recovr = *accepted;
  plin_calc();
  return true;
}

bool LineValuation::canEnterMosMarket() const { return numericMonths(); }

bool LineValuation::enterUninsured() {
  if (monthsLetter(line_.mos_recovr) != 'U') return true;
  line_.uninsured = "N";
  line_.amt_unins = Decimal();
  plin_calc();
  return false;
}

void LineValuation::leaveUninsured() {
  if (line_.uninsured != "Y") {
    line_.uninsured = "N";
    line_.amt_unins = Decimal();
  } else if (line_.amt_unins.isZero()) {
    // "Y" without an amount means the whole loss: 10.00 with 2.50 after loss fills in 7.50.
    line_.amt_unins = (line_.price - line_.price_a).rescale(2);
  }
  plin_calc();
}

void LineValuation::leaveAmtUnins() {
  // Has to come before plin_calc, which would clear the new amount under an old "N".
  line_.uninsured = line_.amt_unins.isZero() ? "N" : "Y";
  plin_calc();
}

std::string LineValuation::amtUninsHint() const {
  return "Enter amt. due to uninsured loss.  Must be less than " +
         money(line_.price - line_.price_a + Decimal::fromParts(1, 2));
}

void LineValuation::settleNewLinePrice(const std::function<bool(const std::string &)> &yesno) {
  LineValues &l = line_;
  // The question is asked only for a price below the cap. A price above it goes back to the cap
  // unasked, and the subtotals aren't recomputed here.
  if (l.price < l.price_cap && yesno(reducedPriceQuestion(l.price, l.price_cap))) return;
  l.price = l.price_cap;
}

} // namespace core::worksheet
