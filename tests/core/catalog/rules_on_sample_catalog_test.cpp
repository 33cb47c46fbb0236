// The catalog rules over the sample catalog's own plants: the figures an adjuster would see.
#include "core/catalog/name_composition.h"
#include "core/catalog/price_schedule.h"
#include "core/catalog/zones.h"
#include "tables/table.h"
#include "tables/text.h"

#include <gtest/gtest.h>

using namespace core::catalog;
using tables::Decimal;
using tables::OpenMode;
using tables::Table;

namespace {

const std::string kCatalog = APPRAISAL_BINARY_DIR "/catalog/";

Decimal d(const char *s) { return *Decimal::parse(s); }

TEST(RulesOnSampleCatalog, MakenameGivesTheCatalogsOwnNames) {
  auto botnical = Table::open(kCatalog + "Botnical.dbf", OpenMode::ReadOnly);
  int checked = 0;
  botnical->scan([&](const tables::RecordView &r) {
    // The composed text may end in the blank that follows its last part; the field keeps no trailing blanks.
    EXPECT_EQ(tables::text::trimRight(makename(namePartsOf(r))), r.trimmed("name")) << "serial " << r.integer("serial");
    return ++checked, true;
  });
  EXPECT_GT(checked, 600);
}

TEST(RulesOnSampleCatalog, PriceListsOfPlantsInTheirOffices) {
  auto cropp = Table::open(kCatalog + "vx_cropp.dbf", OpenMode::ReadOnly);
  auto pricf = Table::open(kCatalog + "vx_pricf.dbf", OpenMode::ReadOnly);
  PriceSchedule schedule(*cropp, *pricf);

  // 10650 is a broadleaf evergreen (BE) in office DA: factors 2.000, 0.900 and 1.000.
  auto rows = schedule.priceList(10650, "BE");
  ASSERT_FALSE(rows.empty());
  std::string order;
  for (const PriceRow &r : rows)
    if (order.empty() || order.back() != r.sizetype[0]) order += r.sizetype[0];
  EXPECT_EQ(order, "CDS");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].sizetype == rows[i - 1].sizetype) {
      EXPECT_LT(rows[i - 1].position, rows[i].position);
    }
  }
  auto cap = [&](const char *sizetype, const char *size) {
    for (const PriceRow &r : rows)
      if (r.sizetype == sizetype && tables::text::trim(r.size) == size) return r.priceCap;
    ADD_FAILURE() << "no size " << size;
    return Decimal();
  };
  EXPECT_EQ(cap("C", "#1"), d("11.88"));    // 5.94 × 2
  EXPECT_EQ(cap("D", "1 in"), d("39.33"));  // 43.70 × 0.9
  EXPECT_EQ(schedule.priceCap(10010, "AN", "C", "7A00"), std::nullopt); // AN has no such size
  // A plant without a factor record is priced at 0 everywhere.
  EXPECT_FALSE(schedule.hasFactors(17970));
  for (const PriceRow &r : schedule.priceList(17970, "HP")) EXPECT_EQ(r.priceCap, Decimal()) << r.size;
}

TEST(RulesOnSampleCatalog, InsurabilityOfPlantsInTheirOffices) {
  auto rsozone = Table::open(kCatalog + "rsozone.dbf", OpenMode::ReadOnly);
  rsozone->addTag({"store_code", {tables::KeyPart::text("rso"), tables::KeyPart::number("serial", 8)}});
  tables::Cursor c(*rsozone, "store_code");
  auto insurable = [&](const char *rso, int serial, const char *pkg, const char *zone) {
    EXPECT_TRUE(c.seek(std::string(rso) + tables::text::key8(serial))) << rso << serial;
    auto r = c.view();
    return insure(pkg, zone, r.raw("store_code"), r.raw("cont_req"), r.raw("cont_nreq"), r.raw("grnd_req"));
  };
  EXPECT_FALSE(insurable("BI", 10580, "Container", "07A")); // storage code XX in BI
  EXPECT_TRUE(insurable("DA", 10580, "Container", "07A"));  // the same plant stored otherwise in DA
  EXPECT_TRUE(insurable("BI", 10580, "Field-Cal", "05A"));
  EXPECT_FALSE(insurable("BI", 10580, "Field-Cal", "04B"));
  // 10980 is admitted in containers from 06A (protected) to 08B, field-grown from 05A, as the
  // counties' zones are written.
  EXPECT_TRUE(insurable("DA", 10980, "Container", "07A"));
  EXPECT_TRUE(insurable("DA", 10980, "Container", "06A"));
  EXPECT_FALSE(insurable("DA", 10980, "Container", "09A"));
  EXPECT_FALSE(insurable("DA", 10980, "Container", "05B"));
  EXPECT_FALSE(insurable("DA", 10980, "Field-H/W", "04B"));
  EXPECT_TRUE(insurable("DA", 10980, "Field-H/W", "11B"));
}

} // namespace
