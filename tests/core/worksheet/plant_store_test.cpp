// The working tables of a claim: how they are loaded, related, flagged, numbered, totalled and saved.
#include "worksheet_fixture.h"

namespace worksheet_test {
namespace {

using core::worksheet::LineNumbers;
using core::worksheet::Totals;

TEST(WorkingTables, AnEmptyClaimLoadsEmptyAndItsFirstLineIsNumberOne) {
  WorksheetFixture f;
  f.addClaim(1, 1);
  f.storePlant(2, 1, 101); // another claim's plant
  WorkingTables w = f.load(1, 1);
  EXPECT_EQ(w.plantCount(), 0u);
  EXPECT_EQ(w.lineCount(), 0u);
  EXPECT_FALSE(w.current());
  LineNumbers numbers(w);
  EXPECT_EQ(numbers.next(), 1);
  EXPECT_EQ(numbers.next(), 2);
}

TEST(WorkingTables, PracticeFlagsFollowTheLines) {
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, std::string>> lines; // sizetype, position
    const char *hascont, *hasfg, *hasline;
  } cases[] = {
      {"no lines", {}, " ", " ", " "},
      {"containers at the liner limit and after", {{"C", "7Q99"}, {"C", "8A00"}}, "C", " ", " "},
      {"one container just before the limit", {{"C", "8A00"}, {"C", "7Q98"}}, "C", " ", "L"},
      {"caliper", {{"D", "1A00"}}, " ", "F", " "},
      {"height and width", {{"S", "2B00"}}, " ", "F", " "},
      {"a field line before the limit is no liner", {{"D", "0A00"}, {"C", "9Z00"}}, "C", "F", " "},
  };
  for (const auto &c : cases) {
    WorksheetFixture f;
    f.addClaim(1, 1);
    f.storePlant(1, 1, 101);
    std::int64_t n = 0;
    for (const auto &[type, position] : c.lines) f.storeLine(1, 1, {101, "N", ++n, type, position});
    WorkingTables w = f.load(1, 1);
    ASSERT_EQ(w.plantCount(), 1u) << c.what;
    const Plant &p = w.plant(w.byName()[0]);
    EXPECT_EQ(p.hascont, c.hascont) << c.what;
    EXPECT_EQ(p.hasfg, c.hasfg) << c.what;
    EXPECT_EQ(p.hasline, c.hasline) << c.what;
    // The three look-ups agree with what the load stored.
    EXPECT_EQ(w.buil_cont(w.byName()[0]) + w.buil_fg(w.byName()[0]) + w.buil_line(w.byName()[0]),
              p.hascont + p.hasfg + p.hasline)
        << c.what;
  }
}

TEST(WorkingTables, CatalogAndWrittenAgreementPlantsOfOneSerialAreApart) {
  WorksheetFixture f;
  f.addClaim(1, 1);
  f.storePlant(1, 1, 102);
  f.storeWrittenAgreement(1, 1, 102, "Zelkova agreed");
  f.storeLine(1, 1, {102, "N", 1, "C", "8A00", 5});
  f.storeLine(1, 1, {102, "Y", 2, "D", "1A00", 9});
  WorkingTables w = f.load(1, 1);
  ASSERT_EQ(w.plantCount(), 2u);
  const auto catalogPlant = w.find(102, "N"), written = w.find(102, "Y");
  ASSERT_TRUE(catalogPlant && written);
  // The catalog name is the kind C name; names and codes come from the region's catalog.
  EXPECT_EQ(tables::text::trim(w.plant(*catalogPlant).name), "Buxus sempervirens 'Suffruticosa'");
  EXPECT_EQ(tables::text::trim(w.plant(*catalogPlant).common), "Boxwood");
  EXPECT_EQ(w.plant(*catalogPlant).cont_req, "07A-11B");
  EXPECT_EQ(w.plant(*catalogPlant).hascont + w.plant(*catalogPlant).hasfg, "C ");
  EXPECT_EQ(w.plant(*written).hascont + w.plant(*written).hasfg, " F");
  // Name order: the catalog plant's name sorts first; the first plant is current.
  EXPECT_EQ(w.byName()[0], *catalogPlant);
  EXPECT_EQ(w.current(), catalogPlant);

  w.deletePlant(*written);
  f.save(w);
  const auto s = f.stored(1, 1);
  EXPECT_EQ(s.catalogPlants, std::set<std::int64_t>{102});
  EXPECT_TRUE(s.writtenAgreements.empty());
  EXPECT_EQ(s.lines, (std::set<WorksheetFixture::StoredLine>{{1, 102, "N", 5}}));
}

TEST(WorkingTables, PlantsTheRegionDoesNotListAreKeptWithTheirLines) {
  WorksheetFixture f;
  f.addClaim(1, 1);
  f.storePlant(1, 1, 101);
  f.storePlant(1, 1, 104); // listed for another office only
  f.storeLine(1, 1, {101, "N", 1});
  f.storeLine(1, 1, {104, "N", 7, "C", "8A00", 3});
  f.storeLine(1, 1, {104, "N", 8, "D", "1A00", 4});
  WorkingTables w = f.load(1, 1);
  EXPECT_EQ(w.unlistedPlants(), 1u);
  EXPECT_EQ(w.plantCount(), 1u);
  EXPECT_EQ(w.lineCount(), 1u);
  // A new line never takes a number the kept lines use.
  EXPECT_EQ(LineNumbers(w).next(), 9);

  w.deletePlant(*w.find(101, "N"));
  f.save(w);
  const auto s = f.stored(1, 1);
  EXPECT_EQ(s.catalogPlants, std::set<std::int64_t>{104});
  EXPECT_EQ(s.lines, (std::set<WorksheetFixture::StoredLine>{{7, 104, "N", 3}, {8, 104, "N", 4}}));
}

TEST(WorkingTables, LinesOfAPlantFollowInSizePositionOrder) {
  WorksheetFixture f;
  f.addClaim(1, 1);
  f.storePlant(1, 1, 101);
  f.storePlant(1, 1, 103);
  f.storeLine(1, 1, {101, "N", 1, "C", "9B00"});
  f.storeLine(1, 1, {103, "N", 2, "C", "1A00"});
  f.storeLine(1, 1, {101, "N", 3, "C", "2A00"});
  f.storeLine(1, 1, {101, "N", 4, "D", "5C00"});
  WorkingTables w = f.load(1, 1);
  std::vector<std::int64_t> numbers;
  for (auto id : w.linesOf(*w.find(101, "N"))) numbers.push_back(w.line(id).line_no);
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{3, 4, 1}));
}

