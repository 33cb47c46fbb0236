/*
 * Checks how one worksheet line is priced, valued and judged, with no store or screen behind it.
 * The valuation object works in place on a line, plant and claim held by the test, so a test sets
 * fields, calls a method and reads the results back from the line. plin_calc derives cap, price,
 * percentages and subtotals; plin_verify then judges the values as they stand and returns a
 * refusal, or nothing when the line may be stored. A changed input therefore needs another
 * plin_calc before amounts derived from it can be relied on. The final test covers free functions
 * that apply the same rounding without a line.
 */
#include "core/worksheet/line_valuation.h"

#include <gtest/gtest.h>

#include <vector>

namespace core::worksheet {
namespace {

// The parse result is dereferenced untested, so the literals passed here must be valid decimals.
Decimal dec(const char *s) { return *Decimal::parse(s); }

// One container size of crop type BE: "#1" at base price 10.00.
SizeFinder oneSize() {
  return [](std::string_view ccode, std::string_view sizetype, std::string_view size) -> std::optional<catalog::CropSize> {
    if (ccode == "BE" && sizetype == "C" && size == "#1") return catalog::CropSize{"BE", "C", "5A10", "#1", dec("10.00")};
    // A listed size with base price 0 still has a size and a position to give. Together with the
    // unlisted sizes that fall through to nullopt, it reaches the rule for lines the schedule
    // cannot price.
    if (ccode == "BE" && sizetype == "D" && size == "1 in") return catalog::CropSize{"BE", "D", "2A10", "1 in", dec("0")};
    return std::nullopt;
  };
}

// The valuation is declared after the line, plant and claim because members are built in
// declaration order and it is constructed from those three. The constructor body fills them
// afterwards, which works because the valuation looks at their fields when a method is called.
struct Fixture {
  LineValues line;
  LinePlant plant;
  LineClaim claim;
  LineValuation v{line, plant, claim, oneSize()};
  Fixture() {
    plant.ccode = "BE";
    plant.store_code = "01";
    // The claim's zone 07A lies inside this container range. Cases that move the zone to 04B fall
    // below its lower end 05A and are refused by check 7.
    plant.cont_req = "05A-09B";
    plant.grnd_req = "05A";
    // A container line takes the first factor: base price 10.00 × 1.15 gives the schedule price
    // 11.50 expected further down.
    plant.factors = {dec("1.15"), dec("1.00"), dec("1.00")};
    // Type 3 lets both practices pass the insurance checks, so a case has to lower one of them to
    // be refused there.
    claim.coninstype = 3;
    claim.fginstype = 3;
    claim.zone = "07A";
    // The county is padded with blanks on purpose: the zone message must read "Jefferson in HZ
    // 04B", without the padding.
    claim.loc_county = "Jefferson          ";
    line.sizetype = "C";
    line.sizechoice = "#1";
    line.field_id = "A1";
  }
  // A line already priced, so that the schedule does not step in.
  void priced(const char *price, const char *cap) {
    line.price = dec(price);
    line.price_cap = dec(cap);
  }
};

struct CalcCase {
  const char *months;
  const char *market;
  const char *price;
  const char *price_a; // entered for salvage only
  std::int64_t qty;
  std::int64_t pct_value, pct_damage;
  const char *want_market, *want_price_a;
  std::int64_t subtotal, subtotal_a;
};

TEST(LineValuation, ComputesValueFactorDamagePriceAfterLossAndSubtotals) {
  const std::vector<CalcCase> cases = {
      {"3", "12", "10.00", "0", 100, 75, 25, "12.00", "7.50", 1000, 750},
      {"1", "3", "9.99", "0", 7, 67, 33, "3.00", "6.69", 70, 47},
      {"1", "8", "10.00", "0", 1, 87, 13, "8.00", "8.70", 10, 9}, // 12.5 % damage rounds up
      {"2", "0", "10.00", "0", 5, 0, 100, "2.00", "0.00", 50, 0},
      {"2", "1", "10.00", "0", 5, 0, 100, "2.00", "0.00", 50, 0},
      {"U", "6", "10.00", "0", 3, 100, 0, "0", "10.00", 30, 30},
      {"D", "6", "10.00", "0", 3, 0, 100, "0", "0.00", 30, 0},
      {"S", "6", "10.00", "4.00", 3, 40, 60, "0", "4.00", 30, 12},
      {"S", "0", "10.00", "0", 3, 0, 100, "0", "0", 30, 0},
      {"S", "0", "0", "5.00", 3, 0, 100, "0", "5.00", 0, 15}, // priced 0: no division by zero
      {"", "0", "10.00", "0", 2, 0, 100, "0", "0.00", 20, 0},  // nothing typed yet reads as 0 months
      {"1", "2", "0.05", "0", 1, 50, 50, "2.00", "0.03", 0, 0}, // 2.5 cents rounds away from zero
      {"2", "3", "10.00", "0", 1, 33, 67, "3.00", "3.30", 10, 3}, // 66.67 % damage rounds to 67
      {"S", "0", "3.00", "2.00", 3, 67, 33, "0", "2.00", 9, 6},   // 66.67 % value left rounds to 67
  };
  for (const CalcCase &c : cases) {
    SCOPED_TRACE(std::string(c.months) + "/" + c.market + " at " + c.price);
    Fixture f;
    // A cap other than 0 keeps the schedule out, and 99.00 lies above the prices in the table, so
    // the row's own price is what gets valued.
    f.priced(c.price, "99.00");
    // An empty entry is refused by acceptMosRecovr and would give no value to dereference, so the
    // untouched state is set directly.
    f.line.mos_recovr = c.months[0] ? *acceptMosRecovr(c.months) : "";
    f.line.mos_market = dec(c.market);
    f.line.price_a = dec(c.price_a);
    f.line.qty = c.qty;
    f.v.plin_calc();
    EXPECT_EQ(f.line.pct_value, c.pct_value);
    EXPECT_EQ(f.line.pct_damage, c.pct_damage);
    // Months to market is an output too. It is raised to the months to recover when smaller (2
    // against 0 or 1 becomes 2.00) and set to 0 for the letters U, D and S and for a blank entry.
    EXPECT_EQ(f.line.mos_market, dec(c.want_market));
    EXPECT_EQ(f.line.price_a, dec(c.want_price_a));
    EXPECT_EQ(f.line.subtotal, Decimal(c.subtotal));
    EXPECT_EQ(f.line.subtotal_a, Decimal(c.subtotal_a));
  }
}

TEST(LineValuation, MonthsToRecoverIsStoredInSixPlacesOrRefused) {
  const std::vector<std::pair<const char *, const char *>> accepted = {
      {"3", "  3.00"}, {" u ", "U     "}, {"s", "S     "}, {"D", "D     "}, {".01", "  0.01"},
      {"999.99", "999.99"}, {"12.345", " 12.35"}};
  for (auto [typed, stored] : accepted) EXPECT_EQ(acceptMosRecovr(typed), std::optional<std::string>(stored)) << typed;
  for (const char *typed : {"", "0", "-1", "1000", "999.999", "X", "3a", "UU", "0.001"})
    EXPECT_EQ(acceptMosRecovr(typed), std::nullopt) << typed;

  Fixture f;
  f.priced("10.00", "10.00");
  EXPECT_FALSE(f.v.leaveMosRecovr("1000"));
  // A refused entry must leave the stored months untouched, here still empty.
  EXPECT_TRUE(f.line.mos_recovr.empty());
  EXPECT_TRUE(f.v.leaveMosRecovr("4"));
  EXPECT_TRUE(f.v.canEnterMosMarket());
  EXPECT_EQ(f.line.mos_market, dec("4.00")); // raised to the months to recover
  // A letter closes months to market: the field can't be entered and the 4.00 from the previous
  // entry is reset to 0.
  EXPECT_TRUE(f.v.leaveMosRecovr("d"));
  EXPECT_FALSE(f.v.canEnterMosMarket());
  EXPECT_EQ(f.line.mos_market, Decimal());
}

// A cap of 0 means "not set yet" and is what lets plin_calc bring in the schedule price or adopt
// the entered one. Once the cap is set, recalculating leaves it alone, which is why a change of
// size has to reset it.
TEST(LineValuation, ScheduleSetsTheCapOfACatalogLineAndOnlyTheSizeOfAWrittenAgreementLine) {
  Fixture f;
  f.v.plin_calc(); // cap 0: the schedule prices the line
  EXPECT_EQ(f.line.price_cap, dec("11.50"));
  EXPECT_EQ(f.line.price, dec("11.50"));
  EXPECT_EQ(f.line.position, "5A10");

  // A price typed below the cap stays: the schedule price equals the cap.
  f.line.price = dec("9.00");
  f.v.plin_calc();
  EXPECT_EQ(f.line.price, dec("9.00"));

  // A change of size resets the cap, and with it the price.
  f.line.price_cap = Decimal();
  f.v.plin_calc();
  EXPECT_EQ(f.line.price, dec("11.50"));

  // A size the schedule prices at 0, or doesn't list: the price stays as it is and becomes the cap,
  // so the first price the adjuster enters is the line's maximum; a later one above it is judged
  // against it, and a stored line keeps its maximum.
  for (const char *size : {"1 in", "2 in"}) {
    SCOPED_TRACE(size);
    Fixture g;
    g.line.sizetype = "D";
    g.line.sizechoice = size;
    // Undamaged satisfies the months check without any market months, so a refusal below can come
    // from the price alone.
    g.line.mos_recovr = "U     ";
    g.v.plin_calc(); // right after a change of practice: nothing entered yet
    // With no price entered there is nothing to adopt, so the cap stays 0 and the next calculation
    // can still set it.
    EXPECT_EQ(g.line.price_cap, Decimal());
    g.line.price = dec("7.25");
    g.v.plin_calc();
    EXPECT_EQ(g.line.price, dec("7.25"));
    EXPECT_EQ(g.line.price_cap, dec("7.25"));
    // plin_verify returns the refusal, so false means the line is accepted: a price equal to its
    // cap passes.
    EXPECT_FALSE(g.v.plin_verify());
    g.line.price = dec("9.00");
    g.v.plin_calc();
    // The cap is no longer 0, so the higher price 9.00 does not replace it and is refused against
    // 7.25.
    EXPECT_EQ(g.line.price_cap, dec("7.25"));
    auto refused = g.v.plin_verify();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "The price for this plant is limited to $ 7.25!");
    g.line.price = dec("5.00");
    g.v.plin_calc();
    EXPECT_EQ(g.line.price_cap, dec("7.25"));
    EXPECT_EQ(g.line.price, dec("5.00"));
  }
  {
    Fixture g;
    g.line.sizetype = "D";
    g.line.sizechoice = "1 in";
    g.v.plin_calc();
    // Size and position come from the catalog entry even though its price is 0.
    EXPECT_EQ(g.line.size, "1 in");
    EXPECT_EQ(g.line.position, "2A10");
  }

