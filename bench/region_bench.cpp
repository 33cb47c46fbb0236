// Benchmarks of the region name tables on a generated catalog: `rso_scope` for a change of office,
// the first build after the catalog is opened, and sqlite3 doing the same join, selection and
// ordering into tables over the same data, loaded into an in-memory database beforehand.
//
//   generate_catalog FOLDER --plants 200000 --names 500000 --offices 10 --rsozone 1000000
//   region_bench --catalog=FOLDER [benchmark options]
//
// bench/run_region_bench.sh does both and prints the ratio.

#include "silent_ui.h"
#include "core/app/region.h"
#include "core/app/settings.h"
#include "tables/text.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace text = tables::text;
using core::shell::Globals;

std::string g_folder;
std::string g_home; // program folder of the runs: settings table and temporary tables

struct Office {
  std::string state_ab, rso;
};
Office g_offices[2];

using NullUi = SilentUi;

std::unique_ptr<Globals> openGlobals() {
  auto g = std::make_unique<Globals>();
  g->g_home = g->g_temp = g_home;
  g->g_data1 = g_folder;
  g->catalog = std::make_unique<core::catalog::Catalog>(g_folder);
  return g;
}

// Two states of different offices, so that every change between them rebuilds the tables.
void pickOffices() {
  core::catalog::Catalog catalog(g_folder);
  auto vx_nstat = catalog.openReference("vx_nstat");
  int n = 0;
  vx_nstat->scan([&](const tables::RecordView &r) {
    std::string rso(text::trim(r.raw("rso")));
    if (n == 1 && rso == g_offices[0].rso) return true;
    g_offices[n++] = {std::string(text::trim(r.raw("abrev"))), rso};
    return n < 2;
  });
  if (n < 2) throw std::runtime_error("the catalog has fewer than two offices");
}

// The first build: the catalog has just been opened, nothing is built or cached yet.
void BM_RsoScopeFirstBuild(benchmark::State &state) {
  NullUi ui;
  std::size_t bot = 0, com = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto g = openGlobals();
    state.ResumeTiming();
    core::shell::rso_scope(*g, ui, g_offices[0].state_ab);
    bot = g->region.rso_bot.size(), com = g->region.rso_com.size();
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
  state.counters["rso_bot"] = double(bot);
  state.counters["rso_com"] = double(com);
}
BENCHMARK(BM_RsoScopeFirstBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening the catalog, which precedes the first build at start-up.
void BM_OpenCatalog(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(openGlobals());
}
BENCHMARK(BM_OpenCatalog)->Unit(benchmark::kMillisecond)->Iterations(3);

// A change of office: the states alternate between two offices, so that every call rebuilds
// `rso_bot`, `rso_com` and `gakeyword` and writes the settings record.
void BM_RsoScopeChangeOfOffice(benchmark::State &state) {
  NullUi ui;
  auto g = openGlobals();
  core::shell::rso_scope(*g, ui, g_offices[1].state_ab);
  std::size_t i = 0, bot = 0, com = 0;
  for (auto _ : state) {
    core::shell::rso_scope(*g, ui, g_offices[i++ % 2].state_ab);
    bot += g->region.rso_bot.size(), com += g->region.rso_com.size();
  }
  state.counters["rso_bot"] = double(bot) / double(i);
  state.counters["rso_com"] = double(com) / double(i);
}
BENCHMARK(BM_RsoScopeChangeOfOffice)->Unit(benchmark::kMillisecond);

// The parts of a rebuild on their own, after a first build has been made.
void BM_BuildRsoBot(benchmark::State &state) {
  auto g = openGlobals();
  benchmark::DoNotOptimize(core::shell::build_rso_bot(*g->catalog, g_offices[1].rso));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(core::shell::build_rso_bot(*g->catalog, g_offices[i++ % 2].rso));
}
BENCHMARK(BM_BuildRsoBot)->Unit(benchmark::kMillisecond);

void BM_BuildRsoCom(benchmark::State &state) {
  auto g = openGlobals();
  benchmark::DoNotOptimize(core::shell::build_rso_com(*g->catalog, g_offices[1].rso));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(core::shell::build_rso_com(*g->catalog, g_offices[i++ % 2].rso));
}
BENCHMARK(BM_BuildRsoCom)->Unit(benchmark::kMillisecond);

void BM_BuildKeywords(benchmark::State &state) {
  auto g = openGlobals();
  const core::shell::RegionTable bot = core::shell::build_rso_bot(*g->catalog, g_offices[0].rso);
  benchmark::DoNotOptimize(core::shell::build_keywords(*g->catalog, bot));
  std::size_t n = 0;
  for (auto _ : state) n = core::shell::build_keywords(*g->catalog, bot).size();
  state.counters["keywords"] = double(n);
}
BENCHMARK(BM_BuildKeywords)->Unit(benchmark::kMillisecond);

// --- sqlite3 over the same data ---

class Sqlite {
public:
  Sqlite() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("sqlite3_open failed");
  }
  ~Sqlite() { sqlite3_close(db_); }
  Sqlite(const Sqlite &) = delete;
  Sqlite &operator=(const Sqlite &) = delete;

  void exec(const std::string &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error("sqlite3: " + message + " in: " + sql);
    }
  }
  sqlite3_stmt *prepare(const std::string &sql) {
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("sqlite3: ") + sqlite3_errmsg(db_) + " in: " + sql);
    return s;
  }
  // Runs `sql` with the office bound to its first parameter, to the end of its rows.
  void run(sqlite3_stmt *s, const std::string &rso) {
    sqlite3_reset(s);
    if (sqlite3_bind_parameter_count(s) > 0) sqlite3_bind_text(s, 1, rso.c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("sqlite3: ") + sqlite3_errmsg(db_));
  }
  sqlite3 *db() const { return db_; }

