/*
 * Checks how a price cap is formed: a size's base price times the plant's factor for that size
 * type, rounded to cents. The first tests cover the free functions for rounding, factor choice and
 * the mapping between size types and practice texts. The fixture then runs PriceSchedule over two
 * small tables, one with sizes and prices per crop type and one with factors per plant. Its rows
 * are stored out of order, so that sorted results and stored order can be told apart.
 */
#include "core/catalog/price_schedule.h"

#include "support/catalog_fixture.h"

#include <gtest/gtest.h>

namespace cat = core::catalog;
using tables::Decimal;
using namespace testing_support;

namespace {

Decimal dec(const char *s) { return Decimal::parse(s).value(); }

TEST(PriceCap, IsTheExactProductRoundedToCents) {
  // A half cent is rounded away from zero, for negative amounts too. The product has to be exact
  // before rounding, because a tiny binary error just below a half would lose a cent.
  const struct {
    const char *base, *factor, *cap;
  } cases[] = {
      {"12.50", "1.15", "14.38"}, // 14.375: the half goes up, where binary floating point gives 14.37
      {"1.10", "1.05", "1.16"},   // 1.155
      {"10.00", "1.00", "10.00"},
      {"10.00", "0.90", "9.00"},
      {"10.00", "1.25", "12.50"},
      {"10.00", "0", "0.00"},
      {"0.05", "0.5", "0.03"},
      {"0.05", "0.1", "0.01"}, // 0.005
      {"0.04", "0.1", "0.00"}, // 0.004
      {"99999.99", "1", "99999.99"},
      {"-2.50", "1.01", "-2.53"}, // -2.525: away from zero
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.base << " x " << c.factor);
    const Decimal cap = cat::maxPrice(dec(c.base), dec(c.factor));
    // Comparing the text as well as the scale catches a cap that is equal in value but printed
    // without its two decimals, such as "0" for "0.00".
    EXPECT_EQ(cap.toString(), c.cap);
    EXPECT_EQ(cap.scale(), 2);
  }
}

TEST(PriceCap, FactorFollowsTheSizeType) {
  // The factors are given in the order C, D, S. Any size type other than "C" or "D", even a blank
  // one, takes the third.
  const cat::PriceFactors f{dec("1.00"), dec("0.90"), dec("1.25")};
  EXPECT_EQ(cat::factorFor(f, "C"), dec("1.00"));
  EXPECT_EQ(cat::factorFor(f, "D"), dec("0.90"));
  EXPECT_EQ(cat::factorFor(f, "S"), dec("1.25"));
  EXPECT_EQ(cat::factorFor(f, "X"), dec("1.25"));
  EXPECT_EQ(cat::factorFor(f, ""), dec("1.25"));
}

TEST(Practices, TextsLabelsChoicesAndTheWayBack) {
  // "X" shares its texts and choice with "S", so the way back cannot restore it: "X" gives
  // "Field-H/W", which gives "S".
  const struct {
    const char *sizetype, *pkg, *label;
    int choice;
  } cases[] = {
      {"C", "Container", "Container", 1},
      {"D", "Field-Cal", "Field-Caliper", 2},
      {"S", "Field-H/W", "Field-High/Wide", 3},
      {"X", "Field-H/W", "Field-High/Wide", 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sizetype);
    EXPECT_EQ(cat::pkgOfSizeType(c.sizetype), c.pkg);
    EXPECT_EQ(cat::practiceLabel(c.sizetype), c.label);
    EXPECT_EQ(cat::choiceOfSizeType(c.sizetype), c.choice);
  }
  EXPECT_EQ(cat::sizeTypeOfChoice(1), "C");
  EXPECT_EQ(cat::sizeTypeOfChoice(2), "D");
  EXPECT_EQ(cat::sizeTypeOfChoice(3), "S");

  // The match is case-sensitive: "Cont" is enough for "C", "H/W" anywhere gives "S", and whatever
  // is left, including a blank text, falls to "D".
  const struct {
    const char *pkg, *sizetype;
  } back[] = {{"Container", "C"}, {"Cont", "C"}, {"Field-Cal", "D"}, {"Field-H/W", "S"},
              {"Field-High/Wide", "D"}, // only "H/W" marks height and width
              {"F H/W", "S"},           {"", "D"},          {"container", "D"}};
  for (const auto &b : back) {
    SCOPED_TRACE(b.pkg);
    EXPECT_EQ(cat::sizeTypeOfPkg(b.pkg), b.sizetype);
  }

  EXPECT_TRUE(cat::isContainerPractice("Container"));
  // This test is stricter than sizeTypeOfPkg, which accepts "Cont" as a container.
  EXPECT_FALSE(cat::isContainerPractice("Cont"));
  EXPECT_TRUE(cat::isFieldPractice("Field-Cal"));
  EXPECT_TRUE(cat::isFieldPractice("Field-H/W"));
  EXPECT_FALSE(cat::isFieldPractice("F"));
}