  Fixture w;
  // On a written agreement plant the entered price is kept and does not become a cap, unlike the
  // unlisted sizes above.
  w.plant.w_a = "Y";
  w.line.price = dec("42.00");
  w.v.plin_calc();
  EXPECT_EQ(w.line.price, dec("42.00"));
  EXPECT_EQ(w.line.price_cap, Decimal());
}

// The box opens when the price is above the cap and the claim carries the term for the line's
// practice. The flag has three states: a blank, "e" below 1.5 times the cap and "E" from there on.
// plin_endorsABLe also rewrites the stored flag, so it has to run after a price change for the
// case of the letter to be right.
TEST(LineValuation, EndorsementFlagFollowsThePriceAndTheClaimsTerms) {
  Fixture f;
  f.claim.contndsmt = "Y";
  f.priced("25.00", "20.00");
  EndorsementBox box = f.v.plin_endorsABLe();
  EXPECT_TRUE(box.enabled);
  EXPECT_FALSE(box.upper);
  f.v.toggleEndorsement();
  EXPECT_EQ(f.line.ndsmt, "e");
  // 29.99 / 20.00 is 1.4995, just short of the factor, so the letter stays lower case.
  f.line.price = dec("29.99");
  EXPECT_FALSE(f.v.plin_endorsABLe().upper);
  EXPECT_EQ(f.line.ndsmt, "e");
  f.line.price = dec("30.00"); // 1.5 × the cap: upper case
  EXPECT_TRUE(f.v.plin_endorsABLe().upper);
  EXPECT_EQ(f.line.ndsmt, "E");
  // Toggling off stores one blank, not an empty string.
  f.v.toggleEndorsement();
  EXPECT_EQ(f.line.ndsmt, " ");
  // The letter passed in does not decide the case: at 30.00 over 20.00 the flag is stored as "E".
  f.v.setEndorsement('e');
  EXPECT_EQ(f.line.ndsmt, "E");
  // A price equal to the cap needs no endorsement, so the box closes and the flag already set is
  // cleared.
  f.line.price = dec("20.00");
  EXPECT_FALSE(f.v.plin_endorsABLe().enabled);
  EXPECT_EQ(f.line.ndsmt, " ");

  // Field-grown lines follow the field term, not the container one.
  Fixture g;
  g.claim.contndsmt = "Y";
  g.line.sizetype = "D";
  g.priced("25.00", "20.00");
  EXPECT_FALSE(g.v.plin_endorsABLe().enabled);
  g.claim.fieldndsmt = "Y";
  EXPECT_TRUE(g.v.plin_endorsABLe().enabled);

  Fixture w;
  w.claim.contndsmt = "Y";
  w.plant.w_a = "Y";
  // The price is above a cap of 0, yet a written agreement line has no maximum to endorse past, so
  // the box stays closed.
  w.priced("25.00", "0");
  EXPECT_FALSE(w.v.plin_endorsABLe().enabled);
}

// A case starts from a valid line and `arrange` spoils it. The number names the check expected to
// refuse, which also fixes the order when a line breaks more than one rule.
struct VerifyCase {
  const char *name;
  std::function<void(Fixture &)> arrange;
  int check; // 0: stored
  const char *message;
  LineField cursor;
};

TEST(LineValuation, ChecksRunInOrderWithTheirMessagesAndCursor) {
  // The base line the cases lean on: 4 plants, so a rehab of 5 is too many, and 3 of 12 months, so
  // the loss is 10.00 − 7.50 = 2.50 per plant, the limit for the uninsured amount.
  auto valid = [](Fixture &f) {
    f.priced("10.00", "10.00");
    f.line.qty = 4;
    f.line.mos_recovr = "  3.00";
    f.line.mos_market = dec("12");
    f.v.plin_calc();
  };
  const std::vector<VerifyCase> cases = {
      {"valid", [](Fixture &) {}, 0, "", LineField::none},
      {"no months", [](Fixture &f) { f.line.mos_recovr = "      "; }, 1, "You must make an entry in Months to Recover",
       LineField::mos_recovr},
      {"salvage not lower",
       [](Fixture &f) {
         f.line.mos_recovr = "S     ";
         // Equal to the price is not lower, so 10.00 after loss on a price of 10.00 is refused.
         f.line.price_a = dec("10.00");
       },
       2, "You must specify a lower price after loss for Salvage", LineField::price_a},
      {"must be endorsed",
       [](Fixture &f) {
         f.claim.contndsmt = "Y";
         f.line.price_cap = dec("20.00");
         f.line.price = dec("25.00");
       },
       3,
       "The price for this plant must be endorsed or it will be limited to $ 20.00!; Press E to endorse or use the "
       "space bar to toggle the endorsement on or off.",
       LineField::ndsmt},
      {"endorsed passes",
       [](Fixture &f) {
         f.claim.contndsmt = "Y";
         f.line.price_cap = dec("20.00");
         f.line.price = dec("25.00");
         f.line.ndsmt = "e";
       },
       0, "", LineField::none},
      {"limited",
       [](Fixture &f) {
         // Without the claim's endorsement term the same price gets a different message, and the
         // cursor goes to the price because endorsing is no way out.
         f.line.price_cap = dec("20.00");
         f.line.price = dec("25.00");
       },
       3, "The price for this plant is limited to $ 20.00!", LineField::price},
      {"rehab above qty", [](Fixture &f) { f.line.rehab = 5; }, 4, "The rehab quantity exceeds the number of plants",
       LineField::rehab},
      {"rehab on dead",
       [](Fixture &f) {
         // One plant is within the quantity of 4, so check 4 passes and check 5 is the one that
         // refuses.
         f.line.rehab = 1;
         f.line.mos_recovr = "D     ";
       },
       5, "Rehab quantity is not allowed on Undamaged, Salvage, or Dead Plants", LineField::rehab},
      {"rehab on salvage",
       [](Fixture &f) {
         f.line.rehab = 1;
         f.line.mos_recovr = "S     ";
         f.line.price_a = dec("4.00");
       },
       5, "Rehab quantity is not allowed on Undamaged, Salvage, or Dead Plants", LineField::rehab},
      {"rehab on undamaged",
       [](Fixture &f) {
         f.line.rehab = 1;
         f.line.mos_recovr = "U     ";
       },
       5, "Rehab quantity is not allowed on Undamaged, Salvage, or Dead Plants", LineField::rehab},
      {"uninsured over the loss",
       [](Fixture &f) {
         f.line.uninsured = "Y";
         f.line.amt_unins = dec("2.60");
       },
       6, "The uninsured loss is limited to $ 2.50!", LineField::amt_unins},
      {"uninsured full loss on dead",
       [](Fixture &f) {
         f.line.mos_recovr = "D     ";
         // Recalculating after the change to dead brings the price after loss to 0.00, so the loss
         // is the full 10.00 and an uninsured amount equal to it is allowed.
         f.v.plin_calc();
         f.line.uninsured = "Y";
         f.line.amt_unins = dec("10.00");
       },
       0, "", LineField::none},
      {"zone below the plant", [](Fixture &f) { f.claim.zone = "04B"; }, 7,
       "This practice is not insurable for  ; Jefferson in HZ 04B!", LineField::none},
      {"not insured", [](Fixture &f) { f.claim.coninstype = 1; }, 8, "This Crop is not insured.", LineField::none},
      {"written agreement on cat",
       [](Fixture &f) {
         f.plant.w_a = "Y";
         f.claim.coninstype = 2;
       },
       8, "Written Agreements can't be insured on Cat. policies", LineField::none},
      {"field grown not insured",
       [](Fixture &f) {
         f.line.sizetype = "S";
         f.claim.fginstype = 1;
       },
       9, "This Crop is not insured.", LineField::none},
      {"field ID last",
       [](Fixture &f) {
         f.line.field_id = "  ";
         f.claim.fginstype = 1; // another practice's type does not matter
       },
       10, "Field ID must be specified.", LineField::field_id},
      {"field ID after the zone",
       [](Fixture &f) {
         f.line.field_id = "  ";
         f.claim.zone = "04B";
       },
       7, "This practice is not insurable for  ; Jefferson in HZ 04B!", LineField::none},
      {"field ID after the rehab",
       [](Fixture &f) {
         f.line.field_id = "  ";
         f.line.rehab = 5;
       },
       4, "The rehab quantity exceeds the number of plants", LineField::rehab},
  };
  for (const VerifyCase &c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // The valid line is calculated before the case changes it, so amounts derived from a changed
    // field stay old unless the case recalculates.
    valid(f);
    c.arrange(f);
    auto refusal = f.v.plin_verify();
    if (c.check == 0) {
      EXPECT_EQ(refusal, std::nullopt) << (refusal ? refusal->message : "");
      continue;
    }
    // Stops before the refusal is dereferenced when the line was accepted by mistake.
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->check, c.check);
    EXPECT_EQ(refusal->message, c.message);
    EXPECT_EQ(refusal->cursor, c.cursor);
  }
}

