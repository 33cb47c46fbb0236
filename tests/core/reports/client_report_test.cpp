/*
 * Checks how a client report selection becomes a criteria text and a sorted list of client and
 * claim rows. The first tests call the text builder and the range comparison directly, on values
 * padded like table fields. The later ones run the row builder on client and ap_listc tables,
 * which SetUp fills before each test. Cause of loss is held twice in a selection: the text cases
 * set the name, selecause, and the row cases set loss_code.
 */
#include "support/clis_fixture.h"
#include "core/reports/client_report.h"

#include <gtest/gtest.h>

namespace {

using core::reports::RepcRow;
using core::reports::RepcSelection;
using tables::text::pad;

// Starts from a default selection so that a case names just what it changes. The std::function
// parameter fixes the type that auto stands for in the generic lambdas.
RepcSelection by(std::function<void(RepcSelection &)> set) {
  RepcSelection s;
  set(s);
  return s;
}

// Strings are compared whole, so blanks count: the default order ends in a blank, order 2 does
// not, and a date condition that comes first brings a leading one. Begin name and policy limits
// are upper-cased, but the end name keeps its case, as in Cz.
TEST(ClientReportCriteria, MakesTheSelectionTextInItsOrder) {
  struct Case {
    RepcSelection s;
    std::string text;
  } cases[] = {
      {{}, " ORDER BY POLICY,CLAIM NO. "},
      {by([](auto &s) { s.order = 2; }), " ORDER BY NAME, CLAIM NO."},
      {by([](auto &s) { s.limname = true, s.begname = pad("  smith ", 55); }), "NAME >= SMITH ORDER BY POLICY,CLAIM NO. "},
      {by([](auto &s) { s.limname = true, s.begname = pad("b", 55), s.endname = pad(" Cz", 55); }),
       "NAME >= B AND NAME <= Cz ORDER BY POLICY,CLAIM NO. "},
      {by([](auto &s) { s.limpolicy = true, s.begpolicy = pad("fl1", 14), s.endpolicy = pad("fl9", 14); }),
       "POLICY # >= FL1 AND POLICY # <= FL9 ORDER BY POLICY,CLAIM NO. "},
      {by([](auto &s) { s.limstate = true, s.selestate = pad("Florida", 20), s.limcnty = true, s.selecnty = pad("Dade", 20); }),
       "STATE = Florida AND COUNTY =Dade ORDER BY POLICY,CLAIM NO. "},
      // The county counts only with a chosen state and its state switch.
      {by([](auto &s) { s.limstate = true, s.limcnty = true, s.selecnty = pad("Dade", 20); }), "STATE =  ORDER BY POLICY,CLAIM NO. "},
      {by([](auto &s) { s.limcnty = true, s.selestate = pad("Florida", 20), s.selecnty = pad("Dade", 20); }), " ORDER BY POLICY,CLAIM NO. "},
      {by([](auto &s) { s.limcause = true, s.selecause = pad("Freeze", 20), s.order = 2; }), "CAUSE OF LOSS =Freeze ORDER BY NAME, CLAIM NO."},
      {by([](auto &s) { s.limdate = true, s.begdate = {2008, 4, 1}, s.enddate = {2008, 5, 31}; }),
       " DATE OF LOSS >= 04/01/2008 AND DATE OF LOSS <= 05/31/2008 ORDER BY POLICY,CLAIM NO. "},
      {by([](auto &s) { s.limdate = true, s.enddate = {2008, 5, 31}; }), " DATE OF LOSS <= 05/31/2008 ORDER BY POLICY,CLAIM NO. "},
      {by([](auto &s) { s.limcause = true, s.selecause = pad("Flood", 20), s.limdate = true, s.begdate = {2008, 4, 1}; }),
       "CAUSE OF LOSS =Flood AND DATE OF LOSS >= 04/01/2008 ORDER BY POLICY,CLAIM NO. "},
      // A switch on with nothing chosen still speaks.
      {by([](auto &s) { s.limname = true; }), "NAME >=  ORDER BY POLICY,CLAIM NO. "},
      {by([](auto &s) { s.limdate = true; }), " ORDER BY POLICY,CLAIM NO. "},
  };
  for (const auto &c : cases) EXPECT_EQ(core::reports::criteria(c.s), c.text);
}

// The typed limit, without its padding, sets how many characters are compared. SMITHSON cut to
// five letters equals SMITH and is inside, while CA against CAR sets a blank against R and falls
// below.
TEST(ClientReportCriteria, RangesCompareOverTheTypedLengthWithoutCase) {
  struct Case {
    const char *value, *beg, *end;
    bool in;
  } cases[] = {
      {"CARTER NURSERY", "B", "C", true},   // an end text takes in every name that begins with it
      {"BAKER FARMS", "b", "c", true},
      {"ADAMS", "B", "C", false},
      {"DELTA GROWERS", "B", "C", false},
      {"Carter", "CARTER", "", true},       // a blank end sets no upper limit
      {"ZEBRA", "", "", true},
      {"CA", "CAR", "", false},             // the blanks after a short name count
      {"SMITHSON", "SMITH", "SMITH", true},
      {"SMYTH", "SMITH", "SMITH", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(core::reports::inTypedRange(pad(c.value, 55), pad(c.beg, 55), pad(c.end, 55)), c.in) << c.value;
}

// Clients and claims as an adjuster's folder holds them.
class ClientReportRows : public ::testing::Test {
protected:
  clis_test::ClisFixture f;
  // Ids run 1, 2, 3, 4, names 2, 3, 1, 4 and policies 4, 2, 3, 1, so sorting by the wrong key
  // shows up in the expected lists.
  void SetUp() override {
    f.addClient(1, "Carter Nursery", "FL300");
    f.addClient(2, "Adams Farms", "FL100");
    f.addClient(3, "Baker Growers", "FL200"); // no claim
    f.addClient(4, "Delta Plants", "FL050");
    // Carter's claims 12, 3 and 7 are entered out of number order to prove the sort. Fields not
    // named here take the fixture's defaults, such as the county Dade that a later test expects.
    f.addClaim(1, 1, {.claim_no = 12, .loss = {2008, 4, 15}});
    f.addClaim(1, 2, {.claim_no = 3, .county = "Alachua", .loss_code = "02", .loss = {2008, 6, 2}});
    f.addClaim(1, 3, {.claim_no = 7, .state = "GA", .county = "Fulton", .loss = {2008, 3, 1}});
    f.addClaim(2, 1, {.claim_no = 1, .loss_code = "03", .loss = {}});
    f.addClaim(4, 1, {.claim_no = 5, .state = "ga", .county = "FULTON", .loss = {2008, 5, 20}});
  }
  // Keeps the row order, so one comparison covers both selection and sorting.
  std::vector<std::pair<std::int64_t, std::int64_t>> listed(const RepcSelection &s) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const RepcRow &r : core::reports::repc_rows(*f.data->client, *f.data->ap_listc, s)) out.push_back({r.client_id, r.claim_no});
    return out;
  }
  using L = std::vector<std::pair<std::int64_t, std::int64_t>>;
};

// Name and policy ranges look at the client, so Baker stays as {3, 0}; state, cause and date
// conditions need a claim and drop it.
TEST_F(ClientReportRows, SelectsAndOrdersTheClaims) {
  struct Case {
    const char *what;
    RepcSelection s;
    L expected; // (client, claim number); claim 0 is a client without claims
  } cases[] = {
      {"everything by policy, with the client without claims", {}, {{4, 5}, {2, 1}, {3, 0}, {1, 3}, {1, 7}, {1, 12}}},
      {"everything by name", by([](auto &s) { s.order = 2; }), {{2, 1}, {3, 0}, {1, 3}, {1, 7}, {1, 12}, {4, 5}}},
      {"names from B to C", by([](auto &s) { s.limname = true, s.begname = pad("b", 55), s.endname = pad("c", 55); }),
       {{3, 0}, {1, 3}, {1, 7}, {1, 12}}},
      {"policies from FL2", by([](auto &s) { s.limpolicy = true, s.begpolicy = pad("fl2", 14); }),
       {{3, 0}, {1, 3}, {1, 7}, {1, 12}}},
      {"state, any case", by([](auto &s) { s.limstate = true, s.selestate = pad("Georgia", 20), s.loc_state = "GA"; }), {{4, 5}, {1, 7}}},
      {"county, any case",
       by([](auto &s) { s.limstate = true, s.selestate = pad("Florida", 20), s.loc_state = "FL", s.limcnty = true, s.selecnty = pad("alachua", 20); }),
       {{1, 3}}},
      {"cause", by([](auto &s) { s.limcause = true, s.loss_code = "03"; }), {{2, 1}}},
      {"loss dates, ends included",
       by([](auto &s) { s.limdate = true, s.begdate = {2008, 4, 15}, s.enddate = {2008, 5, 20}; }), {{4, 5}, {1, 12}}},
      {"no start date: a claim without a loss date is before every end", by([](auto &s) { s.limdate = true, s.enddate = {2008, 3, 31}; }),
       {{2, 1}, {1, 7}}},
      {"nothing matches", by([](auto &s) { s.limcause = true, s.loss_code = "09"; }), {}},
  };
  for (const auto &c : cases) EXPECT_EQ(listed(c.s), c.expected) << c.what;
}

TEST_F(ClientReportRows, CarriesTheClientAndClaimFields) {
  // Default order is by policy, which puts Baker (FL200) at index 2 and Carter's highest claim
  // number at index 5. A new fixture record can shift both.
  const auto rows = core::reports::repc_rows(*f.data->client, *f.data->ap_listc, {});
  const RepcRow &none = rows[2];
  EXPECT_EQ(none.client_id, 3);
  EXPECT_EQ(none.descript, "NO INVENTORY CREATED");
  EXPECT_FALSE(none.hasClaim());
  EXPECT_EQ(tables::text::trim(none.policy), "FL200");
  const RepcRow &claim = rows[5]; // Carter, claim number 12
  EXPECT_EQ(claim.list_no, 1);
  EXPECT_EQ(tables::text::trim(claim.name), "Carter Nursery");
  EXPECT_EQ(tables::text::trim(claim.loc_county), "Dade");
  EXPECT_EQ(claim.zone, "10B");
  EXPECT_EQ(claim.coninstype, 3);
  EXPECT_EQ(claim.date_loss, (tables::Date{2008, 4, 15}));
  EXPECT_EQ(claim.descript, "Freeze damage in the north block");
}

// The numbers passed to remove are record numbers, which follow the order of the calls in SetUp.
// Claim 5 itself stays undeleted, yet it must vanish together with its client.
TEST_F(ClientReportRows, LeavesOutDeletedRecords) {
  f.data->ap_listc->remove(1);  // Carter's claim 12
  f.data->client->remove(3);    // Baker, the client without claims
  f.data->client->remove(4);    // Delta: its claim has no client any more
  EXPECT_EQ(listed({}), (L{{2, 1}, {1, 3}, {1, 7}}));
}

} // namespace
