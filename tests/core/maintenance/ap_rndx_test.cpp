#include "core/maintenance/ap_rndx.h"

#include "core/store/client_tables.h"
#include "support/fake_ui.h"
#include "support/other_process.h"
#include "support/temp_dir.h"
#include "tables/journal.h"
#include "tables/table_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace core::maintenance {
namespace {

using testing_support::FakeUi;
using testing_support::TempDir;
using tables::OpenMode;
using tables::Table;

// A catalog folder with its county table, and a client data folder whose five tables hold `rows`
// records each, every tenth of them deleted; ap_listc's memos change with the records.
struct Folders {
  TempDir dir;
  std::string catalog = dir.folder() + "catalog/";
  std::string data = dir.folder() + "data/";
  explicit Folders(int rows = 40) {
    std::filesystem::create_directories(catalog);
    Table::create(catalog + "COUNTIES.DBF", {{"state", 'C', 2, 0}, {"county", 'C', 19, 0}});
    core::store::createClientTables(data);
    for (const char *name : kRndxTables) {
      auto t = core::store::openClientTable(data, name);
      for (int k = 1; k <= rows; ++k) {
        tables::Record r = t->blank();
        for (const tables::Field &f : t->fields()) {
          if (f.type == 'N' && f.length >= 4) r.setNum(f.name, f.decimals ? k % 100 : k);
          else if (f.type == 'C' && f.length > 5) r.set(f.name, "row " + std::to_string(k));
          else if (f.type == 'M') r.setMemo(f.name, "memo of row " + std::to_string(k));
        }
        std::uint32_t recno = t->append(r);
        if (k % 10 == 3) t->remove(recno);
      }
    }
  }
  RndxEnv env(int *closed = nullptr, int *reopened = nullptr) {
    return {catalog, data, [closed] { if (closed) ++*closed; }, [reopened] { if (reopened) ++*reopened; }};
  }
};

// What a reader sees of a table: its live records, memos included.
std::multiset<std::string> live(const std::string &folder, const char *name) {
  auto t = core::store::openClientTable(folder, name, OpenMode::ReadOnly);
  std::multiset<std::string> rows;
  t->scan([&](const tables::RecordView &r) {
    std::string row;
    for (std::size_t i = 0; i < t->fields().size(); ++i)
      row += t->fields()[i].type == 'M' ? r.memo(int(i)) : std::string(r.raw(int(i)));
    rows.insert(row);
    return true;
  });
  return rows;
}

std::map<std::string, std::multiset<std::string>> snapshot(const std::string &folder) {
  std::map<std::string, std::multiset<std::string>> s;
  for (const char *name : kRndxTables) s[name] = live(folder, name);
  return s;
}

std::uint32_t physical(const std::string &folder, const char *name) {
  return core::store::openClientTable(folder, name, OpenMode::ReadOnly)->physicalCount();
}

// The dialog as the view shows it: the step runs while it is open.
auto runsTheStep(int &shown) {
  return [&shown](RndxScreen &s) {
    ++shown;
    s.run();
  };
}

TEST(PackAndReindex, PackRemovesDeletedRecordsAndKeepsEveryLiveOne) {
  Folders f;
  auto before = snapshot(f.data);
  FakeUi ui;
  ui.answers = {true, false}; // proceed, no backup
  int closed = 0, reopened = 0, shown = 0;
  std::vector<std::array<std::string, 5>> seen;
  ap_rndxi(ui, f.env(&closed, &reopened), 'P', [&](RndxScreen &s) {
    ++shown;
    s.onChange([&] { seen.push_back(s.status()); });
    s.run();
    EXPECT_EQ(s.status(), (std::array<std::string, 5>{"Finished", "Finished", "Finished", "Finished", "Finished"}));
  });
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(ui.questions, (std::vector<std::string>{
                              "Backing up your files before packing is recommended.;Do you still wish to proceed with the pack?",
                              "Make a backup copy of the client data tables before the pack?"}));
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"Packing complete"});
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(reopened, 1);
  // Each table is "Working" before it is "Finished", in the order of the list.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](auto &st) { return st[2] == "Working"; }) > 0, true);
  EXPECT_EQ(snapshot(f.data), before);
  for (const char *name : kRndxTables) {
    EXPECT_EQ(physical(f.data, name), 36u) << name;
    EXPECT_TRUE(tables::checkTable(core::store::openClientTable(f.data, name)->path()).ok()) << name;
  }
}