TEST(LineValuation, UninsuredLossRules) {
  Fixture f;
  f.priced("10.00", "10.00");
  f.line.qty = 3;
  f.v.leaveMosRecovr("3");
  f.line.mos_market = dec("12");
  f.v.plin_calc();
  // The amounts below rest on this loss of 2.50 per plant, so the test ends here if it is wrong.
  ASSERT_EQ(f.line.price_a, dec("7.50"));
  f.line.uninsured = "Y";
  f.v.leaveUninsured(); // the whole loss per plant by default
  EXPECT_EQ(f.line.amt_unins, dec("2.50"));
  EXPECT_EQ(f.line.subtotal_u, Decimal(8)); // 7.50 rounds up
  // The hint names the first amount that is too high, one cent above the loss of 2.50.
  EXPECT_EQ(f.v.amtUninsHint(), "Enter amt. due to uninsured loss.  Must be less than 2.51");
  // Flag and amount drive each other: leaving the amount at 0 turns the flag to "N", a positive
  // amount turns it to "Y", and leaving the flag at "N" clears the amount and its subtotal.
  f.line.amt_unins = Decimal();
  f.v.leaveAmtUnins();
  EXPECT_EQ(f.line.uninsured, "N");
  f.line.amt_unins = dec("1.00");
  f.v.leaveAmtUnins();
  EXPECT_EQ(f.line.uninsured, "Y");
  f.line.uninsured = "N";
  f.v.leaveUninsured();
  EXPECT_EQ(f.line.amt_unins, Decimal());
  EXPECT_EQ(f.line.subtotal_u, Decimal());

  // An undamaged line can have no uninsured loss: the box is skipped and cleared.
  f.line.uninsured = "Y";
  f.line.amt_unins = dec("1.00");
  f.line.subtotal_u = Decimal(3);
  f.v.leaveMosRecovr("U");
  EXPECT_EQ(f.line.uninsured, "N") << "cleared without the box being entered";
  EXPECT_EQ(f.line.amt_unins, Decimal());
  EXPECT_EQ(f.line.subtotal_u, Decimal());
  EXPECT_FALSE(f.v.plin_verify());
  f.line.uninsured = "Y";
  f.line.amt_unins = dec("1.00");
  // False tells the caller to skip the box; the call itself clears the flag and amount that were
  // set just before.
  EXPECT_FALSE(f.v.enterUninsured());
  EXPECT_EQ(f.line.uninsured, "N");
  EXPECT_EQ(f.line.amt_unins, Decimal());
}