private:
  sqlite3 *db_ = nullptr;
};

Sqlite *g_sqlite = nullptr;

// Copies a catalog table's fields into a sqlite table of the same name: texts without their
// trailing blanks, serials as integers.
void load(Sqlite &db, const tables::Table &table, const std::string &name, const std::vector<std::string> &texts) {
  std::string columns = "serial INTEGER", marks = "?";
  std::vector<int> fields;
  for (const std::string &t : texts) {
    columns += ", " + t + " TEXT", marks += ", ?";
    fields.push_back(table.fieldIndex(t));
  }
  db.exec("CREATE TABLE " + name + " (" + columns + ")");
  sqlite3_stmt *insert = db.prepare("INSERT INTO " + name + " VALUES (" + marks + ")");
  const int fs = table.fieldIndex("serial");
  db.exec("BEGIN");
  table.scan([&](const tables::RecordView &r) {
    sqlite3_reset(insert);
    sqlite3_bind_int64(insert, 1, r.integer(fs));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string_view v = text::trimRight(r.raw(fields[i]));
      sqlite3_bind_text(insert, int(i) + 2, v.data(), int(v.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(std::string("sqlite3: ") + sqlite3_errmsg(db.db()));
    return true;
  });
  db.exec("COMMIT");
  sqlite3_finalize(insert);
}

void loadSqlite(Sqlite &db) {
  core::catalog::Catalog catalog(g_folder);
  db.exec("PRAGMA temp_store = MEMORY");
  load(db, catalog.botnical(), "botnical", {"name", "type"});
  load(db, catalog.common(), "common", {"name"});
  load(db, catalog.keyword(), "keyword", {"name"});
  load(db, catalog.rsozone(), "rsozone", {"rso"});
  // The orders the catalog opens its tables with. An index on the names in capitals as well leads
  // the planner to read the whole name table in that order and probe rsozone for every name, which
  // takes twice as long as the plan it picks without it.
  db.exec("CREATE INDEX rsozone_store_code ON rsozone (rso, serial)");
  db.exec("CREATE INDEX botnical_serial ON botnical (serial)");
  db.exec("CREATE INDEX botnical_type ON botnical (type, serial)");
  db.exec("CREATE INDEX common_serial ON common (serial)");
  db.exec("CREATE INDEX keyword_serial ON keyword (serial)");
  db.exec("ANALYZE");
}

// Equal names keep their stored order, as in the region tables.
const char *kSelectBot = "CREATE TABLE rso_bot AS SELECT b.name, b.serial, b.type FROM botnical b "
                         "JOIN rsozone z ON z.serial = b.serial WHERE z.rso = ?1 ORDER BY upper(b.name), b.rowid";
const char *kSelectCom = "CREATE TABLE rso_com AS SELECT c.name, c.serial FROM common c "
                         "JOIN rsozone z ON z.serial = c.serial WHERE z.rso = ?1 ORDER BY upper(c.name), c.rowid";

const char *kSelectKeywords =
    "SELECT DISTINCT name FROM keyword WHERE serial IN (SELECT serial FROM rso_bot WHERE type = 'B') ORDER BY name";

void dropRegionTables(Sqlite &db) { db.exec("DROP TABLE IF EXISTS rso_bot; DROP TABLE IF EXISTS rso_com"); }

// The join, selection and ordering of both tables into tables; dropping the previous office's
// tables is not timed.
void BM_SqliteJoinIntoTables(benchmark::State &state) {
  if (!g_sqlite) return state.SkipWithError("--no-sqlite");
  Sqlite &db = *g_sqlite;
  sqlite3_stmt *bot = nullptr, *com = nullptr;
  std::size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dropRegionTables(db);
    if (bot) sqlite3_finalize(bot), sqlite3_finalize(com);
    state.ResumeTiming();
    // A CREATE TABLE statement is compiled against the schema of its time, so each office prepares anew.
    const std::string &rso = g_offices[i++ % 2].rso;
    bot = db.prepare(kSelectBot), com = db.prepare(kSelectCom);
    db.run(bot, rso);
    db.run(com, rso);
  }
  sqlite3_finalize(bot), sqlite3_finalize(com);
}
BENCHMARK(BM_SqliteJoinIntoTables)->Unit(benchmark::kMillisecond);

// As above, with what else `rso_scope` builds: the tables' orders as indexes and the keyword list.
void BM_SqliteJoinWithOrdersAndKeywords(benchmark::State &state) {
  if (!g_sqlite) return state.SkipWithError("--no-sqlite");
  Sqlite &db = *g_sqlite;
  std::size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dropRegionTables(db);
    state.ResumeTiming();
    const std::string &rso = g_offices[i++ % 2].rso;
    for (const char *sql : {kSelectBot, kSelectCom}) {
      sqlite3_stmt *s = db.prepare(sql);
      db.run(s, rso);
      sqlite3_finalize(s);
    }
    db.exec("CREATE INDEX rso_bot_name ON rso_bot (upper(name)); CREATE INDEX rso_bot_type ON rso_bot (type); "
            "CREATE INDEX rso_bot_serial ON rso_bot (serial); CREATE INDEX rso_com_name ON rso_com (upper(name)); "
            "CREATE INDEX rso_com_nameonly ON rso_com (upper(name)) WHERE upper(name) NOT LIKE 'NO COMMON%'; "
            "CREATE INDEX rso_com_serial ON rso_com (serial)");
    sqlite3_stmt *k = db.prepare(kSelectKeywords);
    db.run(k, rso);
    sqlite3_finalize(k);
  }
}
BENCHMARK(BM_SqliteJoinWithOrdersAndKeywords)->Unit(benchmark::kMillisecond);

