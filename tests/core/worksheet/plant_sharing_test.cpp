// The worksheet and other processes: a save killed halfway, a claim open on two desktops, two
// desktops saving two claims of one folder at the same moment.
#include "worksheet_fixture.h"

#include "core/store/claim_store.h"
#include "core/worksheet/claim_lock.h"
#include "support/other_process.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace worksheet_test {
namespace {

using core::worksheet::ClaimLock;
using core::worksheet::LineNumbers;

// The stored claim an earlier session left: two plants with lines and a written agreement plant.
void storeOldClaim(WorksheetFixture &f) {
  f.addClaim(1, 1);
  f.storePlant(1, 1, 101);
  f.storePlant(1, 1, 103);
  f.storeWrittenAgreement(1, 1, 1, "Agreed fern");
  for (std::int64_t n = 1; n <= 4; ++n) f.storeLine(1, 1, {n <= 2 ? 101 : 103, "N", n, "C", "8A0" + std::to_string(n), n});
  f.storeLine(1, 1, {1, "Y", 5, "D", "1A00", 5});
}

// The edits of the save under test: every kind of change to every stored table.
void editClaim(WorkingTables &w, const PlantCatalog &catalog) {
  auto acer = *w.find(101, "N");
  Line l = w.line(w.linesOf(acer)[0]);
  l.qty = 99;
  w.updateLine(w.linesOf(acer)[0], l);
  w.deletePlant(*w.find(103, "N"));
  Plant fern = w.plant(*w.find(1, "Y"));
  fern.name = "Agreed fern, renamed";
  w.updatePlant(*w.find(1, "Y"), fern);
  LineNumbers numbers(w);
  auto buxus = w.addPlant(*core::worksheet::catalogPlant(catalog, 102));
  for (int i = 0; i < 3; ++i) w.addLine(buxus, toLine({0, "N", numbers.next(), "C", "8B00", 20 + i}));
}

// Runs `child` in a process of its own, which ends it with _exit; returns the wait status.
template <class F> int inChild(F child) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      child();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(PlantSaveCrash, AKilledSaveLeavesTheOldOrTheNewInventoryNeverAMix) {
  // The inventory the save makes, and how many changes its unit has.
  WorksheetFixture dry;
  storeOldClaim(dry);
  const auto old = dry.stored(1, 1);
  std::size_t steps = 0;
  {
    WorkingTables w = dry.load(1, 1);
    editClaim(w, dry.catalog());
    dry.save(w, [&](core::store::StopPoint p, std::size_t made) {
      if (p == core::store::StopPoint::step) steps = made;
    });
  }
  const auto saved = dry.stored(1, 1);
  ASSERT_NE(saved, old);
  ASSERT_GT(steps, 6u);

  // Killed before the unit starts (0), after each of its changes, and never (steps + 1).
  for (std::size_t killAt = 0; killAt <= steps + 1; ++killAt) {
    WorksheetFixture f;
    storeOldClaim(f);
    const std::string folder = f.dir.folder();
    const int status = inChild([&] {
      core::store::ClientData mine(folder);
      auto t = mine.tables();
      WorkingTables w = core::worksheet::buil_getplants(t, f.catalog(), 1, 1);
      editClaim(w, f.catalog());
      core::worksheet::buil_save(t, folder, w, [&](core::store::StopPoint p, std::size_t made) {
        if ((p == core::store::StopPoint::beforeCommit && killAt == 0) || (p == core::store::StopPoint::step && made == killAt))
          ::raise(SIGKILL);
      });
    });
    EXPECT_EQ(WIFSIGNALED(status), killAt <= steps) << killAt;
    // The next desktop to open the folder finishes what the killed one left.
    f.data = std::make_unique<core::store::ClientData>(folder);
    const auto s = f.stored(1, 1);
    EXPECT_EQ(s, killAt == 0 ? old : saved) << "killed at change " << killAt << " of " << steps;
    EXPECT_TRUE(linesHavePlants(s)) << killAt;
  }
}

TEST(PlantSaveCrash, AClaimDeletedAtAnotherDesktopAfterAKilledSaveLeavesNothingOfIt) {
  using core::store::StopPoint;
  std::size_t steps = 0;
  {
    WorksheetFixture dry;
    storeOldClaim(dry);
    WorkingTables w = dry.load(1, 1);
    editClaim(w, dry.catalog());
    dry.save(w, [&](StopPoint p, std::size_t made) {
      if (p == StopPoint::step) steps = made;
    });
  }
  for (std::size_t killAt = 1; killAt < steps; ++killAt) {
    WorksheetFixture f; // this desktop's client screen, open before the other one dies
    storeOldClaim(f);
    const std::string folder = f.dir.folder();
    const int status = inChild([&] {
      core::store::ClientData mine(folder);
      auto t = mine.tables();
      WorkingTables w = core::worksheet::buil_getplants(t, f.catalog(), 1, 1);
      editClaim(w, f.catalog());
      core::worksheet::buil_save(t, folder, w, [&](StopPoint p, std::size_t made) {
        if (p == StopPoint::step && made == killAt) ::raise(SIGKILL);
      });
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << killAt;
    core::store::ClaimStore store(f.tables(), folder);
    ASSERT_EQ(store.deleteClaim(1, 1), core::store::ClaimDeleted::deleted) << killAt;
    // Whoever opens the folder next finds no line or plant of the deleted claim.
    f.data = std::make_unique<core::store::ClientData>(folder);
    EXPECT_EQ(f.stored(1, 1), f.stored(9, 9)) << "killed at change " << killAt << " of " << steps;
    EXPECT_TRUE(f.data->recovered().empty()) << f.data->recovered().front();
  }
}

// A desktop of its own that holds the claim's lock until it is let go.
struct OtherWorksheet : testing_support::OtherProcess {
  OtherWorksheet(const std::string &folder, std::int64_t client, std::int64_t list)
      : OtherProcess([&](const Holding &holding) {
          ClaimLock lock(folder, client, list);
          holding(lock.held());
        }) {
    EXPECT_TRUE(holds());
  }
};

TEST(ClaimLockSharing, AClaimOpenElsewhereIsRefusedAndItsHeaderCannotBeDeleted) {
  WorksheetFixture f;
  storeOldClaim(f);
  f.addClaim(2, 1);
  {
    OtherWorksheet other(f.dir.folder(), 1, 1);
    EXPECT_EQ(ClaimLock(f.dir.folder(), 1, 1).outcome(), ClaimLock::Outcome::inUse);
    // Another claim of the folder opens meanwhile.
    EXPECT_TRUE(ClaimLock(f.dir.folder(), 2, 1).held());
    auto t = f.tables();
    EXPECT_EQ(core::store::ClaimStore(t, f.dir.folder()).deleteClaim(1, 1), core::store::ClaimDeleted::inUse);
    EXPECT_EQ(f.stored(1, 1).lines.size(), 5u);
  }
  // Gone with the process that held it.
  EXPECT_TRUE(ClaimLock(f.dir.folder(), 1, 1).held());
  EXPECT_EQ(ClaimLock(f.dir.folder(), 9, 1).outcome(), ClaimLock::Outcome::missing);
}

TEST(PlantSaveSharing, TwoDesktopsSaveTwoClaimsAtOnceWithoutInterfering) {
  WorksheetFixture f;
  f.addClaim(1, 1);
  f.addClaim(2, 1);
  f.storePlant(2, 1, 101);
  f.storeLine(2, 1, {101, "N", 1});
  const std::string folder = f.dir.folder();
  constexpr int kPlants = 40, kLinesEach = 5, kRounds = 3;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> desktops;
  for (std::int64_t client : {1, 2}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      char c;
      (void)!::read(go[0], &c, 1);
      try {
        core::store::ClientData mine(folder);
        auto t = mine.tables();
        ClaimLock lock(folder, client, 1);
        if (!lock.held()) ::_exit(2);
        WorkingTables w = core::worksheet::buil_getplants(t, f.catalog(), client, 1);
        for (int round = 0; round < kRounds; ++round) {
          LineNumbers numbers(w);
          for (int p = 0; p < kPlants / kRounds + 1 && w.plantCount() < std::size_t(kPlants + (client == 2)); ++p) {
            Plant wa;
            wa.serial = std::int64_t(w.plantCount()) + 1, wa.cust_name = "Y";
            wa.name = "Plant " + std::to_string(client) + "-" + std::to_string(wa.serial);
            auto id = w.addPlant(wa);
            for (int l = 0; l < kLinesEach; ++l) w.addLine(id, toLine({0, "Y", numbers.next(), "C", "8A00", client}));
          }
          core::worksheet::buil_save(t, folder, w);
        }
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    desktops.push_back(pid);
  }
  ::close(go[0]);
  (void)!::write(go[1], "gg", 2);
  ::close(go[1]);
  for (pid_t pid : desktops) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  f.data = std::make_unique<core::store::ClientData>(folder);
  for (std::int64_t client : {1, 2}) {
    const auto s = f.stored(client, 1);
    EXPECT_EQ(s.writtenAgreements.size(), std::size_t(kPlants)) << client;
    const std::size_t ownLines = client == 2 ? 1 : 0;
    EXPECT_EQ(s.lines.size(), std::size_t(kPlants * kLinesEach) + ownLines) << client;
    EXPECT_TRUE(linesHavePlants(s)) << client;
    for (const auto &[line_no, serial, cust, qty] : s.lines) {
      (void)line_no, (void)serial;
      if (cust == "Y") {
        EXPECT_EQ(qty, client);
      }
    }
    for (const auto &[serial, name] : s.writtenAgreements)
      EXPECT_EQ(name.rfind("Plant " + std::to_string(client) + "-", 0), 0u) << name;
  }
}

} // namespace
} // namespace worksheet_test
