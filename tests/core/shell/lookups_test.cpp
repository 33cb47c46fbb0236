/*
 * Checks the small lookup and input rules that the screens share. The first half covers plain
 * functions on dates, years, insurance types and crop types, which need no files. The second half
 * writes a small catalog into a temporary folder and looks up plants, states, counties and causes
 * in it. Most lookups answer a miss with an empty text, while dbf_seek answers with blanks as wide
 * as the field.
 */
#include "core/shell/lookups.h"
#include "shell_fixture.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace core::shell;

TEST(DateVer, NormalisesShortYearsAndRefusesWhatIsNoDate) {
  struct Case {
    const char *typed;
    // No value means the date was refused.
    std::optional<std::string> result;
  };
  // Two-digit years split at 50: 49 becomes 2049 and 50 becomes 1950. Month and day need two
  // digits, and the year two or four. An empty entry is accepted and comes back as the blank date
  // mask.
  const std::vector<Case> cases = {
      {"04/15/08  ", "04/15/2008"},  {"04/15/51  ", "04/15/1951"}, {"12/31/49  ", "12/31/2049"},
      {"12/31/50  ", "12/31/1950"},  {"02/29/2008", "02/29/2008"}, {"  /  /    ", "  /  /    "},
      {"          ", "  /  /    "},  {"4/15/2008 ", std::nullopt}, {"02/30/2008", std::nullopt},
      {"02/29/2007", std::nullopt},  {"13/01/2008", std::nullopt}, {"04/15/8   ", std::nullopt},
      {"04/15/200 ", std::nullopt},  {"04/15/    ", std::nullopt},
  };
  for (const auto &c : cases) {
    testing_support::FakeUi ui;
    EXPECT_EQ(date_ver(c.typed, ui), c.result) << '"' << c.typed << '"';
    if (c.result) {
      EXPECT_TRUE(ui.notices.empty()) << c.typed;
    } else {
      // A refusal shows exactly one notice, for 15 seconds; an accepted date shows none.
      ASSERT_EQ(ui.notices.size(), 1u) << c.typed;
      EXPECT_EQ(ui.noticeSeconds[0], 15);
    }
  }
  testing_support::FakeUi ui;
  // The notice quotes the date after the year was widened, so 08 appears as 2008.
  date_ver("02/30/08  ", ui);
  EXPECT_EQ(ui.notices, std::vector<std::string>{"Invalid Date -02/30/2008"});
}

TEST(YearVer, WidensOnlyShortYears) {
  // Short years have 2000 added, so 123 becomes 2123. Four digits stay as they are, and blank
  // input comes back with its blanks untouched.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"7", "2007"}, {"08", "2008"}, {"  8 ", "2008"}, {"123", "2123"}, {"1999", "1999"}, {"", ""}, {"    ", "    "}};
  for (const auto &[typed, result] : cases) EXPECT_EQ(year_ver(typed), result) << '"' << typed << '"';
}

TEST(InsuranceRules, CropAllowedAndDecodeInsType) {
  // Type 1 refuses both flags, while type 2 refuses just "Y".
  EXPECT_FALSE(CropAllowed("Y", 2));
  EXPECT_TRUE(CropAllowed("N", 2));
  EXPECT_FALSE(CropAllowed("N", 1));
  EXPECT_FALSE(CropAllowed("Y", 1));
  EXPECT_TRUE(CropAllowed("Y", 3));
  EXPECT_TRUE(CropAllowed("Y", 4));
  EXPECT_TRUE(CropAllowed("N", 0));
  // The position is the type number. Type 5 lies past the known ones and falls back to the text of
  // type 0.
  const std::vector<std::string> texts = {"Unspecified", "Not Insured", "Catastrophic", "Buy-Up by Share",
                                          "Buy-Up by Plant Type", "Unspecified"};
  for (int type = 0; type <= 5; ++type) EXPECT_EQ(DecodeInsType(type), texts[std::size_t(type)]) << type;
}

