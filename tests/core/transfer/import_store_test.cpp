// Storing an import: the records it writes, the numbers it takes, and all or nothing when the
// desktop dies at any moment of the store.
#include "conversion_fixture.h"
#include "core/store/client_tables.h"
#include "core/transfer/import_store.h"
#include "core/transfer/transfer_layout.h"
#include "tables/journal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using namespace conversion_fixture;
using core::store::ClientData;
using core::transfer::StoreRequest;
using testing_support::TempDir;

// Claim-level values that the tests stage with each record. The client_id 7 and list_no 4 are the
// numbers in the file; a store into an empty folder still yields client 1 and list 1, so a test
// that finds 7 or 4 in the tables has caught a number carried over.
Values list() {
  return {{"client_id", "7"}, {"policy", "P-1"}, {"c_name", "Green Acres"}, {"address1", "1 Main St"},
          {"city", "Fresno"}, {"state", "CA"}, {"zip", "93650"}, {"loc_state", "CA"}, {"loc_county", "Alameda"},
          {"zone", "09B"}, {"coninstype", "3"}, {"fginstype", "3"}, {"contndsmt", "Y"}, {"fieldndsmt", "Y"},
          {"loc_ndsmt", "T"}, {"list_no", "4"}, {"claim_no", "55"}, {"cropyear", "2008"}, {"loss_code", "12"},
          {"date_loss", "20080115"}, {"descript", "Freeze"}};
}
// Builds one line item. The package follows from the size type: "C" gives Container, any other
// value Field-Cal. There is no "name" key, so the caller must add one before staging.
Values item(int lineNo, int serial, std::string sizetype, std::string position, std::string price) {
  return {{"line_no", std::to_string(lineNo)}, {"serial", std::to_string(serial)}, {"cust_name", "N"}, {"ccode", "BE"},
          {"position", position}, {"sizetype", sizetype}, {"pkg", sizetype == "C" ? "Container" : "Field-Cal"},
          {"w_a", "N"}, {"mos_recovr", "D"}, {"pct_damage", "100"}, {"price", price}, {"price_a", "0"},
          {"qty", "10"}, {"field_id", "A1"}};
}
// Builds a custom plant record. An empty pkg also blanks position and sizetype, which leaves a
// record that only names the plant and yields no line item; a given pkg makes it a line as well.
Values custom(int lineNo, std::string pkg) {
  return {{"line_no", std::to_string(lineNo)}, {"serial", "1"}, {"cust_name", "Y"}, {"w_a", "Y"}, {"ccode", "RO"},
          {"name", "Custom Rose"}, {"common", "Rose"}, {"store_code", "PW2"}, {"cont_req", "05A-10B"},
          {"position", pkg.empty() ? "" : "2100"}, {"sizetype", pkg.empty() ? "" : "C"}, {"pkg", pkg},
          {"price", "5.00"}, {"price_cap", "6.00"}, {"qty", "4"}, {"field_id", "A1"}};
}

// Every visible record of the five tables, as text, table by table.
std::vector<std::string> dump(core::store::ClientData &d) {
  std::vector<std::string> out;
  // The fixed table order matters, because dumps of two folders are compared element by element.
  for (tables::Table *t : {d.client.get(), d.ap_listc.get(), d.ap_listm.get(), d.ap_lists.get(), d.ap_listn.get()}) {
    t->refresh();
    t->scan([&](const tables::RecordView &r) {
      std::string s = t->name() + ":";
      // Memo fields go through memo() so that their text is compared; the other fields are taken
      // raw, padding included.
      for (std::size_t f = 0; f < t->fields().size(); ++f)
        s += (t->fields()[f].type == 'M' ? r.memo(int(f)) : std::string(r.raw(int(f)))) + "|";
      out.push_back(s);
      return true;
    });
  }
  return out;
}