TEST(PackAndReindex, NoToTheBackupQuestionDoesNothingAtAll) {
  Folders f;
  FakeUi ui; // answers No, the default
  int shown = 0, closed = 0;
  ap_rndxi(ui, f.env(&closed), 'P', runsTheStep(shown));
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(ui.alerts.empty());
  EXPECT_EQ(physical(f.data, "client"), 40u);
}

TEST(PackAndReindex, ReindexRebuildsTheTagsAndLeavesTheRecords) {
  Folders f;
  FakeUi ui;
  int shown = 0;
  ap_rndxi(ui, f.env(), 'R', runsTheStep(shown));
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"Reindexing complete"});
  EXPECT_EQ(physical(f.data, "ap_listm"), 40u);
  for (const char *name : kRndxTables) {
    const auto &def = core::store::clientTable(name);
    EXPECT_TRUE(tables::checkTable(core::store::openClientTable(f.data, name)->path(), def.tags).ok()) << name;
  }
}

// Each table's tags after a reindex: the first three get only their own; ap_lists and ap_listn get
// their key rebuilt and keep a tag of their own (here "stray").
TEST(PackAndReindex, ReindexRebuildsEachTablesTagsAsItsRuleSays) {
  Folders f;
  const std::map<std::string, std::vector<std::string>> after = {
      {"client", {"client_id", "name", "policy"}},
      {"ap_listc", {"key"}},
      {"ap_listm", {"key", "line_no"}},
      {"ap_lists", {"key", "stray"}},
      {"ap_listn", {"key", "stray"}},
  };
  for (const auto &[name, tags] : after) {
    auto t = core::store::openClientTable(f.data, name.c_str(), OpenMode::Exclusive);
    t->removeTags(); // lost index files
    t->addTag({"stray", {tables::KeyPart::number("client_id", 8)}});
    reindexTable(*t, name);
    std::vector<std::string> held;
    for (const char *tag : {"client_id", "name", "policy", "key", "line_no", "stray"})
      if (t->hasTag(tag)) held.push_back(tag);
    EXPECT_EQ(held, tags) << name;
  }
  // The tables are treated one after the other in their order.
  FakeUi ui;
  RndxScreen s(ui, f.env(), 'R');
  std::vector<std::string> steps;
  std::array<std::string, 5> last;
  s.onChange([&] {
    for (std::size_t i = 0; i < 5; ++i)
      if (s.status()[i] != last[i]) steps.push_back(std::string(kRndxTables[i]) + " " + s.status()[i]);
    last = s.status();
  });
  s.run();
  EXPECT_EQ(steps, (std::vector<std::string>{"client Working", "client Finished", "ap_listc Working", "ap_listc Finished",
                                             "ap_listm Working", "ap_listm Finished", "ap_lists Working",
                                             "ap_lists Finished", "ap_listn Working", "ap_listn Finished"}));
}