TEST(LineValuation, NewLineKeepsAReducedPriceOnlyWhenTheAdjusterSaysSo) {
  struct Case {
    const char *price, *cap;
    bool answer;
    const char *asked; // nullptr: no question
    const char *want;
  };
  const std::vector<Case> cases = {
      {"8.00", "10.00", true, "Continue using reduced price of $8.00 instead of $10.00?", "8.00"},
      {"8.00", "10.00", false, "Continue using reduced price of $8.00 instead of $10.00?", "10.00"},
      {"10.00", "10.00", true, nullptr, "10.00"},
      {"25.00", "10.00", true, nullptr, "10.00"}, // an endorsed price is not carried over
      {"15.00", "0", true, nullptr, "0"},         // a written agreement line starts at 0
  };
  for (const Case &c : cases) {
    Fixture f;
    f.priced(c.price, c.cap);
    std::vector<std::string> asked;
    // The callback stands in for the adjuster: it records the question and gives the row's answer,
    // so the test sees both whether a question was put and what came of it.
    f.v.settleNewLinePrice([&](const std::string &q) {
      asked.push_back(q);
      return c.answer;
    });
    EXPECT_EQ(f.line.price, dec(c.want)) << c.price;
    EXPECT_EQ(asked, c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{}) << c.price;
  }
}

