// The working tables of a claim: how they are loaded, related, flagged, numbered, totalled and saved.
#include "worksheet_fixture.h"

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace worksheet_test {
namespace {

using core::worksheet::LineNumbers;
using core::worksheet::Totals;

// Line numbers run within one claim and go on from its highest number, so a claim without lines
// starts at 1. The generator counts on by itself: the second call gives 2 although no line was
// added in between.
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

// The flags are derived from a plant's lines, with one blank for "no". Any container line sets
// "C", any line of size type D or S sets "F", and "L" needs a container line whose position comes
// before 7Q99: 7Q98 counts, 7Q99 itself does not. One such line is enough, whatever its place
// among the others.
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
    // Numbers the case's lines from 1 in the order they are listed.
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

// A plant is identified by its serial together with cust_name, "N" for catalog and "Y" for written
// agreement. Looking up or deleting by serial alone would mix the two plants numbered 102 here,
// and their lines with them.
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
  // A stored line reads as line number, serial, cust_name and quantity, an order that differs from
  // the one storeLine takes, where the serial comes first.
  EXPECT_EQ(s.lines, (std::set<WorksheetFixture::StoredLine>{{1, 102, "N", 5}}));
}

// A stored plant that the region's catalog lacks cannot be shown, so it is counted apart and left
// out of the plant and line counts. The save must not take its absence from the working tables for
// a deletion, or the claim would lose the plant and its lines.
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

  // Deletes the one plant that is shown, so whatever is still stored after the save comes from the
  // unlisted plant.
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
  // This position would sort first of all, so it would show up at the front if another plant's
  // lines leaked in.
  f.storeLine(1, 1, {103, "N", 2, "C", "1A00"});
  f.storeLine(1, 1, {101, "N", 3, "C", "2A00"});
  f.storeLine(1, 1, {101, "N", 4, "D", "5C00"});
  WorkingTables w = f.load(1, 1);
  std::vector<std::int64_t> numbers;
  for (auto id : w.linesOf(*w.find(101, "N"))) numbers.push_back(w.line(id).line_no);
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{3, 4, 1}));
}

// Size types D and S go together into the field-grown row: 300 + 40, 100 + 40 and 0 + 7 give 340,
// 140 and 7. The claim row is the sum of both practices, so 125 + 340 gives 465.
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
  // Without the line of plant 102 the claim row drops by 40, 40 and 7.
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
  // The client's second list reuses plant 103 and line number 1, so a save that matched records by
  // client or by line number alone would disturb it.
  f.storePlant(1, 2, 103);
  f.storeLine(1, 2, {103, "N", 1, "C", "8A00", 1});
  const auto other = f.stored(1, 2);

  WorkingTables w = f.load(1, 1);
  // Change a line, delete a line, delete a plant with its line, add a plant with two lines and a
  // written agreement plant with one.
  auto acer = *w.find(101, "N");
  auto lines = w.linesOf(acer);
  // An edit is made on a copy and does not reach the working tables until updateLine is called
  // with the line's id.
  Line changed = w.line(lines[0]);
  changed.qty = 50;
  w.updateLine(lines[0], changed);
  w.deleteLine(lines[1]);
  w.deletePlant(*w.find(103, "N"));
  LineNumbers numbers(w);
  auto buxus = w.addPlant(*core::worksheet::catalogPlant(f.catalog(), 102));
  // Serial 0 is a placeholder: the line takes the serial of the plant it is added to and is stored
  // under 102.
  w.addLine(buxus, toLine({0, "N", numbers.next(), "C", "8A00", 11}));
  w.addLine(buxus, toLine({0, "N", numbers.next(), "S", "2A00", 12}));
  Plant wa;
  wa.serial = 1, wa.cust_name = "Y", wa.name = "Agreed fern", wa.ccode = "FN";
  auto fern = w.addPlant(wa);
  // The blank cust_name is likewise replaced from the plant, and the line is stored with "Y".
  w.addLine(fern, toLine({0, "", numbers.next(), "C", "8A00", 13}));

  // The result tells whether the save had anything to change; 0 means it did not.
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
  // The same working tables are saved a second time, so the first save must leave them in step
  // with the store; otherwise its edits would be written again and the new lines added twice.
  EXPECT_EQ(f.save(w), 0u);
  EXPECT_EQ(f.data->ap_listm->physicalCount(), records);
  WorkingTables again = f.load(1, 1);
  EXPECT_EQ(again.plantCount(), 3u);
  EXPECT_EQ(again.lineCount(), 4u);
}