TEST(PackAndReindex, MakesAVerifiedBackupCopyFirstWhenAsked) {
  Folders f;
  FakeUi ui;
  ui.answers = {true, true};
  ui.folders = {f.dir.folder() + "backups"};
  std::filesystem::create_directories(f.dir.folder() + "backups");
  int shown = 0;
  const mode_t umask = ::umask(0); // whatever the umask, the copy is no more open than the client data
  ap_rndxi(ui, f.env(), 'P', runsTheStep(shown));
  ::umask(umask);
  ASSERT_EQ(ui.alerts.size(), 1u);
  EXPECT_EQ(ui.alerts[0].rfind("Packing complete;;The backup copy is in;" + f.dir.folder() + "backups/client data ", 0), 0u)
      << ui.alerts[0];
  std::string copy = ui.alerts[0].substr(ui.alerts[0].rfind(';') + 1);
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0770u);
  ASSERT_EQ(::stat((copy + "ap_listm.dbf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  // The copy was made before the pack: it still holds the deleted records.
  EXPECT_EQ(Table::open(copy + "ap_listm.dbf", OpenMode::ReadOnly)->physicalCount(), 40u);
  EXPECT_EQ(physical(f.data, "ap_listm"), 36u);

  // Without a folder nothing is packed.
  FakeUi none;
  none.answers = {true, true};
  Folders g;
  ap_rndxi(none, g.env(), 'P', runsTheStep(shown));
  EXPECT_EQ(none.alerts, std::vector<std::string>{"No folder was chosen for the backup copy.;Nothing was packed."});
  EXPECT_EQ(physical(g.data, "ap_listm"), 40u);
}

using testing_support::filesOf;

// The pack tells which table it packs and how far, table after table; Cancel is offered until the
// tables are put in place, and a Cancel leaves every file as it was.
TEST(PackAndReindex, APackShowsEachTablesCountsAndACancelBeforeTheTablesArePutInPlaceChangesNothing) {
  Folders f(5000);
  const auto before = filesOf(f.data);
  {
    FakeUi ui;
    ui.answers = {true, false};
    ui.cancelOn = [](const std::string &text) { return text.find("Packing ap_listm: 4,096 of 5,000 records") != std::string::npos; };
    int shown = 0;
    ap_rndxi(ui, f.env(), 'P', runsTheStep(shown));
    EXPECT_EQ(ui.notices, std::vector<std::string>{"Pack canceled by user;Nothing was packed."});
    EXPECT_TRUE(ui.alerts.empty());
    EXPECT_FALSE(ui.progressShowing);
    EXPECT_EQ(filesOf(f.data), before);
  }
  FakeUi ui;
  ui.answers = {true, false};
  int shown = 0;
  ap_rndxi(ui, f.env(), 'P', runsTheStep(shown));
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"Packing complete"});
  EXPECT_FALSE(ui.progressShowing);
  std::vector<std::string> packing;
  for (std::size_t i = 0; i < ui.progressTexts.size(); ++i) {
    const std::string &text = ui.progressTexts[i];
    EXPECT_EQ(text.rfind("Packing the client data;;", 0), 0u) << text;
    const bool packs = text.find(";;Packing ") != std::string::npos;
    EXPECT_EQ(ui.progressCancellable[i], packs) << text;
    if (packs && text.find(" of ") != std::string::npos) packing.push_back(text.substr(text.find(";;") + 2));
  }
  std::vector<std::string> expected;
  for (const char *name : kRndxTables)
    for (const char *count : {"4,096 of 5,000", "5,000 of 5,000"}) expected.push_back(std::string("Packing ") + name + ": " + count + " records");
  EXPECT_EQ(packing, expected);
  ASSERT_FALSE(ui.progressTexts.empty());
  EXPECT_EQ(ui.progressTexts.back(), "Packing the client data;;Putting the packed tables in place");
  for (const char *name : kRndxTables) EXPECT_EQ(physical(f.data, name), 4500u) << name;
}

// Runs `hold` in a child that keeps what it opened until the end of the scope.
struct OtherDesktop : testing_support::OtherProcess {
  explicit OtherDesktop(const std::function<void()> &hold)
      : OtherProcess([&](const Holding &holding) {
          hold();
          holding(true);
        }) {
    EXPECT_TRUE(holds());
  }
};

TEST(PackAndReindex, AnotherDesktopInTheFilesStopsBothCommandsWithNothingChanged) {
  Folders f;
  const std::string busy = "WARNING:; Other users are in;the files cannot be packed!";
  {
    // The other desktop runs the program: it has the catalog open.
    std::unique_ptr<Table> theirs;
    OtherDesktop other([&] { theirs = Table::open(f.catalog + "COUNTIES.DBF", OpenMode::ReadOnly); });
    for (char cmd : {'P', 'R'}) {
      FakeUi ui;
      ui.answers = {true, false};
      int shown = 0, reopened = 0;
      ap_rndxi(ui, f.env(nullptr, &reopened), cmd, runsTheStep(shown));
      EXPECT_EQ(ui.alerts, std::vector<std::string>{busy}) << cmd;
      EXPECT_EQ(reopened, 1) << "the catalog is reopened whatever happened";
    }
  }
  {
    // A desktop with another catalog has only a client table open.
    std::unique_ptr<Table> theirs;
    OtherDesktop other([&] { theirs = core::store::openClientTable(f.data, "ap_lists"); });
    FakeUi ui;
    ui.answers = {true, false};
    int shown = 0;
    ap_rndxi(ui, f.env(), 'P', runsTheStep(shown));
    EXPECT_EQ(ui.alerts, std::vector<std::string>{busy});
  }
  for (const char *name : kRndxTables) EXPECT_EQ(physical(f.data, name), 40u) << name;
}

