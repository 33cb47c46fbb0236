/*
 * Checks the decimal type on exact products, rounding, parsing, division and comparison. Most
 * results are compared as text, because equality goes by value alone and would not notice a wrong
 * number of decimals.
 */
#include "tables/decimal.h"

#include <gtest/gtest.h>

using tables::Decimal;

namespace {

// For valid literals only: the parse result is dereferenced unchecked.
Decimal d(const char *s) { return *Decimal::parse(s); }

TEST(Decimal, ExactProductRoundsHalfAwayFromZero) {
  Decimal p = d("12.50") * d("1.15");
  EXPECT_EQ(p, d("14.375"));
  // A product keeps the decimals of both factors, 2 + 2 = 4.
  EXPECT_EQ(p.toString(), "14.3750");
  EXPECT_EQ(p.round(2).toString(), "14.38");
  // 1 / 8 is 0.1250, times 100 is 12.5000, and the half rounds up to 13.
  EXPECT_EQ(Decimal(1).divide(8, 4).operator*(100).round(0).toString(), "13");
  EXPECT_EQ((-p).round(2).toString(), "-14.38");
}

TEST(Decimal, ParsesFieldTextAndRefusesGarbage) {
  struct Case { const char *text; const char *value; };
  for (Case c : {Case{"   12.50", "12.50"}, {"-3", "-3"}, {".5", "0.5"}, {"", "0"}, {"      ", "0"},
                 {"+7.", "7"}, {"0001.10", "1.10"}}) {
    auto v = Decimal::parse(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->toString(), c.value) << c.text;
  }
  // The last text has 20 digits, more than 64 bits can hold.
  for (const char *bad : {"*****", "1.2.3", "12a", "-", ".", "1 2", "99999999999999999999"})
    EXPECT_FALSE(Decimal::parse(bad)) << bad;
}

TEST(Decimal, RoundingTable) {
  struct Case { const char *value; int places; const char *rounded; };
  // Rounding does not pad, so 1.2 stays as it is, while rescale below does. A result of zero loses
  // its minus sign.
  for (Case c : {Case{"12.5", 0, "13"}, {"-12.5", 0, "-13"}, {"12.49", 0, "12"}, {"0.005", 2, "0.01"},
                 {"2.675", 2, "2.68"}, {"1.2", 2, "1.2"}, {"-0.004", 2, "0.00"}, {"99.995", 2, "100.00"}})
    EXPECT_EQ(d(c.value).round(c.places).toString(), c.rounded) << c.value;
  EXPECT_EQ(d("2.5").rescale(2).toString(), "2.50");
  EXPECT_EQ(d("2.579").truncate(2).toString(), "2.57");
  EXPECT_EQ(d("-7.9").wholePart(), -7);
}

TEST(Decimal, DivisionAndComparison) {
  EXPECT_EQ(Decimal(2).divide(3, 2).toString(), "0.67");
  EXPECT_EQ(Decimal(-2).divide(3, 2).toString(), "-0.67");
  EXPECT_EQ(d("1.50").divide(d("0.25"), 0).toString(), "6");
  EXPECT_THROW(Decimal(1).divide(0, 2), std::domain_error);
  EXPECT_EQ(d("1.50"), d("1.5"));
  EXPECT_LT(d("1.499"), d("1.5"));
  EXPECT_EQ((d("0.1") + d("0.2")).toString(), "0.3");
  EXPECT_EQ((d("5") - d("0.25")).toString(), "4.75");
}

} // namespace