// The sqlite tables hold what the region tables hold, row for row, or the comparison is void.
void checkSameContent(Sqlite &db) {
  auto g = openGlobals();
  NullUi ui;
  core::shell::rso_scope(*g, ui, g_offices[0].state_ab);
  dropRegionTables(db);
  for (const char *sql : {kSelectBot, kSelectCom}) {
    sqlite3_stmt *s = db.prepare(sql);
    db.run(s, g_offices[0].rso);
    sqlite3_finalize(s);
  }
  auto compare = [&](const core::shell::RegionTable &t, const char *sql) {
    sqlite3_stmt *s = db.prepare(sql);
    const bool withType = sqlite3_column_count(s) > 2;
    std::size_t row = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      const std::string name(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
      const bool same = row < t.size() && t.row(row).name == name && t.row(row).serial == sqlite3_column_int64(s, 1) &&
                        (!withType || std::string(1, t.row(row).type) == reinterpret_cast<const char *>(sqlite3_column_text(s, 2)));
      if (!same) throw std::runtime_error(t.tableName() + " differs from sqlite3's at row " + std::to_string(row));
      ++row;
    }
    sqlite3_finalize(s);
    if (row != t.size()) throw std::runtime_error(t.tableName() + " has more rows than sqlite3's");
  };
  compare(g->region.rso_bot, "SELECT name, serial, type FROM rso_bot ORDER BY rowid");
  compare(g->region.rso_com, "SELECT name, serial FROM rso_com ORDER BY rowid");
  std::vector<std::string> keywords{std::string()};
  sqlite3_stmt *k = db.prepare(kSelectKeywords);
  while (sqlite3_step(k) == SQLITE_ROW) keywords.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(k, 0)));
  sqlite3_finalize(k);
  if (keywords != g->gakeyword) throw std::runtime_error("gakeyword differs from sqlite3's keyword list");
  std::printf("sqlite3 %s: rso_bot and rso_com hold the same %zu and %zu rows, in the same order, and the same %zu "
              "keywords\n",
              sqlite3_libversion(), g->region.rso_bot.size(), g->region.rso_com.size(), keywords.size() - 1);
  for (const char *sql : {kSelectBot, kSelectCom}) {
    sqlite3_stmt *s = db.prepare(std::string("EXPLAIN QUERY PLAN ") + (std::strstr(sql, " AS ") + 4));
    sqlite3_bind_text(s, 1, g_offices[0].rso.c_str(), -1, SQLITE_TRANSIENT);
    std::string plan;
    while (sqlite3_step(s) == SQLITE_ROW) {
      if (!plan.empty()) plan += "; ";
      plan += reinterpret_cast<const char *>(sqlite3_column_text(s, 3));
    }
    sqlite3_finalize(s);
    std::printf("  plan: %s\n", plan.c_str());
  }
}

} // namespace

