// Benchmarks of the worksheet on a claim of 5,000 plants and 20,000 lines (--lines=N for another
// size, four lines a plant) over a generated catalog:
// opening it (load and relate), a save that changes one line, a save that rewrites every line, and
// the text of every row of the plant list.
//
//   generate_catalog FOLDER --plants 200000 --names 500000 --offices 10 --rsozone 1000000
//   worksheet_bench --catalog=FOLDER [--rso=AA] [--lines=N] [benchmark options]
//
// The client data folder is made afresh in the system's temporary folder for the run.

#include "floor.h"
#include "silent_ui.h"
#include "core/catalog/catalog.h"
#include "core/store/client_data.h"
#include "core/store/client_tables.h"
#include "core/worksheet/plant_store.h"
#include "core/worksheet/worksheet_screen.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using core::worksheet::WorkingTables;

int kPlants = 5000;
constexpr int kLinesPerPlant = 4;

struct Setup {
  std::unique_ptr<core::catalog::Catalog> catalog;
  std::string rso, folder;
  std::unique_ptr<core::store::ClientData> data;

  core::worksheet::PlantCatalog plantCatalog() const {
    return {catalog->rsozone(), catalog->botnical(), catalog->common(), rso};
  }
  // Loads client 1, list 1. The smaller claim stored as list 2 shares the tables but is not the
  // one asked for.
  WorkingTables load() {
    auto t = data->tables();
    return core::worksheet::buil_getplants(t, plantCatalog(), 1, 1);
  }
};
// Null until main points it at its local Setup, which must happen before storeClaims or any
// benchmark runs.
Setup *g = nullptr;

// The claim as the stored tables hold it, with a second claim beside it.
void storeClaims() {
  const core::catalog::SerialSet &office = g->catalog->officeSerials(g->rso);
  auto &t = *g->data;
  tables::Record header = t.ap_listc->blank();
  for (int list : {1, 2}) {
    header.setNum("client_id", 1), header.setNum("list_no", list), header.setNum("coninstype", 3);
    t.ap_listc->append(header);
  }
  tables::Record plant = t.ap_listn->blank();
  tables::Record line = t.ap_listm->blank();
  std::int64_t serial = 0, line_no = 0;
  const char *types[] = {"C", "C", "D", "S"};
  const char *positions[] = {"5A00", "8B00", "1A00", "2C00"};
  for (int p = 0; p < kPlants + kPlants / 10; ++p) {
    while (!office.contains(++serial))
      if (serial > 100000000) throw std::runtime_error("the office has too few plants for the claim");
    const int list = p < kPlants ? 1 : 2;
    plant.setNum("client_id", 1), plant.setNum("list_no", list), plant.setNum("serial", serial);
    t.ap_listn->append(plant);
    for (int l = 0; l < kLinesPerPlant; ++l) {
      line.setNum("client_id", 1), line.setNum("list_no", list), line.setNum("line_no", ++line_no);
      line.setNum("serial", serial), line.set("cust_name", "N"), line.set("w_a", "N");
      line.set("sizetype", types[l]), line.set("pkg", core::worksheet::pkgOf(types[l])), line.set("position", positions[l]);
      line.setNum("qty", 10 + l), line.set("mos_recovr", "U"), line.setNum("price", tables::Decimal::fromParts(1250, 2));
      line.setNum("subtotal", 125 + l), line.set("field_id", "A1");
      t.ap_listm->append(line);
    }
  }
}

void BM_Open(benchmark::State &state) {
  std::size_t lines = 0;
  for (auto _ : state) {
    WorkingTables w = g->load();
    lines = w.lineCount();
    benchmark::DoNotOptimize(w);
  }
  state.counters["lines"] = double(lines);
}

void BM_OpenWithTables(benchmark::State &state) {
  for (auto _ : state) {
    core::store::ClientData data(g->folder);
    auto t = data.tables();
    WorkingTables w = core::worksheet::buil_getplants(t, g->plantCatalog(), 1, 1);
    benchmark::DoNotOptimize(w);
  }
}