// Every field of a line, each set to a value of its own (`k` tells lines apart).
Line everyField(const Line &base, int k) {
  auto dec = [](const std::string &s) { return tables::Decimal::parse(s).value(); };
  Line l = base;
  l.w_a = k == 1 ? "N" : "Y";
  l.ccode = k == 1 ? "DS" : "FN";
  l.sizetype = k == 1 ? "C" : "D";
  // The package goes with the size type, so it is derived from it here as well and is not given a
  // free value.
  l.pkg = core::worksheet::pkgOf(l.sizetype);
  l.size = "size " + std::to_string(k);
  l.position = "7B0" + std::to_string(k);
  l.qty = 1000 + k;
  l.mos_recovr = "  " + std::to_string(k) + ".25";
  l.mos_market = dec(std::to_string(10 + k) + ".50");
  l.pct_value = 60 + k, l.pct_damage = 40 - k;
  l.price = dec("21.0" + std::to_string(k));
  l.price_a = dec("12.3" + std::to_string(k));
  l.price_cap = dec("19.9" + std::to_string(k));
  l.ndsmt = k == 1 ? "e" : "E";
  l.uninsured = true;
  l.amt_unins = dec("1.1" + std::to_string(k));
  l.subtotal = 21000 + k, l.subtotal_a = 12300 + k, l.subtotal_u = 1100 + k;
  l.field_id = "F" + std::to_string(k);
  l.rehab = 30 + k;
  return l;
}

// Lines compared field by field, as the working tables hold them.
void expectSameLine(const Line &got, const Line &want) {
  SCOPED_TRACE(want.line_no);
  EXPECT_EQ(got.client_id, want.client_id);
  EXPECT_EQ(got.list_no, want.list_no);
  EXPECT_EQ(got.line_no, want.line_no);
  EXPECT_EQ(got.serial, want.serial);
  EXPECT_EQ(got.cust_name, want.cust_name);
  EXPECT_EQ(got.w_a, want.w_a);
  EXPECT_EQ(got.ccode, want.ccode);
  EXPECT_EQ(got.sizetype, want.sizetype);
  EXPECT_EQ(got.pkg, want.pkg);
  EXPECT_EQ(got.size, want.size);
  EXPECT_EQ(got.position, want.position);
  EXPECT_EQ(got.qty, want.qty);
  EXPECT_EQ(got.mos_recovr, want.mos_recovr);
  EXPECT_EQ(got.mos_market, want.mos_market);
  EXPECT_EQ(got.pct_value, want.pct_value);
  EXPECT_EQ(got.pct_damage, want.pct_damage);
  EXPECT_EQ(got.price, want.price);
  EXPECT_EQ(got.price_a, want.price_a);
  EXPECT_EQ(got.price_cap, want.price_cap);
  EXPECT_EQ(got.ndsmt, want.ndsmt);
  EXPECT_EQ(got.uninsured, want.uninsured);
  EXPECT_EQ(got.amt_unins, want.amt_unins);
  EXPECT_EQ(got.subtotal, want.subtotal);
  EXPECT_EQ(got.subtotal_a, want.subtotal_a);
  EXPECT_EQ(got.subtotal_u, want.subtotal_u);
  EXPECT_EQ(got.field_id, want.field_id);
  EXPECT_EQ(got.rehab, want.rehab);
}

