#pragma once

#include "core/catalog/price_schedule.h"
#include "tables/decimal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The valuation of one line item: value factor and damage from the months to recover, the price
// after loss, the three subtotals, the price cap with its endorsement, and the checks a line must
// pass before it is stored. Plain values and functions over exact decimals; the line entry screen
// owns a LineValuation and runs its rules as the adjuster leaves each box.
namespace core::worksheet {

using tables::Decimal;

// The claim's terms that a line is valued and checked under.
struct LineClaim {
  int coninstype = 0;
  int fginstype = 0;
  std::string contndsmt = "N";
  std::string fieldndsmt = "N";
  std::string zone;       // the claim's county zone, "07A"
  std::string loc_county; // the county's name, as stored
};

// The plant the line belongs to.
struct LinePlant {
  std::string w_a = "N"; // "Y" for a written agreement plant
  std::string ccode;
  std::string store_code;
  std::string cont_req;
  std::string cont_nreq;
  std::string grnd_req;
  catalog::PriceFactors factors;
};

// The entry values of the line being shown or edited, named as the line table names them.
struct LineValues {
  std::int64_t qty = 0;
  std::string mos_recovr;   // "  3.00", "U     ", or blank
  Decimal mos_market;       // 2 decimals
  std::int64_t pct_value = 0;
  std::int64_t pct_damage = 0;
  Decimal price;
  Decimal price_a;
  Decimal price_cap;
  std::string ndsmt = " ";  // " ", "e" or "E"
  std::string uninsured = "N";
  Decimal amt_unins;
  Decimal subtotal;
  Decimal subtotal_a;
  Decimal subtotal_u;
  std::int64_t rehab = 0;
  std::string field_id;
  std::string sizetype;     // "C", "D" or "S"
  std::string sizechoice;   // the chosen size's shown text
  std::string size;
  std::string position;
};

// Where the line entry's cursor goes after a refused check.
enum class LineField { none, mos_recovr, price_a, ndsmt, price, rehab, amt_unins, field_id };

struct Refusal {
  int check = 0; // 1..10, in the order the checks run
  std::string message;
  LineField cursor = LineField::none;
};

// The endorsement box as the controls show it.
struct EndorsementBox {
  bool enabled = false;
  bool upper = false; // offers "E" and blank rather than "e" and blank
};

// Finds a size of the schedule by crop type, size type and shown text.
using SizeFinder =
    std::function<std::optional<catalog::CropSize>(std::string_view ccode, std::string_view sizetype, std::string_view size)>;
SizeFinder sizeFinderOf(const catalog::PriceSchedule &schedule);

// --- the rules the worksheet, the copy, the import and the reports share --------------------------

// At or above one and a half times the cap a price needs the upper endorsement "E", below it "e".
bool upperEndorsement(const Decimal &price, const Decimal &cap);
// "e" or "E": the line's price is endorsed above the cap.
bool endorsed(std::string_view ndsmt);
// Only a price above the cap needs an endorsement; one at the cap is within it.
bool aboveCap(const Decimal &price, const Decimal &cap);
// The flag a price endorsed as far as it needs carries: blank up to the cap, "e" above it, "E" from
// one and a half times it.
std::string flagForPrice(const Decimal &price, const Decimal &cap);
// The months to recover given by a letter, blanks around it allowed: 'U' undamaged, 'S' salvage,
// 'D' dead; 0 for anything else.
char monthsLetter(std::string_view mos_recovr);

// A line's values once its price is lowered to the cap: the price after loss made again from it to
// 2 places, as the line entry makes it, the uninsured amount no more than the price after loss
// leaves, the subtotals in whole dollars.
struct LoweredToCap {
  Decimal price, price_a, amt_unins, subtotal, subtotal_a, subtotal_u;
};
LoweredToCap lowerToCap(const Decimal &cap, const Decimal &pct_value, const Decimal &qty, const Decimal &amt_unins);

extern const char *const kMosRecovrMessage;

// The months to recover as typed, accepted and stored in its 6 characters ("3" gives "  3.00", "u"
// gives "U     "), or nothing when it is neither U, S, D nor a number above 0 and below 1000.
std::optional<std::string> acceptMosRecovr(std::string_view entry);

// "Continue using reduced price of $8.00 instead of $10.00?"
std::string reducedPriceQuestion(const Decimal &price, const Decimal &cap);

class LineValuation {
public:
  LineValuation(LineValues &line, const LinePlant &plant, const LineClaim &claim, SizeFinder sizes)
      : line_(line), plant_(plant), claim_(claim), sizes_(std::move(sizes)) {}

  bool writtenAgreement() const { return plant_.w_a == "Y"; }
  bool container() const { return line_.sizetype == "C" || line_.sizetype.empty(); }
  // The practice text that insurability is decided by.
  std::string pkg() const;

  // Recomputes value factor, damage, cap (when still 0), price after loss and subtotals.
  void plin_calc();
  // Takes the chosen size's record and, for a catalog plant, its schedule price, which it returns
  // (nothing for a written agreement plant or a size the schedule lacks).
  std::optional<Decimal> plin_price();
  // Settles the endorsement flag against the price and the claim's terms; run while adding or editing.
  EndorsementBox plin_endorsABLe();
  // The first check the line fails, or nothing (and then it has been recomputed).
  std::optional<Refusal> plin_verify();

  // Rules on leaving (and entering) the boxes; each recomputes what it changes.
  bool leaveMosRecovr(std::string_view entry); // false: refused, kMosRecovrMessage to be shown
  bool canEnterMosMarket() const;
  bool enterUninsured(); // false: the box can't be entered (an undamaged line)
  void leaveUninsured();
  bool canEnterAmtUnins() const { return line_.uninsured == "Y"; }
  void leaveAmtUnins();
  // "Enter amt. due to uninsured loss.  Must be less than 2.51"
  std::string amtUninsHint() const;

  // The endorsement box's keys: the space bar toggles, the letter sets.
  void toggleEndorsement();
  void setEndorsement(char letter);

  // A new line starts at the price of the line that was current; a reduced price stays only when
  // the adjuster says so.
  void settleNewLinePrice(const std::function<bool(const std::string &)> &yesno);

private:
  bool endorsementAllowed() const;
  bool numericMonths() const;
  LineValues &line_;
  const LinePlant &plant_;
  const LineClaim &claim_;
  SizeFinder sizes_;
};

} // namespace core::worksheet