TEST(WorkingTables, TotalsAddTheLinesStoredSubtotalsByPractice) {
  WorksheetFixture f;
  f.addClaim(1, 1);
  f.storePlant(1, 1, 101);
  f.storePlant(1, 1, 102);
  f.storeLine(1, 1, {101, "N", 1, "C", "8A00", 10, 125, 50, 5});
  f.storeLine(1, 1, {101, "N", 2, "D", "1A00", 2, 300, 100, 0});
  f.storeLine(1, 1, {102, "N", 3, "S", "1A00", 1, 40, 40, 7});
  WorkingTables w = f.load(1, 1);
  Totals t = w.totals();
  EXPECT_EQ(t.container, (Totals::Row{125, 50, 5}));
  EXPECT_EQ(t.fieldGrown, (Totals::Row{340, 140, 7}));
  EXPECT_EQ(t.claim, (Totals::Row{465, 190, 12}));
  // Unsaved edits count: deleting a plant takes its lines out of the totals.
  w.deletePlant(*w.find(102, "N"));
  EXPECT_EQ(w.totals().claim, (Totals::Row{425, 150, 5}));
}

TEST(PlantSave, TheStoredClaimBecomesTheWorkingOneAndOnlyThatClaim) {
  WorksheetFixture f;
  f.addClaim(1, 1);
  f.addClaim(1, 2);
  f.storePlant(1, 1, 101);
  f.storePlant(1, 1, 103);
  f.storeLine(1, 1, {101, "N", 1, "C", "8A00", 5});
  f.storeLine(1, 1, {101, "N", 2, "C", "9A00", 6});
  f.storeLine(1, 1, {103, "N", 3, "D", "1A00", 7});
  f.storePlant(1, 2, 103);
  f.storeLine(1, 2, {103, "N", 1, "C", "8A00", 1});
  const auto other = f.stored(1, 2);

  WorkingTables w = f.load(1, 1);
  // Change a line, delete a line, delete a plant with its line, add a plant with two lines and a
  // written agreement plant with one.
  auto acer = *w.find(101, "N");
  auto lines = w.linesOf(acer);
  Line changed = w.line(lines[0]);
  changed.qty = 50;
  w.updateLine(lines[0], changed);
  w.deleteLine(lines[1]);
  w.deletePlant(*w.find(103, "N"));
  LineNumbers numbers(w);
  auto buxus = w.addPlant(*core::worksheet::catalogPlant(f.catalog(), 102));
  w.addLine(buxus, toLine({0, "N", numbers.next(), "C", "8A00", 11}));
  w.addLine(buxus, toLine({0, "N", numbers.next(), "S", "2A00", 12}));
  Plant wa;
  wa.serial = 1, wa.cust_name = "Y", wa.name = "Agreed fern", wa.ccode = "FN";
  auto fern = w.addPlant(wa);
  w.addLine(fern, toLine({0, "", numbers.next(), "C", "8A00", 13}));

  EXPECT_GT(f.save(w), 0u);
  const auto s = f.stored(1, 1);
  EXPECT_EQ(s.catalogPlants, (std::set<std::int64_t>{101, 102}));
  EXPECT_EQ(s.writtenAgreements, (std::set<std::pair<std::int64_t, std::string>>{{1, "Agreed fern"}}));
  // The numbers follow the highest line left: lines 2 and 3 were deleted.
  EXPECT_EQ(s.lines, (std::set<WorksheetFixture::StoredLine>{
                         {1, 101, "N", 50}, {2, 102, "N", 11}, {3, 102, "N", 12}, {4, 1, "Y", 13}}));
  EXPECT_EQ(f.stored(1, 2), other);
  // The new lines of the written agreement plant are written agreement lines.
  tables::Cursor c(*f.data->ap_listm, "line_no");
  ASSERT_TRUE(c.seek(tables::text::key8(1) + tables::text::key4(1) + tables::text::key8(4)));
  EXPECT_EQ(c.view().str("w_a"), "Y");

  // Saving again without edits changes nothing; a fresh load gives what was saved.
  const std::uint32_t records = f.data->ap_listm->physicalCount();
  EXPECT_EQ(f.save(w), 0u);
  EXPECT_EQ(f.data->ap_listm->physicalCount(), records);
  WorkingTables again = f.load(1, 1);
  EXPECT_EQ(again.plantCount(), 3u);
  EXPECT_EQ(again.lineCount(), 4u);
}

TEST(PlantSave, ANumberThatComesBackTakesTheNewLineContent) {
  WorksheetFixture f;
  f.addClaim(1, 1);
  f.storePlant(1, 1, 101);
  f.storeLine(1, 1, {101, "N", 1, "C", "8A00", 5});
  f.storeLine(1, 1, {101, "N", 2, "C", "9A00", 6});
  WorkingTables w = f.load(1, 1);
  auto acer = *w.find(101, "N");
  w.deleteLine(w.linesOf(acer)[1]); // the line numbered 2
  LineNumbers numbers(w);
  w.addLine(acer, toLine({0, "N", numbers.next(), "D", "1A00", 8}));
  f.save(w);
  EXPECT_EQ(f.stored(1, 1).lines, (std::set<WorksheetFixture::StoredLine>{{1, 101, "N", 5}, {2, 101, "N", 8}}));
}

} // namespace
} // namespace worksheet_test