// A save stores every field of every line and plant as the working tables hold them: an edited stored
// line, a new line of a catalog plant and one of a new written agreement plant, read back after a
// fresh load.
TEST(PlantSave, StoresEveryFieldOfEveryLineAndPlantAsTheWorkingTablesHoldThem) {
  WorksheetFixture f;
  f.addClaim(1, 1);
  f.storePlant(1, 1, 101);
  f.storeLine(1, 1, {101, "N", 1, "C", "8A00", 5});
  WorkingTables w = f.load(1, 1);
  const auto acer = *w.find(101, "N");
  const core::worksheet::LineId stored = w.linesOf(acer)[0];
  w.updateLine(stored, everyField(w.line(stored), 1));
  LineNumbers numbers(w);
  Line fresh = everyField(toLine({0, "N", numbers.next()}), 2);
  w.addLine(acer, fresh);
  Plant wa;
  wa.serial = 4, wa.cust_name = "Y", wa.name = "Agreed fern", wa.common = "Lady fern", wa.ccode = "FN";
  // The last requirement is left empty on purpose: it has to come back empty, not as padding or a
  // neighbour's value.
  wa.store_code = "PW", wa.cont_req = "05A-06B", wa.cont_nreq = "07A-09B", wa.grnd_req = "06A", wa.grnd_nreq = "";
  const auto fern = w.addPlant(wa);
  w.addLine(fern, everyField(toLine({0, "", numbers.next()}), 3));
  f.save(w);

  // Reads the claim into new working tables, so the comparison is with what was stored and not
  // with what the first ones still hold in memory.
  WorkingTables back = f.load(1, 1);
  ASSERT_EQ(back.plantCount(), w.plantCount());
  for (core::worksheet::PlantId id : w.byName()) {
    const Plant &want = w.plant(id);
    SCOPED_TRACE(want.name);
    // Plants are matched by serial and cust_name, because an id belongs to the working tables that
    // gave it out.
    const auto got = back.find(want.serial, want.cust_name);
    ASSERT_TRUE(got);
    const Plant &p = back.plant(*got);
    for (auto field : {&Plant::name, &Plant::common, &Plant::ccode, &Plant::store_code, &Plant::cont_req,
                       &Plant::cont_nreq, &Plant::grnd_req, &Plant::grnd_nreq})
      EXPECT_EQ(p.*field, want.*field);
    const auto wantLines = w.linesOf(id), gotLines = back.linesOf(*got);
    ASSERT_EQ(gotLines.size(), wantLines.size());
    // Pairing by index works because both sides list a plant's lines in position order and
    // everyField gives different positions, 7B01 and 7B02 for the two lines of plant 101.
    for (std::size_t i = 0; i < wantLines.size(); ++i) expectSameLine(back.line(gotLines[i]), w.line(wantLines[i]));
  }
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

namespace worksheet_test {
namespace {

// The new line and the new plant need places in two tables before the changes can be written. When
// the save then fails, stored claim and table sizes must be as before, and the edits must still be
// waiting in the working tables.
TEST(PlantSave, ASaveThatFailsOnAFullDiskGivesBackThePlacesItSetAside) {
  WorksheetFixture f;
  f.addClaim(1, 1);
  f.storePlant(1, 1, 101);
  for (std::int64_t n = 1; n <= 30; ++n) f.storeLine(1, 1, {101, "N", n, "C", "8A01", n});
  WorkingTables w = f.load(1, 1);
  const auto acer = *w.find(101, "N");
  for (auto id : w.linesOf(acer)) {
    Line l = w.line(id);
    // Changing all thirty lines makes the set of changes large, so that it outgrows the room
    // allowed below.
    l.qty += 100;
    w.updateLine(id, l);
  }
  LineNumbers numbers(w);
  w.addLine(acer, toLine({0, "N", numbers.next(), "C", "8B00", 5}));
  w.addPlant(*core::worksheet::catalogPlant(f.catalog(), 102));
  const auto before = f.stored(1, 1);
  // Physical counts show places set aside in a table even when no stored line or plant uses them,
  // which comparing the stored claim alone would miss.
  const std::uint32_t lines = f.data->ap_listm->physicalCount(), plants = f.data->ap_listn->physicalCount();

  // Room for the places in the tables, none for the journal of thirty changed lines.
  const std::string path = f.dir.file("ap_listm.dbf");
  // The limit is the line table's present size plus two records. It applies to any file this
  // process writes, so the table can still grow by the one new line.
  const auto room = std::filesystem::file_size(path) + 2 * std::uint64_t(f.data->ap_listm->recordLength());
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with an error instead, and the save can report it.
  auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit full = saved;
  // Lowers the soft limit alone; the hard limit stays, so the old value can be put back without
  // special rights.
  full.rlim_cur = rlim_t(room);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  // A non-fatal expectation, so the limit and the signal handling are restored below even when the
  // save does not throw.
  EXPECT_THROW(f.save(w), tables::TableError);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldSignal);

  EXPECT_EQ(f.stored(1, 1), before);
  // Both tables are refreshed before counting, so the check does not rest on counts remembered
  // from before the failure.
  f.data->ap_listm->refresh();
  f.data->ap_listn->refresh();
  EXPECT_EQ(f.data->ap_listm->physicalCount(), lines);
  EXPECT_EQ(f.data->ap_listn->physicalCount(), plants);
  // Saves the same working tables again without repeating the edits: the failed attempt must not
  // have marked them as stored.
  f.save(w); // with room again the same save is made
  EXPECT_NE(f.stored(1, 1), before);
}

} // namespace
} // namespace worksheet_test