TEST(CropTypes, TwoVocabulariesKeepTheirOwnTexts) {
  const auto table = ga_croptype();
  ASSERT_EQ(table.size(), 14u);
  EXPECT_EQ(table[0].code, "AN");
  EXPECT_EQ(table[13].code, "SF");
  EXPECT_EQ(table[3].code, "CE");
  // The table label and the crop_class() text for CE are spelled differently, so each is compared
  // with its own literal; neither can be derived from the other.
  EXPECT_EQ(table[3].label, tables::text::pad("CE - Coniferous Evergreen Trees", kCropTypeLabelWidth));
  for (const auto &row : table) EXPECT_EQ(row.label.size(), kCropTypeLabelWidth);
  EXPECT_EQ(crop_class("CE"), "Coniferous Evergreeen Trees");
  EXPECT_EQ(crop_class("GC"), "Ground Cover and Vines");
  // An unknown code is echoed behind "Code ", and an empty one leaves that prefix with its
  // trailing blank.
  EXPECT_EQ(crop_class("XY"), "Code XY");
  EXPECT_EQ(crop_class(""), "Code ");
}

struct CatalogLookups : ::testing::Test {
  // The folder is declared first, so the catalog is destroyed before its folder goes.
  testing_support::TempDir dir;
  std::unique_ptr<core::catalog::Catalog> catalog;
  void SetUp() override {
    // The files must exist before the catalog is built on the folder.
    shell_testing::writeCatalog(dir.folder());
    catalog = std::make_unique<core::catalog::Catalog>(dir.folder());
  }
};

TEST_F(CatalogLookups, PlantNamesBySerial) {
  auto &bot = catalog->botnical();
  EXPECT_EQ(bcom_name(bot, 1), "Acer rubrum 'Red Sunset'"); // kind C before kind B
  EXPECT_EQ(bcom_name(bot, 2), "Ilex crenata");             // kind B when there is no C, never I
  EXPECT_EQ(bcom_name(bot, 3), "");                         // only an invalid name
  // The botanical name alone, without the cultivar that bcom_name() adds for the same serial.
  EXPECT_EQ(botonly_name(bot, 1), "Acer rubrum");
  EXPECT_EQ(invonly_name(bot, 2), "Ilex crenata nana");
  EXPECT_EQ(bcom_name(bot, 99), "");
  EXPECT_EQ(commonn(catalog->common(), 2), "Japanese Holly"); // first in stored order, not by preference
  EXPECT_EQ(commonn(catalog->common(), 99), "");
  EXPECT_EQ(dbf_seek(catalog->rsozone(), "store_code", "R1       2", "store_code"), "B2 ");
  EXPECT_EQ(dbf_seek(catalog->rsozone(), "store_code", "R9", "store_code"), "   ");
  // A function in place of the result field lets the caller take a typed value from the row found.
  EXPECT_EQ(dbf_seek(catalog->rsozone(), "store_code", "R2", [](const tables::RecordView &r) { return r.integer("serial"); }), 1);
}

TEST_F(CatalogLookups, StatesCountiesAndCausesMatchByPrefix) {
  auto nstat = catalog->openReference("vx_nstat");
  EXPECT_EQ(state2ab(*nstat, "Georgia"), "GA");
  // The start of a name is enough: "Flo" finds Florida.
  EXPECT_EQ(state2ab(*nstat, "Flo"), "FL");
  EXPECT_EQ(ab2state(*nstat, "OR"), "Oregon");
  EXPECT_EQ(ab2fips(*nstat, "FL"), "12");
  EXPECT_EQ(ab2rso(*nstat, "NV"), "R3");
  EXPECT_EQ(ab2rso(*nstat, "ZZ"), "");
  EXPECT_TRUE(NdsmtAllowed(*nstat, "FL"));
  EXPECT_FALSE(NdsmtAllowed(*nstat, "GA"));
  EXPECT_EQ(stateNames(*nstat), (std::vector<std::string>{"Florida", "Georgia", "Nevada", "Oregon"}));
  EXPECT_EQ(cnty2fips(catalog->counties(), "GA", "Appl"), "1");
  // Counties are searched within the given state, so Alachua is not found under GA.
  EXPECT_EQ(cnty2fips(catalog->counties(), "GA", "Alachua"), "");
  auto causes = catalog->openReference("causes");
  EXPECT_EQ(LOSS_cause(*causes, "02"), "Hurricane");
  EXPECT_EQ(LOSS_cause(*causes, "09"), "");
}

} // namespace