// Converts five staged records once per test: three ordinary lines over two serials, and two
// custom records for one plant, of which only the second has a package. Stored as a claim they
// become four line items, two plant names and one custom plant.
struct StoreFixture : ::testing::Test, Converting {
  core::transfer::Conversion conversion;
  void SetUp() override {
    std::vector<Record> staging;
    for (Values l : {item(1, 10530, "C", "2100", "1.62"), item(2, 10530, "D", "0100", "43.70"), custom(0, ""),
                     custom(3, "Container"), item(4, 10560, "D", "0100", "43.70")}) {
      // Only the custom records bring their own name; the others get the one belonging to their
      // serial.
      if (!l.count("name")) l["name"] = name(std::stoi(l.at("serial")));
      staging.push_back(stagingRecord(Kind::xc4, list(), l));
    }
    conversion = convert(Kind::xc4, staging);
  }
  // The tables must exist before ClientData opens them. Callers declare the TempDir first, so the
  // returned object is destroyed before the directory it works in.
  static std::unique_ptr<core::store::ClientData> folder(const TempDir &dir) {
    core::store::createClientTables(dir.folder());
    return std::make_unique<core::store::ClientData>(dir.folder());
  }
};

TEST_F(StoreFixture, ANewClientAndClaimWithItsPlantsAndLines) {
  TempDir dir;
  auto data = folder(dir);
  auto t = data->tables();
  // The second value selects how much is stored: 2 brings the line items, 1 only the plant names.
  // With true a new client is made; with false the claim goes to the client whose number follows.
  StoreRequest q{Kind::xc4, 2, true, 0, "P-1"};
  auto stored = core::transfer::storeImport(t, dir.folder(), conversion, q);
  ASSERT_TRUE(stored) << stored.refusal;
  EXPECT_EQ(stored.clientId, 1);
  EXPECT_EQ(stored.listNo, 1);
  ASSERT_EQ(t.client.count(), 1u);
  const auto client = t.client.view(1);
  EXPECT_EQ(client.trimmed("name"), "Green Acres");
  EXPECT_EQ(client.trimmed("policy"), "P-1");
  EXPECT_EQ(client.trimmed("city"), "Fresno");
  ASSERT_EQ(t.ap_listc.count(), 1u);
  const auto header = t.ap_listc.view(1);
  EXPECT_EQ(header.memo("descript"), "Freeze");
  EXPECT_EQ(header.integer("claim_no"), 55);
  EXPECT_EQ(header.date("date_loss").ymd(), "20080115");
  // The staged values hold no fieldrehab, so "N" shows that the store fills it in rather than
  // leaving it blank.
  EXPECT_EQ(header.trimmed("fieldrehab"), "N");
  EXPECT_EQ(header.integer("coninstype"), 3);
  EXPECT_EQ(t.ap_listn.count(), 2u); // 10530 and 10560, once each
  // Both custom records name Custom Rose, which must be stored once.
  ASSERT_EQ(t.ap_lists.count(), 1u);
  EXPECT_EQ(t.ap_lists.view(1).trimmed("common"), "Rose");
  std::vector<std::int64_t> lineNos;
  t.ap_listm.scan([&](const tables::RecordView &r) {
    lineNos.push_back(r.integer("line_no"));
    EXPECT_EQ(r.integer("client_id"), 1);
    EXPECT_EQ(r.integer("rehab"), 0);
    return true;
  });
  // The written agreement name record gives no line and keeps its number from the others.
  EXPECT_EQ(lineNos, (std::vector<std::int64_t>{1, 2, 3, 5}));
  EXPECT_EQ(stored.lines, 4u);
}

TEST_F(StoreFixture, AClaimFileWithoutAClientNameMakesTheLostNameClient) {
  Values nameless = list();
  nameless["c_name"] = "";
  Values l = item(1, 10530, "C", "2100", "1.62");
  l["name"] = name(10530);
  auto k = convert(Kind::xc4, {stagingRecord(Kind::xc4, nameless, l)});
  TempDir dir;
  auto data = folder(dir);
  auto t = data->tables();
  ASSERT_TRUE(core::transfer::storeImport(t, dir.folder(), k, {Kind::xc4, 2, true, 0, "P-1"}));
  EXPECT_EQ(t.client.view(1).trimmed("name"), "Lost Name in import");
}