int main(int argc, char **argv) {
  std::vector<char *> rest;
  bool withSqlite = true;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--catalog=", 10) == 0) g_folder = argv[i] + 10;
    else if (std::strcmp(argv[i], "--no-sqlite") == 0) withSqlite = false;
    else rest.push_back(argv[i]);
  }
  if (g_folder.empty()) {
    std::fprintf(stderr, "usage: region_bench --catalog=FOLDER [--no-sqlite] [benchmark options]\n");
    return 2;
  }
  if (g_folder.back() != '/') g_folder += '/';
  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());

  try {
    g_home = (std::filesystem::temp_directory_path() / ("region_bench_" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(g_home);
    pickOffices();
    {
      auto g = openGlobals();
      core::shell::createSettings(*g);
    }
    std::printf("Offices %s (%s) and %s (%s)\n", g_offices[0].rso.c_str(), g_offices[0].state_ab.c_str(),
                g_offices[1].rso.c_str(), g_offices[1].state_ab.c_str());
    std::unique_ptr<Sqlite> db;
    if (withSqlite) {
      db = std::make_unique<Sqlite>();
      loadSqlite(*db);
      checkSameContent(*db);
      g_sqlite = db.get();
    }
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(g_home);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "region_bench: %s\n", e.what());
    std::filesystem::remove_all(g_home);
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