// What the adjuster is told when `cmd` runs in a process of a user who may read the catalog but not
// write it, as the installed catalog is (root gives its rights up to do so).
std::string alertsAsReader(const Folders &f, char cmd) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    FakeUi ui;
    ui.answers = {true, false};
    ap_rndxi(ui, RndxEnv{f.catalog, f.data, {}, {}}, cmd, [](RndxScreen &s) { s.run(); });
    std::string text;
    for (const std::string &a : ui.alerts) text += a + "|";
    (void)!::write(out[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "the reader failed";
}

TEST(PackAndReindex, RunOnACatalogTheUserCannotWriteAndStillSeeAnotherDesktop) {
  Folders f;
  namespace fs = std::filesystem;
  fs::permissions(f.dir.path(), fs::perms(0755));
  fs::permissions(f.catalog + "COUNTIES.DBF", fs::perms(0444));
  fs::permissions(f.catalog, fs::perms(0555));
  if (::geteuid() == 0)
    for (const auto &e : fs::recursive_directory_iterator(f.data)) ASSERT_EQ(::chown(e.path().c_str(), 65534, 65534), 0);
  if (::geteuid() == 0) ASSERT_EQ(::chown(f.data.c_str(), 65534, 65534), 0);

  EXPECT_EQ(alertsAsReader(f, 'P'), "Packing complete|");
  EXPECT_EQ(alertsAsReader(f, 'R'), "Reindexing complete|");
  EXPECT_EQ(physical(f.data, "ap_listm"), 36u);
  {
    std::unique_ptr<Table> theirs;
    OtherDesktop other([&] { theirs = Table::open(f.catalog + "COUNTIES.DBF", OpenMode::ReadOnly); });
    EXPECT_EQ(alertsAsReader(f, 'R'), "WARNING:; Other users are in;the files cannot be packed!|");
  }
  fs::permissions(f.catalog, fs::perms(0755));
}

TEST(PackAndReindex, AKilledPackLosesNoRecordAndLeavesEveryTableReadable) {
  Folders f(1500);
  const auto before = snapshot(f.data);
  // How long a whole pack takes here, to spread the kills over it.
  auto timed = [&] {
    TempDir copy;
    std::filesystem::copy(f.data, copy.folder(), std::filesystem::copy_options::recursive);
    FakeUi ui;
    auto t0 = std::chrono::steady_clock::now();
    RndxScreen s(ui, {f.catalog, copy.folder(), {}, {}}, 'P');
    s.run();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  };
  const long span = std::max<long>(timed(), 1000);
  std::mt19937 random(20261222);
  int killedMidway = 0;
  for (int trial = 0; trial < 25; ++trial) {
    pid_t pid = ::fork();
    if (pid == 0) {
      FakeUi ui;
      RndxScreen s(ui, {f.catalog, f.data, {}, {}}, 'P');
      s.run();
      ::_exit(s.outcome() == RndxScreen::Outcome::done ? 0 : 3);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % span));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    killedMidway += WIFSIGNALED(status);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the pack failed by itself in trial " << trial;
    // The next open finishes or drops an interrupted pack; nothing visible may have changed.
    for (const char *name : kRndxTables) {
      core::store::openClientTable(f.data, name); // a writable open completes what the kill left
      ASSERT_TRUE(tables::checkTable(core::store::openClientTable(f.data, name)->path()).ok()) << name << " trial " << trial;
    }
    ASSERT_EQ(snapshot(f.data), before) << "trial " << trial;
  }
  EXPECT_GT(killedMidway, 0);
}

} // namespace
} // namespace core::maintenance