TEST_F(StoreFixture, AValueTheTablesCannotHoldRefusesTheWholeImport) {
  Values l = item(1, 10530, "C", "2100", "1.62");
  l["name"] = name(10530);
  l["qty"] = "999999999"; // nine digits travel; the line item holds eight
  auto k = convert(Kind::xc4, {stagingRecord(Kind::xc4, list(), l)});
  TempDir dir;
  auto data = folder(dir);
  auto t = data->tables();
  auto stored = core::transfer::storeImport(t, dir.folder(), k, {Kind::xc4, 2, true, 0, "P-1"});
  // Only the start of the refusal is compared, so the reason after it may be reworded freely.
  EXPECT_EQ(stored.refusal.rfind("The import was not stored:;", 0), 0u) << stored.refusal;
  EXPECT_EQ(stored.clientId, 0);
  // The client and the claim header would have fitted, yet neither may stay behind when one line
  // is refused.
  EXPECT_EQ(dump(*data), std::vector<std::string>{});
}

TEST_F(StoreFixture, NumbersAreTakenAboveEveryStoredRecordDeletedOnesIncluded) {
  TempDir dir;
  auto data = folder(dir);
  auto t = data->tables();
  for (int id : {1, 2, 9}) {
    tables::Record c = t.client.blank();
    c.setNum("client_id", id);
    c.set("name", "Old " + std::to_string(id));
    t.client.append(c);
  }
  // The argument is a record number, not a client number: client 9 is the third record appended.
  t.client.remove(3); // client 9 is deleted but not packed away
  for (int n : {1, 2, 3}) {
    tables::Record h = t.ap_listc.blank();
    h.setNum("client_id", 2);
    h.setNum("list_no", n);
    t.ap_listc.append(h);
  }
  t.ap_listc.remove(3);
  auto asNew = core::transfer::storeImport(t, dir.folder(), conversion, {Kind::xc4, 1, true, 0, "P-1"});
  ASSERT_TRUE(asNew) << asNew.refusal;
  // One above the deleted client 9, not above the highest visible client 2.
  EXPECT_EQ(asNew.clientId, 10);
  EXPECT_EQ(asNew.listNo, 1);
  EXPECT_EQ(asNew.lines, 0u); // plant names only
  auto asClaim = core::transfer::storeImport(t, dir.folder(), conversion, {Kind::xc4, 2, false, 2, ""});
  ASSERT_TRUE(asClaim) << asClaim.refusal;
  EXPECT_EQ(asClaim.clientId, 2);
  // List numbers are counted per client: client 2 had lists 1 to 3, the last deleted, so the next
  // is 4, while the new client above began at 1.
  EXPECT_EQ(asClaim.listNo, 4);
  auto gone = core::transfer::storeImport(t, dir.folder(), conversion, {Kind::xc4, 2, false, 9, ""});
  EXPECT_EQ(gone.refusal, "This client was deleted at another desktop.;The claim was not added.");
}

