// Packing a client data folder of 5,000 claims and 100,000 line items with a tenth of every table
// deleted, as the Pack command does it (the catalog test included); and the same at other sizes, the
// other tables in proportion. Beside each, the floor: the same files copied with an fsync each.
// PackClientData is the pack's own part; PackWithBackup is the whole command once the adjuster has
// confirmed it: the automatic backup (a verified copy of the same files) and then the pack, whose
// floor is two such copies.
#include "client_data_set.h"
#include "floor.h"
#include "core/maintenance/ap_rndx.h"
#include "core/maintenance/backup.h"
#include "silent_ui.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace core;

namespace {

void pack(benchmark::State &state, bool withBackup) {
  ClientDataSet folder("pack_bench", int(state.range(0)));
  const std::string data = folder.root + "data/", backups = folder.root + "backups/";
  SilentUi ui;
  double floorMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(data);
    fs::remove_all(backups);
    fs::copy(folder.master, data, fs::copy_options::recursive);
    state.ResumeTiming();
    if (withBackup) maintenance::takeBackup(data, backups, maintenance::kBackupsKept);
    maintenance::RndxScreen screen(ui, {folder.root + "catalog/", data, {}, {}}, 'P');
    screen.run();
    if (screen.outcome() != maintenance::RndxScreen::Outcome::done) state.SkipWithError("the pack did not run");
    state.PauseTiming();
    floorMs += bench_floor::copyFsyncMs(folder.master, folder.root + "copy/");
    state.ResumeTiming();
  }
  state.counters["floor_ms"] = floorMs / double(state.iterations());
  state.counters["lines"] = double(state.range(0));
}

void PackClientData(benchmark::State &state) { pack(state, false); }
void PackWithBackup(benchmark::State &state) { pack(state, true); }
BENCHMARK(PackClientData)->Arg(100000)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackWithBackup)->Arg(100000)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
