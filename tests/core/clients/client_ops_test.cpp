/*
 * Checks how client and claim numbers are given out, when a client may be deleted, and how claims
 * and plant lines are found by key, on small tables in a temporary folder. An add goes through an
 * allocation that writes the record and returns its number and record position, or a refusal.
 * Claims depend on both tables: adding one needs its client to be there, and deleting a client
 * needs it to have no claims. The last two tests fork a second process on the same files, so there
 * the parent's tables must be refreshed before they are read.
 */
#include "core/clients/client_ops.h"
#include "support/temp_dir.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace core::clients;
using tables::KeyPart;
using tables::Table;
using testing_support::TempDir;

namespace {

// The folder is declared first and so destroyed last, after the tables that have files in it. The
// tables hold just the fields these tests need.
struct ClientData {
  TempDir dir;
  std::unique_ptr<Table> client, listc, listm, nstat;
  ClientData() {
    client = Table::create(dir.file("client.dbf"), {{"client_id", 'N', 8, 0}, {"name", 'C', 55, 0}});
    listc = Table::create(dir.file("ap_listc.dbf"), {{"client_id", 'N', 8, 0}, {"list_no", 'N', 4, 0}, {"claim_no", 'N', 10, 0}});
    listm = Table::create(dir.file("ap_listm.dbf"), {{"client_id", 'N', 8, 0}, {"list_no", 'N', 4, 0}, {"serial", 'N', 8, 0}});
    nstat = Table::create(dir.file("vx_nstat.dbf"), {{"state", 'C', 20, 0}, {"abrev", 'C', 2, 0}, {"rso", 'C', 2, 0}});
    addTags();
    for (auto [state, ab, rso] : {std::tuple{"Colorado", "CO", "DV"}, {"Florida", "FL", "VA"}}) {
      tables::Record r = nstat->blank();
      r.set("state", state), r.set("abrev", ab), r.set("rso", rso);
      nstat->append(r);
    }
  }
  // Tags are added to each Table object after it is created or opened; the forked children below
  // do the same for theirs. The client number comes first in the claim and line keys, so all
  // records of one client share a prefix of 8 characters.
  void addTags() {
    client->addTag({"client_id", {KeyPart::number("client_id", 8)}});
    listc->addTag({"key", {KeyPart::number("client_id", 8), KeyPart::number("list_no", 4)}});
    listm->addTag({"key", {KeyPart::number("client_id", 8), KeyPart::number("list_no", 4), KeyPart::number("serial", 8)}});
  }
  // client_id is left blank in the record, as the allocation fills it in.
  Allocation addClient(const std::string &name) {
    tables::Record r = client->blank();
    r.set("name", name);
    return clis_c_incrm(*client, r);
  }
  Allocation addClaim(std::int64_t clientId) { return clis_i_incr(*listc, *client, clientId, listc->blank()); }
  // Appends directly, without an allocation or any check that the client or the claim exists. The
  // serial is fixed because no test here depends on it.
  void line(std::int64_t clientId, std::int64_t listNo) {
    tables::Record r = listm->blank();
    r.setNum("client_id", clientId), r.setNum("list_no", listNo), r.setNum("serial", 7);
    listm->append(r);
  }
};

TEST(ClientOps, NumbersStartAtOneAndRiseAboveEveryStoredRecordDeletedOnesIncluded) {
  ClientData d;
  auto first = d.addClient("Alpha");
  ASSERT_TRUE(first);
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(d.client->view(first.recno).integer("client_id"), 1);
  EXPECT_EQ(d.addClient("Beta").number, 2);
  auto third = d.addClient("Gamma");
  d.client->remove(third.recno); // until a pack the deleted id may still be named: it never comes back
  EXPECT_EQ(d.addClient("Delta").number, 4);

  // A client without claims has the highest number 0, so its next claim is 1.
  EXPECT_EQ(clis_i_max(*d.listc, 2), 0);
  EXPECT_EQ(clis_i_next(*d.listc, 2), 1);
  EXPECT_FALSE(clis_c_invs(*d.listc, 2));
  EXPECT_EQ(d.addClaim(2).number, 1);
  auto second = d.addClaim(2);
  EXPECT_EQ(second.number, 2);
  EXPECT_EQ(d.addClaim(1).number, 1); // each client counts its own claims
  EXPECT_EQ(clis_i_max(*d.listc, 2), 2);
  d.listc->remove(second.recno);
  // Deleted claims are left out of the highest number but still count for the next one: with claim
  // 2 deleted the highest is 1, yet the next is 3.
  EXPECT_EQ(clis_i_max(*d.listc, 2), 1);
  EXPECT_EQ(clis_i_next(*d.listc, 2), 3);
  EXPECT_EQ(d.addClaim(2).number, 3);
  EXPECT_EQ(claimKey(2, 12), "       2  12");
}

TEST(ClientOps, AnAddWritesTheWholeRecordAndAClaimNeedsItsClient) {
  ClientData d;
  auto client = d.addClient("Green Acres");
  const tables::RecordView stored = d.client->view(client.recno);
  EXPECT_EQ(stored.integer("client_id"), 1);
  EXPECT_EQ(stored.trimmed("name"), "Green Acres");

  tables::Record header = d.listc->blank();
  header.setNum("claim_no", 7);
  header.setNum("client_id", 99); // overwritten by the allocation
  auto claim = clis_i_incr(*d.listc, *d.client, 1, header);
  ASSERT_TRUE(claim);
  EXPECT_EQ(d.listc->view(claim.recno).integer("claim_no"), 7);
  EXPECT_EQ(d.listc->view(claim.recno).integer("client_id"), 1);
  EXPECT_EQ(d.listc->view(claim.recno).integer("list_no"), 1);

  d.client->remove(client.recno);
  // The client was removed above, so the claim is refused and nothing is appended: the count stays
  // at the one claim added before. ownerGone tells this refusal from a full table.
  auto refused = clis_i_incr(*d.listc, *d.client, 1, d.listc->blank());
  EXPECT_FALSE(refused);
  EXPECT_TRUE(refused.ownerGone);
  EXPECT_EQ(refused.refusal, "This client was deleted at another desktop.;The claim was not added.");
  EXPECT_EQ(d.listc->count(), 1u);
}

// Beta is kept because of its claim. Deleting Alpha a second time finds a record already deleted
// and reports it as missing; count leaves deleted records out, which gives 1 at the end.
TEST(ClientOps, AClientIsDeletedOnlyWhileItHasNoClaim) {
  ClientData d;
  auto alpha = d.addClient("Alpha");
  auto beta = d.addClient("Beta");
  d.addClaim(2);
  EXPECT_EQ(clis_c_delete(*d.client, *d.listc, beta.recno), ClientDeleted::hasClaims);
  EXPECT_EQ(clis_c_delete(*d.client, *d.listc, alpha.recno), ClientDeleted::deleted);
  EXPECT_EQ(clis_c_delete(*d.client, *d.listc, alpha.recno), ClientDeleted::missing);
  EXPECT_EQ(d.client->count(), 1u);
}

TEST(ClientOps, ClaimsAndLinesOfAClient) {
  ClientData d;
  // Client 12 is appended directly, because an allocation in an empty table would give number 1.
  tables::Record twelve = d.client->blank();
  twelve.setNum("client_id", 12);
  d.client->append(twelve);
  auto claim = d.addClaim(12);
  EXPECT_TRUE(clis_c_invs(*d.listc, 12));
  EXPECT_FALSE(clis_c_invs(*d.listc, 1)); // "       1" is not a prefix of "      12"
  d.listc->remove(claim.recno);
  EXPECT_FALSE(clis_c_invs(*d.listc, 12)); // all claims deleted: the client can be deleted

  d.line(12, 3);
  // Without a claim number any line of the client counts; with one, just the lines of that claim.
  // No claim record is needed for this.
  EXPECT_TRUE(clis_plants(*d.listm, 12));
  EXPECT_TRUE(clis_plants(*d.listm, 12, 3));
  EXPECT_FALSE(clis_plants(*d.listm, 12, 4));
  EXPECT_FALSE(clis_plants(*d.listm, 1));

  EXPECT_EQ(chg_rso(*d.nstat, "FL"), "VA");
  // The state is matched without regard to case; an unknown or empty one gives an empty text.
  EXPECT_EQ(chg_rso(*d.nstat, "co"), "DV");
  EXPECT_EQ(chg_rso(*d.nstat, "ZZ"), "");
  EXPECT_EQ(chg_rso(*d.nstat, ""), "");
}

// With the highest number one below the limit, one more add succeeds and gets the limit itself.
// With the highest at the limit the add is refused, returns number 0 and leaves the record count
// as it was.
TEST(ClientOps, NumbersUpToTheirWidthAreGivenAndNoneBeyond) {
  struct Case {
    std::int64_t highest;
    bool given;
  } clients[] = {{kMaxClientId - 1, true}, {kMaxClientId, false}}, claims[] = {{kMaxListNo - 1, true}, {kMaxListNo, false}};
  for (const Case &c : clients) {
    SCOPED_TRACE(c.highest);
    ClientData d;
    tables::Record r = d.client->blank();
    r.setNum("client_id", c.highest);
    d.client->append(r);
    auto a = d.addClient("Next");
    EXPECT_EQ(bool(a), c.given);
    EXPECT_EQ(a.number, c.given ? kMaxClientId : 0);
    EXPECT_EQ(a.refusal, c.given ? "" : "The client table is full:;no client number above 99999999 can be given.");
    EXPECT_EQ(d.client->count(), c.given ? 2u : 1u);
  }
  for (const Case &c : claims) {
    SCOPED_TRACE(c.highest);
    ClientData d;
    d.addClient("Alpha");
    tables::Record r = d.listc->blank();
    r.setNum("client_id", 1), r.setNum("list_no", c.highest);
    d.listc->append(r);
    auto a = d.addClaim(1);
    EXPECT_EQ(bool(a), c.given);
    EXPECT_EQ(a.number, c.given ? kMaxListNo : 0);
    EXPECT_EQ(d.listc->count(), c.given ? 2u : 1u);
  }
}

TEST(ClientOps, TwoDesktopsSavingAtOnceNeverShareANumber) {
  ClientData d;
  d.addClient("Alpha");
  const int each = 100;
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    pid_t pid = ::fork();
    // A failed expectation in a child would not reach the parent's test result, so the child
    // reports through its exit status. _exit also skips the destructors and exit handlers
    // inherited from the parent.
    if (pid == 0) {
      auto client = Table::open(d.dir.file("client.dbf"));
      client->addTag({"client_id", {KeyPart::number("client_id", 8)}});
      auto listc = Table::open(d.dir.file("ap_listc.dbf"));
      listc->addTag({"key", {KeyPart::number("client_id", 8), KeyPart::number("list_no", 4)}});
      // Once an add is refused, the && chain makes no further adds and the child ends with 1.
      bool ok = true;
      for (int i = 0; i < each; ++i)
        ok = ok && clis_c_incrm(*client, client->blank()) && clis_i_incr(*listc, *client, 1, listc->blank());
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t c : children) {
    int status = 0;
    ::waitpid(c, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::int64_t> ids, claims;
  // The parent opened its tables before the children wrote to them, so both are refreshed before
  // the scan.
  d.client->refresh();
  d.client->scan([&](const tables::RecordView &r) { return ids.insert(r.integer("client_id")), true; });
  d.listc->refresh();
  d.listc->scan([&](const tables::RecordView &r) { return claims.insert(r.integer("list_no")), true; });
  EXPECT_EQ(ids.size(), 2u * each + 1);
  EXPECT_EQ(claims.size(), 2u * each);
  // Alpha and 2 x 100 adds make 201 different ids. As the highest is 201 too, no number was
  // skipped.
  EXPECT_EQ(*ids.rbegin(), 2 * each + 1);
}

TEST(ClientOps, AClaimAddedWhileItsClientIsDeletedElsewhereNeverOutlivesIt) {
  // Each round one desktop deletes a fresh client while the other adds a claim to it: whichever
  // comes first, the client ends with its claim or without both.
  ClientData d;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    auto client = d.addClient("Round");
    ASSERT_TRUE(client);
    pid_t pid = ::fork();
    if (pid == 0) {
      auto c = Table::open(d.dir.file("client.dbf"));
      auto l = Table::open(d.dir.file("ap_listc.dbf"));
      l->addTag({"key", {KeyPart::number("client_id", 8), KeyPart::number("list_no", 4)}});
      // inUse means that the other process is in the way at the moment, so the delete is tried
      // again. Any other result ends the child: 0 for deleted, 1 for a client that has a claim or
      // is missing.
      for (;;) {
        ClientDeleted r = clis_c_delete(*c, *l, client.recno);
        if (r != ClientDeleted::inUse) ::_exit(r == ClientDeleted::deleted ? 0 : 1);
      }
    }
    const bool added = bool(d.addClaim(client.number));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const bool deleted = WEXITSTATUS(status) == 0;
    d.client->refresh();
    d.listc->refresh();
    // Exactly one side may win. Both succeeding would leave a claim without its client, and both
    // failing would mean that each had blocked the other.
    EXPECT_NE(added, deleted);
    EXPECT_EQ(clis_c_invs(*d.listc, client.number), added);
    EXPECT_EQ(d.client->view(client.recno).deleted(), deleted);
  }
}

} // namespace