TEST_F(StoreFixture, ADesktopKilledAnywhereLeavesTheWholeClaimOrNothing) {
  std::vector<std::string> whole;
  {
    TempDir dir;
    auto data = folder(dir);
    auto t = data->tables();
    ASSERT_TRUE(core::transfer::storeImport(t, dir.folder(), conversion, {Kind::xc4, 2, true, 0, "P-1"}));
    whole = dump(*data);
  }
  // Client, claim header, line items, custom plant and plant names, in dump order: nine records,
  // from which the stopping points below are counted.
  ASSERT_EQ(whole.size(), 1u + 1u + 4u + 1u + 2u);
  const std::size_t records = whole.size();
  using core::store::StopPoint;
  // For the reservation points n counts records; for step it counts changes of the unit.
  struct Point {
    StopPoint at;
    std::size_t n;
    bool stored; // what the folder holds after recovery
  };
  // Every moment between two writes: while records are set aside (before and after each is hidden)
  // and after each change of the unit.
  std::vector<Point> points;
  for (std::size_t n = 0; n < records; ++n) points.push_back({StopPoint::placeholder, n, false});
  for (std::size_t n = 1; n <= records; ++n) points.push_back({StopPoint::reserved, n, false});
  points.push_back({StopPoint::beforeCommit, 0, false});
  // Each record takes two changes, so nine records give steps 1 to 17. These lie past the commit,
  // where recovery must complete the claim instead of dropping it.
  for (std::size_t n = 1; n < 2 * records; ++n) points.push_back({StopPoint::step, n, true});
  for (const Point &p : points) {
    SCOPED_TRACE(std::to_string(int(p.at)) + " " + std::to_string(p.n));
    TempDir dir;
    // The tables are created and closed before the fork, so the child opens its own and inherits
    // no open handle to them.
    folder(dir).reset();
    pid_t child = ::fork();
    // A child that never meets its point leaves through _exit, which skips destructors: it neither
    // deletes the parent's directory nor runs on into the remaining tests. Its normal exit then
    // fails the WIFSIGNALED check.
    if (child == 0) {
      core::store::ClientData data(dir.folder());
      auto t = data.tables();
      core::transfer::storeImport(t, dir.folder(), conversion, {Kind::xc4, 2, true, 0, "P-1"},
                                  [&](StopPoint at, std::size_t n) {
                                    // SIGKILL cannot be caught, so no destructor or cleanup runs
                                    // and the folder stays exactly as the last write left it.
                                    if (at == p.at && n == p.n) ::raise(SIGKILL);
                                  });
      ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the store did not reach the point";
    core::store::ClientData after(dir.folder()); // finishes an interrupted unit
    auto t = after.tables();
    // Nothing set aside is ever visible, not even before the next import tidies the folder.
    EXPECT_EQ(dump(after), p.stored ? whole : std::vector<std::string>{});
    // The next import takes the numbers as if nothing had happened before.
    auto again = core::transfer::storeImport(t, dir.folder(), conversion, {Kind::xc4, 2, true, 0, "P-1"});
    ASSERT_TRUE(again) << again.refusal;
    // A completed claim already holds client 1, so the next gets 2; an abandoned one must not use
    // up a number.
    EXPECT_EQ(again.clientId, p.stored ? 2 : 1);
  }
}

// Works out the worst case by arithmetic instead of storing such a file. The claim layout has 58
// columns, so the shortest line is taken as 116 bytes.
TEST(ImportLimits, TheLargestFileTheReaderTakesIsStoredAsOneUnitRecoveryTakesUp) {
  TempDir dir;
  core::store::createClientTables(dir.folder());
  ClientData d(dir.folder());
  // The most lines a file can hold: every column one byte and its delimiter.
  const std::uint64_t lines = core::transfer::kMaxFileBytes / (2 * core::transfer::claimLayout().size());
  // Each line stores at most a line item and a plant, each a placed record filled and then shown.
  auto steps = [](const tables::Table &t) {
    // The size depends on the length of the table's name, so each table is reckoned by itself; an
    // eight-letter name gives 22 bytes.
    const std::uint64_t step = 1 + 4 + t.name().size() + 4 + 4 + 1;
    return step + 4 + std::uint64_t(t.recordLength()) + step;
  };
  const std::uint64_t journal = lines * (steps(*d.ap_listm) + steps(*d.ap_listn));
  EXPECT_LT(journal, tables::UnitOfWork::largestJournal);
  // The shift is done in 64 bits because 2 << 30 does not fit a 32-bit int.
  EXPECT_LT(lines * std::uint64_t(d.ap_listm->recordLength()), std::uint64_t(2) << 30); // the table holds them
}

} // namespace
