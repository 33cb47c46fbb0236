// Two desktops on one client data folder, each a process of its own with its own client screen.
#include "support/clis_fixture.h"
#include "support/kill_at_write.h"

#include "core/clients/client_ops.h"

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace clis_test {
namespace {

using C = Control;
using Messages = std::vector<std::string>;

// Everything the fake user was shown after `from`: "alert: …" and "notice: …" lines.
struct Shown {
  // These are positions in the fake user's two message lists, taken before a step runs, so that
  // since() can skip what was shown earlier.
  std::size_t alerts = 0, notices = 0;
  static Shown at(const testing_support::FakeUi &ui) { return {ui.alerts.size(), ui.notices.size()}; }
  // All alerts come before all notices here, whatever order the user saw them in, so a test that
  // expects both kinds must list them that way.
  Messages since(const testing_support::FakeUi &ui) const {
    Messages m;
    for (std::size_t i = alerts; i < ui.alerts.size(); ++i) m.push_back("alert: " + ui.alerts[i]);
    for (std::size_t i = notices; i < ui.notices.size(); ++i) m.push_back("notice: " + ui.notices[i]);
    return m;
  }
};

// The second desktop: a child process that opens the folder of `f` afresh (the parent's opens and
// their locks are not its own) and shows the client screen over it, then runs the steps it is told
// one at a time, answering with what its user was shown.
class Desktop {
public:
  using Step = std::function<void(ClisFixture &)>;

  // The fork happens here, so the child starts with a copy of the fixture as it stands now and of
  // all the steps. Later changes to the parent's objects don't reach it; the two sides then share
  // only the data folder and the two pipes.
  Desktop(ClisFixture &f, std::vector<Step> steps) {
    // `up` carries the child's answers to the parent and `down` carries step numbers to the child.
    // Each side closes the two ends it doesn't use.
    int up[2], down[2];
    EXPECT_EQ(::pipe(up), 0);
    EXPECT_EQ(::pipe(down), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      (void)f.screen.release();
      (void)f.data.release();
      // The inherited screen and tables were released rather than destroyed, so their destructors
      // don't run in the child. This opens the folder again under the child's own process.
      f.data = std::make_unique<core::store::ClientData>(f.dir.folder());
      f.open();
      unsigned char step = 0;
      // The read blocks between steps and returns 0 once every write end of `down` is closed,
      // which ends the loop. The child then leaves through _exit, so it never returns into the
      // test that forked it.
      while (::read(down[0], &step, 1) == 1) {
        // The mark is taken anew for each step, so an answer holds only the messages of that step.
        const Shown before = Shown::at(f.ui);
        steps.at(step)(f);
        std::string said;
        // A newline ends each message and a NUL ends the whole answer, so a step that showed
        // nothing still sends one byte. A message with a newline inside would arrive as two.
        for (const std::string &m : before.since(f.ui)) said += m + '\n';
        // Its own expectations are checked in this process: a failure must reach the test.
        if (::testing::Test::HasFailure()) said += "a check failed at the other desktop\n";
        said += '\0';
        (void)!::write(up[1], said.data(), said.size());
      }
      ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    from_ = up[0];
    to_ = down[1];
  }
  // The write end must be closed before waitpid, because the child leaves its loop only at end of
  // file. A Desktop created later inherits this one's write end and keeps it open, so Desktops
  // have to be destroyed in reverse order of creation, as locals of one scope are; otherwise the
  // wait would not end.
  ~Desktop() {
    // After kill() the pid is 0: the child is already reaped and the descriptors are closed, so
    // nothing is left to do.
    if (pid_ <= 0) return;
    ::close(to_);
    ::close(from_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // Runs step `i` at that desktop; what its user was shown.
  Messages run(std::size_t i) {
    // The step number travels as one byte, so indexes above 255 would wrap round.
    const unsigned char step = static_cast<unsigned char>(i);
    EXPECT_EQ(::write(to_, &step, 1), 1);
    Messages said;
    std::string line;
    char c = 0;
    // This blocks until the child has finished the step and sent its NUL, so parent and child
    // never work at the same time during a run. Each newline moves the collected line into the
    // result and leaves `line` empty for the next message.
    while (::read(from_, &c, 1) == 1 && c != '\0') {
      if (c == '\n') said.push_back(std::exchange(line, {}));
      else line += c;
    }
    EXPECT_EQ(c, '\0') << "the other desktop died";
    return said;
  }
  // The desktop dies where it stands, as a killed program or a power cut leaves it.
  void kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(to_);
    ::close(from_);
    // Marks the child as gone, so that the destructor neither waits for it nor closes the pipe
    // ends a second time.
    pid_ = 0;
  }

private:
  // A positive pid means a child that still has to be waited for.
  pid_t pid_ = 0;
  int from_ = -1, to_ = -1;
};

// A folder with client Alpha (id 1) and its claims 1 and 2, and client Beta (id 2) without claims.
struct TwoDesktops : ClisFixture {
  TwoDesktops() {
    addClient(1, "Alpha", "P-1");
    addClient(2, "Beta", "P-2");
    addClaim(1, 1);
    // The second claim gets a claim number of its own, so a test can tell from the screen which of
    // Alpha's claims is shown.
    Claim second;
    second.claim_no = 2;
    addClaim(1, 2, second);
    open();
  }
  // Looks among client 1's claims only and reads through this desktop's open table, so ap_listc
  // has to be refreshed first when another process has saved.
  tables::RecordView stored(std::int64_t listNo) {
    tables::Cursor c(*data->ap_listc, "key");
    EXPECT_TRUE(c.seek(core::clients::claimKey(1, listNo)));
    return c.view();
  }
};

// The first desktop edits and saves while the second is refused; then the second edits the same
// record and changes a different field. In the client case the first sets the city to Ocala and
// the second the zip to 32601. Both must be stored at the end, which fails if the second saves the
// values it loaded before the first one's save.
TEST(TwoDesktops, EditingOneRecordTheyTakeTurnsAndNeitherChangeIsLost) {
  struct Case {
    const char *what;
    C edit, save;
    const char *inUse, *changed;
    // changeB runs in the child as part of a step, while changeA and check run in the test's own
    // process.
    Desktop::Step changeB;
    void (*changeA)(ClisFixture &);
    void (*check)(TwoDesktops &);
  } cases[] = {
      {"client", C::cmdC_edit, C::cmdC_save, "notice: Record in use by another user",
       "alert: This client was changed at another desktop.;The values shown are the ones stored now.",
       [](ClisFixture &f) {
         EXPECT_EQ(f.screen->text(C::txtCity), "Ocala"); // the other desktop's save is what it edits
         f.type(C::txtZip, "32601");
       },
       [](ClisFixture &f) { f.type(C::txtCity, "Ocala"); },
       [](TwoDesktops &f) {
         EXPECT_EQ(f.data->client->view(1).trimmed("city"), "Ocala");
         EXPECT_EQ(f.data->client->view(1).trimmed("zip"), "32601");
       }},
      {"claim", C::cmdI_edit, C::cmdI_save, "notice: This claim in use by another user!",
       "alert: This claim was changed at another desktop.;The values shown are the ones stored now.",
       [](ClisFixture &f) {
         EXPECT_EQ(f.screen->text(C::txtClaim_no), "55");
         f.type(C::txtCropyear, "2009");
       },
       [](ClisFixture &f) { f.type(C::txtClaim_no, "55"); },
       [](TwoDesktops &f) {
         EXPECT_EQ(f.stored(1).integer("claim_no"), 55);
         EXPECT_EQ(f.stored(1).str("cropyear"), "2009");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TwoDesktops f;
    f.show("Alpha");
    const C edit = c.edit, save = c.save;
    Desktop b(f, {[](ClisFixture &g) { g.show("Alpha"); },
                  [edit](ClisFixture &g) { g.screen->press(edit); },
                  [edit, save, changeB = c.changeB](ClisFixture &g) {
                    // The refusal in the step before must have left the screen out of edit mode,
                    // so this press starts a new attempt.
                    EXPECT_FALSE(g.screen->editing());
                    g.screen->press(edit);
                    EXPECT_TRUE(g.screen->editing());
                    changeB(g);
                    g.screen->press(save);
                    EXPECT_FALSE(g.screen->editing());
                  }});
    EXPECT_EQ(b.run(0), Messages{});
    f.screen->press(c.edit);
    ASSERT_TRUE(f.screen->editing());
    EXPECT_EQ(b.run(1), Messages{c.inUse}); // refused while the first desktop edits
    c.changeA(f);
    f.screen->press(c.save);
    EXPECT_FALSE(f.screen->editing());
    // The alert comes from pressing Edit after the first desktop's save. It is the only message
    // expected, so the second desktop's own save must go through silently.
    EXPECT_EQ(b.run(2), Messages{c.changed});
    // The last save was made in another process, so this desktop's open tables are refreshed
    // before they are checked.
    f.data->client->refresh();
    f.data->ap_listc->refresh();
    c.check(f);
  }
}

// The same button is pressed twice at the surviving desktop: first while the other one lives and
// holds the record, then after its death. The first refusal proves that there was a lock to lose.
TEST(TwoDesktops, ADesktopKilledWhileEditingLeavesNoLockBehind) {
  for (C edit : {C::cmdC_edit, C::cmdI_edit}) {
    SCOPED_TRACE(core::clients::controlName(edit));
    TwoDesktops f;
    f.show("Alpha");
    Desktop b(f, {[edit](ClisFixture &g) {
      g.show("Alpha");
      g.screen->press(edit);
      EXPECT_TRUE(g.screen->editing());
    }});
    EXPECT_EQ(b.run(0), Messages{});
    f.screen->press(edit);
    EXPECT_FALSE(f.screen->editing()); // held by the living desktop
    b.kill();
    // The refused press left a notice. Clearing it makes the last check speak of the second press
    // alone.
    f.ui.notices.clear();
    f.screen->press(edit);
    EXPECT_TRUE(f.screen->editing());
    EXPECT_TRUE(f.ui.notices.empty());
  }
}

TEST(TwoDesktops, ARecordChangedBehindTheLockIsNotOverwritten) {
  struct Case {
    const char *what;
    C edit, save, cancel, box;
    const char *table, *field, *typed, *message;
  } cases[] = {
      {"client", C::cmdC_edit, C::cmdC_save, C::cmdC_cancel, C::txtCity, "client.dbf", "city", "Ocala",
       "This client was changed at another desktop since it was loaded.;Nothing was saved: Cancel shows the stored values."},
      {"claim", C::cmdI_edit, C::cmdI_save, C::cmdI_cancel, C::txtCropyear, "ap_listc.dbf", "cropyear", "2011",
       "This claim was changed at another desktop since it was loaded.;Nothing was saved: Cancel shows the stored values."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TwoDesktops f;
    f.show("Alpha");
    f.screen->press(c.edit);
    f.type(c.box, c.typed);
    // A program that writes without asking for the lock.
    pid_t pid = ::fork();
    if (pid == 0) {
      // Record 1 is Alpha in client.dbf and claim 1 in ap_listc.dbf, the very record being edited.
      // The write goes to the same field that was typed into, so a save that went through would
      // replace 1999.
      auto t = Table::open(f.dir.file(c.table));
      Record r = t->read(1);
      r.set(c.field, "1999");
      t->update(r);
      ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    f.screen->press(c.save);
    EXPECT_EQ(f.ui.alerts, Messages{c.message});
    EXPECT_TRUE(f.screen->editing());
    EXPECT_EQ(f.screen->text(c.box), c.typed); // the entries stay
    f.data->client->refresh();
    f.data->ap_listc->refresh();
    // Opened afresh from the path, so the value checked is the one in the file and not one the
    // editing desktop holds.
    EXPECT_EQ(Table::open(f.dir.file(c.table))->view(1).trimmed(c.field), "1999");
    // The refused save leaves the screen in edit mode. Cancel drops the typed text and brings up
    // the other program's 1999, as the message promises.
    f.screen->press(c.cancel);
    EXPECT_FALSE(f.screen->editing());
    EXPECT_EQ(f.screen->text(c.box), "1999");
  }
}

TEST(TwoDesktops, AClientDeletedElsewhereTakesNoSaveAndNoClaimAndItsIdNeverReturns) {
  TwoDesktops f;
  f.show("Beta");
  // One desktop shows Beta, another is adding a claim to it.
  Desktop shows(f, {[](ClisFixture &g) { g.show("Beta"); },
                    [](ClisFixture &g) {
                      g.screen->press(C::cmdC_edit);
                      EXPECT_FALSE(g.screen->editing());
                      EXPECT_FALSE(g.screen->clientShown());
                    }});
  Desktop adds(f, {[](ClisFixture &g) {
                     g.show("Beta");
                     g.screen->press(C::cmdI_add);
                     g.fillClaim();
                   },
                   [](ClisFixture &g) {
                     g.screen->press(C::cmdI_save);
                     EXPECT_FALSE(g.screen->editing());
                     EXPECT_FALSE(g.screen->clientShown());
                   }});
  // Both desktops must have Beta loaded before it is deleted; otherwise they would not be working
  // from an outdated screen.
  shows.run(0);
  adds.run(0);
  f.screen->press(C::cmdC_delete);
  ASSERT_EQ(f.data->client->count(), 1u);
  EXPECT_EQ(shows.run(1), Messages{"alert: This client was deleted at another desktop."});
  EXPECT_EQ(adds.run(1), Messages{"alert: This client was deleted at another desktop.;The claim was not added."});
  f.data->ap_listc->refresh();
  // The refused save must not have left a claim stored under Beta's id 2.
  EXPECT_FALSE(core::clients::clis_c_invs(*f.data->ap_listc, 2));

  // The next client is numbered above the deleted one, which is still stored until a pack.
  f.screen->press(C::cmdC_add);
  f.type(C::txtName, "Gamma");
  f.type(C::txtPolicy, "P-3");
  f.ui.answers = {false};
  f.screen->press(C::cmdC_save);
  // Going by live clients alone, the highest id would be Alpha's 1 and Gamma would get Beta's old
  // 2. The deleted record still counts, so the result is 3.
  EXPECT_EQ(f.screen->clientValues().client_id, 3);
  EXPECT_EQ(f.screen->text(C::txtList_no), "0"); // and no one else's claim comes with it
}

TEST(TwoDesktops, AClaimDeletedElsewhereShowsWhatIsLeftAndNeverTrapsTheScreen) {
  struct Case {
    const char *what;
    bool lookup;
    Desktop::Step act;
  } cases[] = {
      {"edit", false, [](ClisFixture &g) { g.screen->press(C::cmdI_edit); }},
      {"delete", false,
       [](ClisFixture &g) {
         g.ui.answers = {true};
         g.screen->press(C::cmdI_delete);
       }},
      {"select", true, [](ClisFixture &g) { g.screen->press(C::cmdSelect); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TwoDesktops f;
    f.show("Alpha"); // claim 1
    const bool lookup = c.lookup;
    Desktop b(f, {[lookup](ClisFixture &g) {
                    // The constructor has already opened the screen in its default mode. It is
                    // opened again here for the lookup case, before a client is shown.
                    g.open(lookup);
                    g.show("Alpha");
                  },
                  [act = c.act](ClisFixture &g) {
                    act(g);
                    EXPECT_FALSE(g.screen->editing());
                    EXPECT_FALSE(g.screen->closed());
                    // The remaining claim keeps its list number 2; deleting claim 1 does not
                    // renumber it.
                    EXPECT_EQ(g.screen->text(C::txtList_no), "2"); // what is left
                    EXPECT_EQ(g.screen->text(C::txtClaim_no), "2");
                    g.screen->press(C::cmdExit);
                    EXPECT_TRUE(g.screen->closed());
                  }});
    b.run(0);
    f.ui.answers = {true};
    f.screen->press(C::cmdI_delete);
    // Without a real deletion the second step would prove nothing, so the test stops here if the
    // claim is still stored.
    ASSERT_EQ(f.data->ap_listc->count(), 1u);
    EXPECT_EQ(b.run(1), Messages{"alert: This claim was deleted at another desktop."});
  }
}

TEST(TwoDesktops, AClientDeleteRefusedForAClaimJustAddedSaysSo) {
  TwoDesktops f;
  f.show("Beta");
  Desktop b(f, {[](ClisFixture &g) { g.show("Beta"); },
                [](ClisFixture &g) {
                  g.screen->press(C::cmdC_delete);
                  EXPECT_TRUE(g.screen->clientShown());
                  // The refused delete also brings the new claim onto the screen. It is number 1
                  // although Alpha has claims 1 and 2, since claims are numbered within each
                  // client.
                  EXPECT_EQ(g.screen->text(C::txtList_no), "1");
                }});
  b.run(0);
  f.screen->press(C::cmdI_add);
  f.fillClaim();
  f.screen->press(C::cmdI_save);
  ASSERT_FALSE(f.screen->editing());
  EXPECT_EQ(b.run(1), Messages{"alert: This client was not deleted:;a claim was added to it at another desktop."});
  f.data->client->refresh();
  EXPECT_EQ(f.data->client->count(), 2u);
}

// Every live record of the table, as a fresh desktop opening the folder sees it.
std::vector<Record> liveRecords(Table &t) {
  std::vector<Record> rows;
  // The comma expression stores the record and then yields true, which lets the scan go on.
  t.scan([&](const tables::RecordView &r) { return rows.push_back(t.read(r.recno())), true; });
  return rows;
}

TEST(TwoDesktops, AnAddKilledBetweenAnyTwoWritesLeavesNothingOrTheWholeRecord) {
  struct Case {
    const char *what;
    void (*prepare)(ClisFixture &); // at the killed desktop, up to the moment before Save
    C save;
    const char *table;
    std::size_t before; // live records of the table before the add
    void (*whole)(const Record &);
  } cases[] = {
      {"client",
       [](ClisFixture &g) {
         g.screen->press(C::cmdC_add);
         g.type(C::txtName, "Green Acres");
         g.type(C::txtPolicy, "FL-100");
         g.type(C::txtZip, "32601");
       },
       C::cmdC_save, "client", 2,
       [](const Record &r) {
         EXPECT_EQ(r.integer("client_id"), 3);
         EXPECT_EQ(r.trimmed("name"), "Green Acres");
         EXPECT_EQ(r.trimmed("policy"), "FL-100");
         EXPECT_EQ(r.trimmed("zip"), "32601");
       }},
      {"claim",
       [](ClisFixture &g) {
         g.show("Alpha");
         g.screen->press(C::cmdI_add);
         g.fillClaim();
         g.type(C::edtDescript, "Hail in the east block");
       },
       C::cmdI_save, "ap_listc", 2,
       [](const Record &r) {
         EXPECT_EQ(r.integer("list_no"), 3);
         EXPECT_EQ(r.integer("claim_no"), 7);
         EXPECT_EQ(r.str("cropyear"), "2008");
         EXPECT_EQ(r.str("loc_state"), "FL");
         EXPECT_EQ(r.memo("descript"), "Hail in the east block");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    bool finished = false, adopted = false;
    // Each round kills the save at its nth write, starting from a new folder. Once n is beyond the
    // last write the save finishes and the loop ends; the limit of 50 stops a save that never gets
    // that far, and the check after the loop then fails.
    for (int n = 1; !finished && n < 50; ++n) {
      SCOPED_TRACE(n);
      TwoDesktops f;
      ClisFixture &g = f;
      const auto outcome = testing_support::runKilledAtWrite(
          n,
          [&] {
            (void)g.screen.release();
            (void)g.data.release();
            g.data = std::make_unique<core::store::ClientData>(g.dir.folder());
            g.open();
            c.prepare(g);
          },
          [&] {
            g.ui.answers = {false}; // no claim now
            g.screen->press(c.save);
          });
      if (outcome == testing_support::KillOutcome::unsupported) GTEST_SKIP() << "no process tracing here";
      finished = outcome == testing_support::KillOutcome::finished;
      // The check uses a new opening of the folder, since that is when an interrupted add is put
      // right and the repair is recorded.
      core::store::ClientData fresh(f.dir.folder());
      const std::vector<std::string> repairs = fresh.repairs();
      // Comparing with a std::string compares the text; two plain char pointers would be compared
      // by address.
      Table &t = c.table == std::string("client") ? *fresh.client : *fresh.ap_listc;
      const std::vector<Record> rows = liveRecords(t);
      // Both tables start with two live records, so after a kill there may be two or three. With
      // three, the last one must be complete, including the claim's memo text, which is stored
      // apart from the record.
      ASSERT_TRUE(rows.size() == c.before || rows.size() == c.before + 1) << rows.size();
      if (rows.size() == c.before + 1) c.whole(rows.back());
      // A save that ran to its end must have added its record; finding only the old ones is
      // acceptable just after a kill.
      EXPECT_TRUE(!finished || rows.size() == c.before + 1);
      if (!repairs.empty()) {
        adopted = true;
        testing_support::FakeUi ui;
        core::store::reportRepairs(fresh, ui);
        ASSERT_EQ(ui.alerts.size(), 1u);
        EXPECT_EQ(ui.alerts[0], "The client data were put right on opening:;" + repairs[0]);
      }
    }
    EXPECT_TRUE(finished);
    EXPECT_TRUE(adopted); // one kill fell between the record and its count, and the open said so
  }
}

} // namespace
} // namespace clis_test