// Each iteration changes the quantity of `count` lines (all when 0) and saves.
void saveChanging(benchmark::State &state, std::size_t count) {
  WorkingTables w = g->load();
  std::vector<core::worksheet::LineId> ids;
  w.forEachLine([&](core::worksheet::LineId id, const core::worksheet::Line &) { ids.push_back(id); });
  if (count) ids.resize(count);
  // Kept across runs: a repetition that started again from the same value would save nothing.
  static std::int64_t bump = 0;
  std::size_t changes = 0;
  double floorMs = 0;
  for (auto _ : state) {
    ++bump;
    for (auto id : ids) {
      core::worksheet::Line l = w.line(id);
      l.qty = 1000 + bump;
      w.updateLine(id, l);
    }
    auto t = g->data->tables();
    changes = core::worksheet::buil_save(t, g->folder, w);
    state.PauseTiming();
    floorMs += bench_floor::writeFsyncMs(g->folder, std::uint64_t(changes) * std::uint64_t(t.ap_listm.recordLength()));
    state.ResumeTiming();
  }
  state.counters["changes"] = double(changes);
  // The same bytes written once to a new file and made durable, in the same run.
  state.counters["floor_ms"] = floorMs / double(state.iterations());
}

void BM_SaveOneLine(benchmark::State &state) { saveChanging(state, 1); }
void BM_SaveEveryLine(benchmark::State &state) { saveChanging(state, 0); }

void BM_RedrawPlantList(benchmark::State &state) {
  WorkingTables w = g->load();
  SilentUi ui;
  auto t = g->data->tables();
  core::worksheet::ClaimHeader header;
  header.client_id = 1, header.list_no = 1;
  // The header, working tables, table set and ui are declared before the screen, so they outlive
  // it.
  core::worksheet::BuilScreen screen(header, w, t, g->folder, g->plantCatalog(), {}, ui);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto rows = screen.rows();
    // Takes the width of the first row for all rows, and needs at least one row, which the stored
    // claim provides.
    bytes = rows.size() * rows.front().size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = double(screen.shown().size());
  state.counters["bytes"] = double(bytes);
}

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWithTables)->Unit(benchmark::kMillisecond);
// Benchmarks run in the order registered here. The two saves alter the stored quantities, so the
// plant list loaded after them shows the new values, with the same number of lines.
BENCHMARK(BM_SaveOneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEveryLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawPlantList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  std::string catalog, rso = "AA";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--catalog=", 10) == 0) catalog = argv[i] + 10;
    else if (std::strncmp(argv[i], "--rso=", 6) == 0) rso = argv[i] + 6;
    else if (std::strncmp(argv[i], "--lines=", 8) == 0) kPlants = std::max(1, std::atoi(argv[i] + 8) / kLinesPerPlant);
  }
  if (catalog.empty()) {
    std::fprintf(stderr, "usage: worksheet_bench --catalog=FOLDER [--rso=AA] [benchmark options]\n");
    return 2;
  }
  if (catalog.back() != '/') catalog += '/';
  const auto folder = std::filesystem::temp_directory_path() / ("worksheet_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  Setup setup;
  g = &setup;
  setup.catalog = std::make_unique<core::catalog::Catalog>(catalog);
  setup.rso = rso;
  setup.folder = folder.string() + "/";
  core::store::createClientTables(setup.folder);
  setup.data = std::make_unique<core::store::ClientData>(setup.folder);
  const auto t0 = std::chrono::steady_clock::now();
  storeClaims();
  std::printf("claim stored: %d plants, %d lines (and a second claim a tenth its size) in %.0f ms\n", kPlants,
              kPlants * kLinesPerPlant,
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  setup.data.reset();
  std::filesystem::remove_all(folder);
  return 0;
}