// Two crop types; the AN sizes are appended out of order so that only the order can sort them.
class PriceScheduleTest : public ::testing::Test {
protected:
  // Members are built in declaration order and destroyed in reverse. The folder must come before
  // the tables made in it, and both tables before the schedule, which is constructed from them.
  TempFolder folder;
  // Each row holds crop type, size type, position, size and base price.
  std::unique_ptr<tables::Table> cropp = makeCropp(folder, {
                                                               {"AN", "S", "3A00", "18-24 in", "8.00"},
                                                               {"AN", "C", "7Q50", "#5", "20.00"},
                                                               {"DT", "D", "1A00", "1 in", "40.00"},
                                                               {"AN", "D", "2A00", "1 in", "30.00"},
                                                               {"AN", "C", "1A10", "#1", "12.50"},
                                                               {"AN", "C", "1A05", "#10", "10.00"},
                                                           });
  // Each row holds the plant number, its crop type and the factors for C, D and S.
  std::unique_ptr<tables::Table> pricf = makePricf(folder, {
                                                               {100, "AN", "1.15", "0.90", "1.25"},
                                                               {200, "DT", "1.000", "2.000", "3.000"},
                                                           });
  cat::PriceSchedule schedule{*cropp, *pricf};
};

TEST_F(PriceScheduleTest, SizesOfAPracticeComeInPositionOrder) {
  // The order is that of the positions 1A05, 1A10 and 7Q50, not of the size texts or of the table.
  EXPECT_EQ(schedule.sizes("AN", "C"), (std::vector<std::string>{"#10", "#1", "#5"}));
  EXPECT_EQ(schedule.sizes("AN", "D"), (std::vector<std::string>{"1 in"}));
  // "X" is looked up literally here and is not treated as "S", as the practice functions do.
  EXPECT_TRUE(schedule.sizes("AN", "X").empty());
  EXPECT_TRUE(schedule.sizes("HP", "C").empty());
}

TEST_F(PriceScheduleTest, FirstStoredSizeIsTheTablesNotThePositions) {
  // "#5" has the highest position of the AN containers but is stored before the others.
  EXPECT_EQ(schedule.firstStored("AN", "C")->size, "#5");
  EXPECT_EQ(schedule.firstStored("AN", "D")->position, "2A00");
  EXPECT_FALSE(schedule.firstStored("HP", "C"));
}

TEST_F(PriceScheduleTest, PriceListOrdersBySizeTypeThenPosition) {
  const auto rows = schedule.priceList(100, "AN");
  // The loop below indexes both arrays by row, so a wrong count has to end the test here.
  ASSERT_EQ(rows.size(), 5u);
  // Each cap uses the factor of its own size type: 12.50 × 1.15 = 14.375, shown as 14.38, then
  // 30.00 × 0.90 = 27.00 and 8.00 × 1.25 = 10.00.
  const struct {
    const char *position, *size, *practice, *cap, *sizetype;
  } want[] = {
      {"1A05", "#10", "Container", "11.50", "C"},  {"1A10", "#1", "Container", "14.38", "C"},
      {"7Q50", "#5", "Container", "23.00", "C"},   {"2A00", "1 in", "Field-Caliper", "27.00", "D"},
      {"3A00", "18-24 in", "Field-High/Wide", "10.00", "S"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].position, want[i].position);
    EXPECT_EQ(rows[i].size, want[i].size);
    EXPECT_EQ(rows[i].practice, want[i].practice);
    EXPECT_EQ(rows[i].priceCap.toString(), want[i].cap);
    EXPECT_EQ(rows[i].sizetype, want[i].sizetype);
  }
}

TEST_F(PriceScheduleTest, TheCropTypeIsTheCallersNotTheFactorRecords) {
  // Plant 100 is AN in vx_pricf; an office that lists it as DT prices it from the DT sizes.
  const auto rows = schedule.priceList(100, "DT");
  ASSERT_EQ(rows.size(), 1u);
  // The base price comes from the DT size and the factor from plant 100: 40.00 × 0.90 = 36.00. The
  // DT factors of plant 200 would give 80.00.
  EXPECT_EQ(rows[0].priceCap.toString(), "36.00");
}

TEST_F(PriceScheduleTest, APlantWithoutFactorsHasCapsOfZero) {
  EXPECT_FALSE(schedule.hasFactors(999));
  for (const auto &row : schedule.priceList(999, "AN")) EXPECT_EQ(row.priceCap.toString(), "0.00");
  // A crop type without sizes gives an empty list even though the plant has factors; missing
  // factors give zero caps instead.
  EXPECT_TRUE(schedule.priceList(100, "HP").empty());
}

TEST_F(PriceScheduleTest, CapOfOneSizeByKeyOrBySizeText) {
  EXPECT_EQ(schedule.priceCap(100, "AN", "C", "1A10")->toString(), "14.38");
  EXPECT_EQ(schedule.priceCap(200, "DT", "D", "1A00")->toString(), "80.00");
  // An unknown position yields no value, which keeps "no such size" distinct from a cap of 0.00.
  EXPECT_FALSE(schedule.priceCap(100, "AN", "C", "9Z99").has_value());

  // Trailing blanks in the size text are ignored, but the rest must match in full.
  const auto one = schedule.findSizeByText("AN", "C", "#1         ");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->position, "1A10"); // not "#10", which comes first and begins with "#1"
  EXPECT_EQ(schedule.priceCap(100, *one).toString(), "14.38");
  // "#10" exists for AN only as a container size, so the search must respect the size type as well
  // as the text.
  EXPECT_FALSE(schedule.findSizeByText("AN", "D", "#10").has_value());
}

} // namespace
