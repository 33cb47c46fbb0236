// Packing a client data folder of 5,000 claims and 100,000 line items with a tenth of every table
// deleted, as the Pack command does it (the catalog test included); and the same at other sizes, the
// other tables in proportion. Beside each, the floor: the same files copied with an fsync each.
#include "client_data_set.h"
#include "floor.h"
#include "core/maintenance/ap_rndx.h"
#include "silent_ui.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace core;

namespace {

void PackClientData(benchmark::State &state) {
  ClientDataSet folder("pack_bench", int(state.range(0)));
  const std::string data = folder.root + "data/";
  SilentUi ui;
  double floorMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(data);
    fs::copy(folder.master, data, fs::copy_options::recursive);
    state.ResumeTiming();
    maintenance::RndxScreen screen(ui, {folder.root + "catalog/", data, {}, {}}, 'P');
    screen.run();
    if (screen.outcome() != maintenance::RndxScreen::Outcome::done) state.SkipWithError("the pack did not run");
    state.PauseTiming();
    floorMs += bench_floor::copyFsyncMs(folder.master, folder.root + "copy/");
    state.ResumeTiming();
  }
  state.counters["floor_ms"] = floorMs / double(state.iterations());
}
BENCHMARK(PackClientData)->Arg(100000)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
