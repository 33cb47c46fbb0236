#include "core/catalog/zones.h"

#include <gtest/gtest.h>

namespace cat = core::catalog;

namespace {

struct EndCase {
  const char *field, *low, *high;
};

TEST(Zones, EndsOfAZoneFieldAreNormalisedTexts) {
  const EndCase cases[] = {
      {"04A-07B", "04A", "07B"},
      {"5-8", " 5A", " 8B"},       // no letters: A at the low end, B at the high end
      {"07", "07A", "07B"},        // a single zone is both ends
      {"04A - 07B", "04A", "07B"}, // " 07" after the dash gets its letter back only by the letter rule
      {"04A-07B9", "04A", "07B"},  // at most 3 characters after the dash
      {"04A-07 B", "04A", "07B"},  // "07 " has no letter; the "B" beyond it is not read
      {"06B", "06B", "06B"},
      {"", "  A", "  B"},
      {"       ", "  A", "  B"},
      {" 9B", " 9B", " 9B"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(cat::first(c.field), c.low);
    EXPECT_EQ(cat::xlast(c.field), c.high);
  }
}

TEST(Zones, LowAndHighZonesFallBackToTheOtherField) {
  EXPECT_EQ(cat::lowzone("04A-05B", "06A-08B"), "04A");
  EXPECT_EQ(cat::lowzone("", "06A-08B"), "06A");
  EXPECT_EQ(cat::hizone("04A-05B", "06A-08B"), "08B");
  EXPECT_EQ(cat::hizone("04A-05B", ""), "05B");
  EXPECT_EQ(cat::lowzone("", "07"), "07A");
  EXPECT_EQ(cat::hizone("", "07"), "07B");
  EXPECT_EQ(cat::lowzone("", ""), "  A");
  EXPECT_EQ(cat::hizone("", ""), "  B");
}

TEST(Zones, ComparisonIsByTextNotByNumber) {
  EXPECT_TRUE(cat::CHK_LOWHZ("10A", " 9B")); // " 9B" < "10A"
  EXPECT_TRUE(cat::chk_hiHZ(" 9B", "10A"));
  EXPECT_FALSE(cat::CHK_LOWHZ(" 5A", "04A")); // the one-digit form is the lesser whatever the numbers
  EXPECT_FALSE(cat::chk_hiHZ("07B", " 8B"));
  EXPECT_TRUE(cat::CHK_LOWHZ("06A", "06A")); // both ends included
  EXPECT_TRUE(cat::chk_hiHZ("08B", "08B"));
  EXPECT_TRUE(cat::CHK_LOWHZ("6", " 6A")); // the location zone is normalised too
  EXPECT_FALSE(cat::chk_hiHZ("6", " 6A"));
}

struct InsureCase {
  const char *pkg, *zone, *cont_req, *cont_nreq, *grnd_req, *sk;
  bool insurable;
};

TEST(Insure, DecidesByPracticeStorageCodeAndZones) {
  const InsureCase cases[] = {
      {"Container", "06B", "04A-05B", "06A-08B", "", "A1 ", true},
      {"Container", "09A", "04A-05B", "06A-08B", "", "A1 ", false},
      {"Container", "03B", "04A-05B", "06A-08B", "", "A1 ", false},
      {"Container", "04A", "04A-05B", "06A-08B", "", "A1 ", true},
      {"Container", "08B", "04A-05B", "06A-08B", "", "A1 ", true},
      {"Container", "05A", "", "05", "", "A1 ", true},
      {"Container", "06B", "04A-05B", "06A-08B", "", "XX ", false},
      {"Container", "06B", "04A-05B", "06A-08B", "", "XX1", false},
      {"Container", "06B", "04A-05B", "06A-08B", "", "X1 ", true},
      {"Container", "06B", "", "", "", "A1 ", false}, // every numbered zone is above "  B"
      {"Container", "07B", "", "5-8", "", "A1 ", false}, // "07B" > " 8B"
      {"Container", " 7B", "", "5-8", "", "A1 ", true},
      {"Container", "07A", "", "07", "", "A1 ", true},
      {"Container", "04B", "04A-05B", "", "", "A1 ", true}, // blank cont_nreq: high end of cont_req
      {"Container", "06A", "04A-05B", "", "", "A1 ", false},
      {"Field-Cal", "05B", "", "", "06A", "XX ", false},
      {"Field-H/W", "06A", "", "", "06A", "XX ", true}, // the storage code concerns containers only
      {"Field-Cal", "11B", "", "", "06A", "A1 ", true}, // no upper bound
      {"Field-H/W", "04A", "", "", "", "A1 ", true},    // blank grnd_req: low end "  A"
      {"Field-Cal", "03A", "", "", "9", "A1 ", true},  // " 9A" is below every two-digit zone
      {"Container", "07A", "4-5", "6-8", "", "A1 ", false}, // "07A" > " 8B", though 7 lies in 6-8
      {"Field-Cal", "04A", "01A-03B", "04A-09B", "06A-08B", "A1 ", false}, // only grnd_req counts
      {"Field-Cal", "09A", "", "", "06A-08B", "A1 ", true},                // its high end is not used
      {"Other", "01A", "", "", "11B", "XX ", true},
      {"container", "01A", "", "", "", "XX ", true}, // neither "Container" nor "Field"
      {"", "01A", "", "", "", "XX ", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pkg << " in " << c.zone << " req=" << c.cont_req
                                      << " nreq=" << c.cont_nreq << " grnd=" << c.grnd_req << " sk=" << c.sk);
    EXPECT_EQ(cat::insure(c.pkg, c.zone, c.sk, c.cont_req, c.cont_nreq, c.grnd_req), c.insurable);
  }
}

} // namespace
