// The client screen and a second desktop on the same client data folder.
#include "support/clis_fixture.h"

#include "core/store/claim_store.h"
#include "core/clients/client_ops.h"
#include "support/other_process.h"

#include <sys/wait.h>
#include <unistd.h>

namespace clis_test {
namespace {

using C = Control;

// Another program: a process of its own that opens a table and holds a lock on one record until it
// is let go, as a worksheet holds its claim.
struct LockHolder : testing_support::OtherProcess {
  LockHolder(const std::string &path, std::uint32_t recno)
      : OtherProcess([&](const Holding &holding) {
          auto t = Table::open(path);
          holding(t->tryLockRecord(recno));
        }) {
    EXPECT_TRUE(holds());
  }
  ~LockHolder() { EXPECT_TRUE(letGo()) << "the other program did not end well"; }
};

TEST(ClisSharing, ARecordLockedElsewhereIsReportedAndNothingIsWritten) {
  struct Case {
    const char *what;
    const char *table;
    void (*act)(ClisFixture &);
    const char *message;
    bool (*unchanged)(ClisFixture &);
  } cases[] = {
      {"client edit", "client.dbf", [](ClisFixture &f) { f.screen->press(C::cmdC_edit); }, "Record in use by another user",
       [](ClisFixture &f) { return !f.screen->editing(); }},
      {"client delete", "client.dbf",
       [](ClisFixture &f) { f.screen->press(C::cmdC_delete); },
       "Record in use by another user", [](ClisFixture &f) { return f.data->client->count() == 1; }},
      {"claim edit", "ap_listc.dbf", [](ClisFixture &f) { f.screen->press(C::cmdI_edit); },
       "This claim in use by another user!", [](ClisFixture &f) { return !f.screen->editing(); }},
      {"claim delete", "ap_listc.dbf",
       [](ClisFixture &f) {
         f.ui.answers = {true};
         f.screen->press(C::cmdI_delete);
       },
       "This claim in use by another user!",
       [](ClisFixture &f) {
         return f.data->ap_listc->count() == 1 && f.claimRecords(*f.data->ap_listm, 1, 1) == 1 &&
                f.claimRecords(*f.data->ap_listn, 1, 1) == 1 && f.screen->claimValues().list_no == 1;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClisFixture f;
    f.addClient(1, "Alpha", "P-1");
    f.addClaim(1, 1);
    f.addLine(1, 1, 10);
    f.addPlant(1, 1, 10);
    f.open();
    f.show("Alpha");
    if (std::string(c.what) == "client delete") {
      // The claim goes while nobody holds anything; then the client's record is held.
      f.ui.answers = {true};
      f.screen->press(C::cmdI_delete);
    }
    LockHolder other(f.dir.file(c.table), 1);
    c.act(f);
    EXPECT_EQ(f.ui.notices, std::vector<std::string>{c.message});
    EXPECT_EQ(f.ui.noticeSeconds, std::vector<int>{0}); // until a key is pressed
    EXPECT_TRUE(c.unchanged(f));
  }
}

TEST(ClisSharing, AClaimDeletionCutShortIsFinishedByTheNextOpen) {
  ClisFixture f;
  f.addClient(1, "Alpha", "P-1");
  f.addClaim(1, 1);
  f.addClaim(1, 2);
  for (int serial : {10, 11, 12}) f.addLine(1, 1, serial);
  f.addPlant(1, 1, 10);
  f.addLine(1, 2, 13);

  // A desktop that dies after marking two of the three line items.
  pid_t pid = ::fork();
  if (pid == 0) {
    core::store::ClientData other(f.dir.folder());
    core::store::ClientTables t = other.tables();
    core::store::ClaimStore(t, f.dir.folder(), [](core::store::StopPoint p, std::size_t made) {
      if (p == core::store::StopPoint::step && made == 2) ::_exit(0);
    }).deleteClaim(1, 1);
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(f.claimRecords(*f.data->ap_listm, 1, 1), 1u); // half done: lines gone, header still there
  EXPECT_EQ(f.claimRecords(*f.data->ap_listc, 1, 1), 1u);

  core::store::ClientData reopened(f.dir.folder());
  ASSERT_EQ(reopened.recovered().size(), 1u);
  // The user is told what was finished.
  testing_support::FakeUi ui;
  core::store::reportRepairs(reopened, ui);
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"The client data were put right on opening:;" + reopened.recovered()[0]});
  for (Table *t : {reopened.ap_listm.get(), reopened.ap_listc.get(), reopened.ap_lists.get(), reopened.ap_listn.get()})
    EXPECT_EQ(f.claimRecords(*t, 1, 1), 0u) << t->name();
  EXPECT_EQ(f.claimRecords(*reopened.ap_listm, 1, 2), 1u);
  EXPECT_EQ(f.claimRecords(*reopened.ap_listc, 1, 2), 1u);
}

} // namespace
} // namespace clis_test