// The copy (an endorsement withdrawn) and the import (a price above the cap) lower a price to its
// cap; the price after loss is then made to 2 places, as the line entry makes it, and the
// subtotals from what is stored.
TEST(LineValuation, APriceLoweredToTheCapIsValuedAsTheLineEntryValuesIt) {
  // In the first row 10.05 × 55 % rounds to 5.53, leaving a loss of 4.52, and the uninsured 9.00
  // is cut to that. The subtotal uses the rounded price: 1000 × 5.53 = 5530, where the unrounded
  // 5.5275 would give 5528.
  struct Case {
    const char *cap, *pct, *qty, *unins;
    const char *price_a, *amt_unins, *subtotal, *subtotal_a, *subtotal_u;
  } cases[] = {
      {"10.05", "55", "1000", "9.00", "5.53", "4.52", "10050", "5530", "4520"}, // 5.5275 rounds up
      {"10.05", "55", "1000", "1.00", "5.53", "1.00", "10050", "5530", "1000"}, // uninsured amount within the loss
      {"8.00", "100", "3", "2.00", "8.00", "0.00", "24", "24", "0"},             // no loss: nothing uninsured
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.price_a);
    const LoweredToCap l = lowerToCap(dec(c.cap), dec(c.pct), dec(c.qty), dec(c.unins));
    EXPECT_EQ(l.price, dec(c.cap));
    EXPECT_EQ(l.price_a, dec(c.price_a));
    EXPECT_EQ(l.amt_unins, dec(c.amt_unins));
    EXPECT_EQ(l.subtotal, dec(c.subtotal));
    EXPECT_EQ(l.subtotal_a, dec(c.subtotal_a));
    EXPECT_EQ(l.subtotal_u, dec(c.subtotal_u));
  }
  // Exactly 1.5 times the cap already counts as upper case; one cent less does not.
  EXPECT_TRUE(upperEndorsement(dec("15.00"), dec("10.00")));
  EXPECT_FALSE(upperEndorsement(dec("14.99"), dec("10.00")));
  EXPECT_EQ(monthsLetter("S     "), 'S');
  // A numeric entry has no letter, which is reported as the character code 0.
  EXPECT_EQ(monthsLetter("  3.00"), 0);
}

} // namespace
} // namespace core::worksheet
