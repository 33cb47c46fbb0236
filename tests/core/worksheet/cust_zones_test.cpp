// The entry rules of a written agreement plant's hardiness zones, case by case.
#include "core/worksheet/cust_zones.h"

#include <gtest/gtest.h>

namespace {

using namespace core::worksheet;

// An accepted entry loses the blanks around its zones and gets two-digit numbers; a refused one is
// just trimmed and put in upper case. A dash with one side empty leaves a single zone, and a lone
// dash leaves nothing. The entry splits at its first dash, so 5A--7B complains of -7B. Each zone
// is checked before their order, so 13-5 names 13 and is not called a bad range.
TEST(WrittenAgreementZones, ContainerEntriesAreCheckedAndNormalised) {
  struct Case {
    const char *typed, *entry, *message;
  } cases[] = {
      {"", "", ""},
      {"5A-7B", "05A-07B", ""},
      {" 5a-7b ", "05A-07B", ""},
      {"5A - 7B", "05A-07B", ""},
      {"5-7", "05-07", ""},
      {"10A-11B", "10A-11B", ""},
      {"11B", "11B", ""},
      {"05", "05", ""},
      {"1", "01", ""},
      {"5A-", "05A", ""},
      {"-5A", "05A", ""},
      {"-", "", ""},
      {"5A-5B", "05A-05B", ""},
      {"5B-7A", "05B-07A", ""},
      {"7-5", "7-5", "Not a valid range"},
      {"5B-5A", "5B-5A", "Not a valid range"},
      {"5-5", "5-5", "Not a valid range"},
      {"5A-5A", "5A-5A", "Not a valid range"},
      {"12", "12", "12 is not a valid zone"},
      {"0", "0", "0 is not a valid zone"},
      {"0A", "0A", "0A is not a valid zone"},
      {"B", "B", "B is not a valid zone"},
      {"5-12", "5-12", "12 is not a valid zone"},
      {"13-5", "13-5", "13 is not a valid zone"},
      {"5A--7B", "5A--7B", "-7B is not a valid zone"},
      {"5 A", "5 A", "5 A is not a valid zone"},
      {"5C", "5C", "This field contains illegal characters!"},
      {"5a,6", "5A,6", "This field contains illegal characters!"},
  };
  for (const auto &c : cases) {
    const ZoneEntry z = CONTZONE(c.typed);
    EXPECT_EQ(z.entry, c.entry) << '"' << c.typed << '"';
    EXPECT_EQ(z.message, c.message) << '"' << c.typed << '"';
  }
}

// Zones step by halves when lettered, so 7B is followed by 8A and 7A by 7B; without letters 7 is
// followed by 8. If either entry is blank there is nothing to compare. The messages are matched
// exactly, and their blanks and semicolons differ from row to row.
TEST(WrittenAgreementZones, TheNotRequiredRangeBeginsRightAfterTheRequiredOne) {
  struct Case {
    const char *req, *nreq, *message;
  } cases[] = {
      {"5A-7B", "8A-9B", ""},
      {"5A-7A", "7B-9B", ""},
      {"5-7", "8-9", ""},
      {"05A-07B", "08A-09B", ""},
      {"7", "8", ""},
      {"", "8A", ""},
      {"5A-7B", "", ""},
      {"5A-7B", "7B-9B", "There is an overlap between required zone;7B and not required zone;7B!"},
      {"5A-7B", "7A", "There is an overlap between required zone;7B and not required zone;7A!"},
      {"5-7", "7-9", "There is an overlap between required zone;7 and not required zone;7!"},
      {"5A-7B", "6", "There is an overlap between required zone; 7B;and not required zone; 6!"},
      {"5A-7B", "9A", "There is a gap between required zone;7B and not required zone;9A!"},
      {"5A-7A", "8A", "There is a gap between required zone;7A;and not required zone;8A!"},
      {"5A-7B", "8B-9B", "There is a gap between required zone;7B;and not required zone;8B!"},
  };
  for (const auto &c : cases) EXPECT_EQ(CHKGAP(c.req, c.nreq), c.message) << c.req << " / " << c.nreq;
}

// Characters are checked first, so 5C gives the same message for AN as for DS. Then the crop type
// decides: AN and HP must be left blank, while DS and DT need one single zone, not a range.
TEST(WrittenAgreementZones, TheFieldMinimumZoneDependsOnTheCropType) {
  struct Case {
    const char *typed, *ccode, *message, *entry;
  } cases[] = {
      {"", "DS", "Please provide a valid inground hardiness zone.", ""},
      {"  ", "DT", "Please provide a valid inground hardiness zone.", ""},
      {"", "AN", "", ""},
      {"", "HP", "", ""},
      {"6A", "HP", "HP is not insurable inground.;Leave field Blank.", "6A"},
      {"6A", "AN", "AN is not insurable inground.;Leave field Blank.", "6A"},
      {"6a", "DS", "", "06A"},
      {"11", "DS", "", "11"},
      {"5A-7B", "DS", "This is not a valid Hardiness zone!", "5A-7B"},
      {"12", "DS", "This is not a valid Hardiness zone!", "12"},
      {"0", "DS", "This is not a valid Hardiness zone!", "0"},
      {"5C", "DS", "This field contains illegal characters!", "5C"},
      {"5C", "AN", "This field contains illegal characters!", "5C"},
  };
  for (const auto &c : cases) {
    // CHKINGR rewrites the entry it is given, so it needs a string of its own: 6a comes back as
    // 06A, but a refused 12 stays 12.
    std::string entry = c.typed;
    EXPECT_EQ(CHKINGR(entry, c.ccode), c.message) << c.typed << " / " << c.ccode;
    EXPECT_EQ(entry, c.entry) << c.typed << " / " << c.ccode;
  }
}

TEST(WrittenAgreementZones, SingleZonesAndRanges) {
  for (const char *zone : {"1", "01", "1A", "01B", "9", "09B", "10", "11A", "11B"}) EXPECT_EQ(vldzone(zone), "") << zone;
  // An empty zone is refused here, although CONTZONE accepts an empty entry.
  for (const char *zone : {"0", "00", "12", "111", "1C", "0B", "A", ""})
    EXPECT_EQ(vldzone(zone), std::string(zone) + " is not a valid zone") << zone;
  struct Range {
    const char *low, *high;
    bool ascends;
  } ranges[] = {{"5A", "5B", true}, {"5", "6", true}, {"5B", "6A", true}, {"5B", "5A", false},
                {"5", "5", false},   {"7", "5", false}, {"05A", "5B", true}};
  // The high zone is the first argument. An empty result means the range ascends; equal zones do
  // not, and a leading zero makes no difference, so 05A to 5B passes.
  for (const auto &r : ranges) EXPECT_EQ(asczones(r.high, r.low).empty(), r.ascends) << r.low << "-" << r.high;
}

} // namespace
