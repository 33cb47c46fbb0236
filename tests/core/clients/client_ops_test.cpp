/*
 * Checks how client and claim numbers are given, when clients and claims may be added or deleted,
 * and the lookups that support this. Each test builds a fresh folder of client tables and works
 * through a ClaimStore, reading the tables directly to see what was written. Some tests append
 * records straight to a table to set up a state the store would not produce itself. The last two
 * fork a second process that opens the same folder, so that two desktops really compete for it.
 */
#include "core/clients/client_ops.h"
#include "core/store/claim_store.h"
#include "core/store/client_tables.h"
#include "support/temp_dir.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace core::clients;
using core::store::Added;
using core::store::ClaimStore;
using core::store::ClientDeleted;
using core::store::kMaxClientId;
using core::store::kMaxListNo;
using tables::Table;
using testing_support::TempDir;

namespace {

// A client data folder, its tables open as a desktop opens them.
struct Folder {
  // Declared first and so destroyed last: the tables below are closed before the folder object
  // goes.
  TempDir dir;
  std::unique_ptr<core::store::ClientData> data;
  // Not owned: they point into data and are valid only as long as it is.
  Table *client, *listc, *listm;
  std::unique_ptr<Table> nstat;
  Folder() {
    core::store::createClientTables(dir.folder());
    data = std::make_unique<core::store::ClientData>(dir.folder());
    client = data->client.get(), listc = data->ap_listc.get(), listm = data->ap_listm.get();
    nstat = Table::create(dir.file("vx_nstat.dbf"), {{"state", 'C', 20, 0}, {"abrev", 'C', 2, 0}, {"rso", 'C', 2, 0}});
    for (auto [state, ab, rso] : {std::tuple{"Colorado", "CO", "DV"}, {"Florida", "FL", "VA"}}) {
      tables::Record r = nstat->blank();
      r.set("state", state), r.set("abrev", ab), r.set("rso", rso);
      nstat->append(r);
    }
  }
  // A new store for each call, so the numbering has to come from the tables and not from something
  // an earlier store remembered.
  ClaimStore store() { return ClaimStore(data->tables(), dir.folder()); }
  Added addClient(const std::string &name) {
    core::store::ClientRecord c;
    c.name = name;
    return store().addClient(c);
  }
  Added addClaim(std::int64_t clientId) {
    core::store::HeaderRecord h;
    h.client_id = clientId;
    return store().addHeader(h);
  }
  // Appended without the store, so no claim of that number has to exist.
  void line(std::int64_t clientId, std::int64_t listNo) {
    tables::Record r = listm->blank();
    r.setNum("client_id", clientId), r.setNum("list_no", listNo), r.setNum("serial", 7);
    listm->append(r);
  }
};

TEST(ClientOps, NumbersStartAtOneAndRiseAboveEveryStoredRecordDeletedOnesIncluded) {
  Folder d;
  auto first = d.addClient("Alpha");
  ASSERT_TRUE(first);
  EXPECT_EQ(first.clientId, 1);
  EXPECT_EQ(d.client->view(first.recno).integer("client_id"), 1);
  EXPECT_EQ(d.addClient("Beta").clientId, 2);
  auto third = d.addClient("Gamma");
  // Removing only marks the record; it stays in the table until a pack. With ids 1, 2 and the
  // deleted 3 stored, the next one is 4.
  d.client->remove(third.recno); // until a pack the deleted id may still be named: it never comes back
  EXPECT_EQ(d.addClient("Delta").clientId, 4);

  EXPECT_EQ(clis_i_max(*d.listc, 2), 0);
  EXPECT_EQ(d.store().nextListNo(2), 1);
  EXPECT_FALSE(clis_c_invs(*d.listc, 2));
  EXPECT_EQ(d.addClaim(2).listNo, 1);
  auto second = d.addClaim(2);
  EXPECT_EQ(second.listNo, 2);
  EXPECT_EQ(d.addClaim(1).listNo, 1); // each client counts its own claims
  EXPECT_EQ(clis_i_max(*d.listc, 2), 2);
  d.listc->remove(second.recno);
  // The two counts differ on purpose: clis_i_max sees only live claims and gives 1, while
  // nextListNo also counts the deleted claim 2 and gives 3.
  EXPECT_EQ(clis_i_max(*d.listc, 2), 1);
  EXPECT_EQ(d.store().nextListNo(2), 3);
  EXPECT_EQ(d.addClaim(2).listNo, 3);
  // The client takes 8 places and the claim 4, both right-aligned, so that keys sort by number and
  // every client's part has the same width.
  EXPECT_EQ(claimKey(2, 12), "       2  12");
}

TEST(ClientOps, AnAddWritesTheWholeRecordAndAClaimNeedsItsClient) {
  Folder d;
  auto client = d.addClient("Green Acres");
  const tables::RecordView stored = d.client->view(client.recno);
  EXPECT_EQ(stored.integer("client_id"), 1);
  EXPECT_EQ(stored.trimmed("name"), "Green Acres");

  core::store::HeaderRecord header;
  header.client_id = 1;
  header.claim_no = 7;
  header.list_no = 99; // overwritten by the numbering
  auto claim = d.store().addHeader(header);
  ASSERT_TRUE(claim);
  EXPECT_EQ(d.listc->view(claim.recno).integer("claim_no"), 7);
  EXPECT_EQ(d.listc->view(claim.recno).integer("client_id"), 1);
  EXPECT_EQ(d.listc->view(claim.recno).integer("list_no"), 1);

  // The claim from above still exists, so this removal, made directly in the table, is one that
  // deleteClient would refuse.
  d.client->remove(client.recno);
  auto refused = d.addClaim(1);
  EXPECT_FALSE(refused);
  EXPECT_TRUE(refused.ownerGone);
  EXPECT_EQ(refused.refusal, "This client was deleted at another desktop.;The claim was not added.");
  // Only the first claim is there: the refused add wrote nothing.
  EXPECT_EQ(d.listc->count(), 1u);
}

TEST(ClientOps, AClientIsDeletedOnlyWhileItHasNoClaim) {
  Folder d;
  auto alpha = d.addClient("Alpha");
  auto beta = d.addClient("Beta");
  d.addClaim(2);
  EXPECT_EQ(d.store().deleteClient(beta.recno), ClientDeleted::hasClaims);
  EXPECT_EQ(d.store().deleteClient(alpha.recno), ClientDeleted::deleted);
  // The same record number again: an already deleted client is reported as missing, not deleted
  // twice.
  EXPECT_EQ(d.store().deleteClient(alpha.recno), ClientDeleted::missing);
  EXPECT_EQ(d.client->count(), 1u);
}

TEST(ClientOps, ClaimsAndLinesOfAClient) {
  Folder d;
  // Appended directly, because the store would give the first client the number 1, and the test
  // needs 12 to tell it apart from 1.
  tables::Record twelve = d.client->blank();
  twelve.setNum("client_id", 12);
  d.client->append(twelve);
  auto claim = d.addClaim(12);
  EXPECT_TRUE(clis_c_invs(*d.listc, 12));
  EXPECT_FALSE(clis_c_invs(*d.listc, 1)); // "       1" is not a prefix of "      12"
  d.listc->remove(claim.recno);
  EXPECT_FALSE(clis_c_invs(*d.listc, 12)); // all claims deleted: the client can be deleted

  d.line(12, 3);
  EXPECT_TRUE(clis_plants(*d.listm, 12));
  // With a claim number the question narrows to that claim's lines; without one, any line of the
  // client counts.
  EXPECT_TRUE(clis_plants(*d.listm, 12, 3));
  EXPECT_FALSE(clis_plants(*d.listm, 12, 4));
  EXPECT_FALSE(clis_plants(*d.listm, 1));

  EXPECT_EQ(chg_rso(*d.nstat, "FL"), "VA");
  // The abbreviation is found in lower case too; an unknown or empty one gives an empty text.
  EXPECT_EQ(chg_rso(*d.nstat, "co"), "DV");
  EXPECT_EQ(chg_rso(*d.nstat, "ZZ"), "");
  EXPECT_EQ(chg_rso(*d.nstat, ""), "");
}

// One below the limit, the last number is still given: 99999998 stored gives 99999999. At the
// limit the add is refused, the returned number is 0 and the table stays as it was.
TEST(ClientOps, NumbersUpToTheirWidthAreGivenAndNoneBeyond) {
  struct Case {
    std::int64_t highest;
    bool given;
  } clients[] = {{kMaxClientId - 1, true}, {kMaxClientId, false}}, claims[] = {{kMaxListNo - 1, true}, {kMaxListNo, false}};
  for (const Case &c : clients) {
    SCOPED_TRACE(c.highest);
    Folder d;
    tables::Record r = d.client->blank();
    r.setNum("client_id", c.highest);
    d.client->append(r);
    auto a = d.addClient("Next");
    EXPECT_EQ(bool(a), c.given);
    EXPECT_EQ(a.clientId, c.given ? kMaxClientId : 0);
    EXPECT_EQ(a.refusal, c.given ? "" : "The client table is full:;no client number above 99999999 can be given.");
    EXPECT_EQ(d.client->count(), c.given ? 2u : 1u);
  }
  for (const Case &c : claims) {
    SCOPED_TRACE(c.highest);
    Folder d;
    // A claim needs a live client, so without this the add would be refused for another reason
    // than the full list.
    d.addClient("Alpha");
    tables::Record r = d.listc->blank();
    r.setNum("client_id", 1), r.setNum("list_no", c.highest);
    d.listc->append(r);
    auto a = d.addClaim(1);
    EXPECT_EQ(bool(a), c.given);
    EXPECT_EQ(a.listNo, c.given ? kMaxListNo : 0);
    EXPECT_EQ(d.listc->count(), c.given ? 2u : 1u);
  }
}

TEST(ClientOps, TwoDesktopsSavingAtOnceNeverShareANumber) {
  Folder d;
  d.addClient("Alpha");
  const int each = 100;
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      // The child opens the tables itself, as another desktop does, instead of using the handles
      // inherited from the parent. It ends with _exit, so the destructor of d runs only in the
      // parent.
      core::store::ClientData data(d.dir.folder());
      ClaimStore store(data.tables(), d.dir.folder());
      core::store::HeaderRecord claim;
      claim.client_id = 1;
      bool ok = true;
      // After a first failure ok stays false and nothing more is added; the exit status then tells
      // the parent.
      for (int i = 0; i < each; ++i) ok = ok && store.addClient({}) && store.addHeader(claim);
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
  // The other processes have appended since this one opened the table, so it is refreshed before
  // the scan.
  d.client->refresh();
  d.client->scan([&](const tables::RecordView &r) { return ids.insert(r.integer("client_id")), true; });
  d.listc->refresh();
  d.listc->scan([&](const tables::RecordView &r) { return claims.insert(r.integer("list_no")), true; });
  // A set drops doubles, so a shared number would make it smaller: 200 new clients and Alpha give
  // 201.
  EXPECT_EQ(ids.size(), 2u * each + 1);
  EXPECT_EQ(claims.size(), 2u * each);
  // 201 distinct numbers with 201 as the highest: none was skipped either.
  EXPECT_EQ(*ids.rbegin(), 2 * each + 1);
}

TEST(ClientOps, AClaimAddedWhileItsClientIsDeletedElsewhereNeverOutlivesIt) {
  // Each round one desktop deletes a fresh client while the other adds a claim to it: whichever
  // comes first, the client ends with its claim or without both.
  Folder d;
  // Repeated, because which process comes first is left to the scheduler.
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    auto client = d.addClient("Round");
    ASSERT_TRUE(client);
    pid_t pid = ::fork();
    if (pid == 0) {
      core::store::ClientData data(d.dir.folder());
      ClaimStore store(data.tables(), d.dir.folder());
      // Tries again only while the record is in use. The exit status is 0 for a deletion and 1 for
      // any other answer, such as the claim having come first.
      for (;;) {
        ClientDeleted r = store.deleteClient(client.recno);
        if (r != ClientDeleted::inUse) ::_exit(r == ClientDeleted::deleted ? 0 : 1);
      }
    }
    const bool added = bool(d.addClaim(client.clientId));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const bool deleted = WEXITSTATUS(status) == 0;
    d.client->refresh();
    d.listc->refresh();
    // Exactly one of the two must have succeeded. Both would leave a claim without its client;
    // neither would mean that each refused because of the other.
    EXPECT_NE(added, deleted);
    EXPECT_EQ(clis_c_invs(*d.listc, client.clientId), added);
    EXPECT_EQ(d.client->view(client.recno).deleted(), deleted);
  }
}

} // namespace
