// Packing a client data folder of 5,000 claims and 100,000 line items with a tenth of every table
// deleted, as the Pack command does it (the catalog test included).
#include "client_data_set.h"
#include "core/maintenance/ap_rndx.h"
#include "silent_ui.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace core;

namespace {

void PackClientData(benchmark::State &state) {
  static ClientDataSet folder("pack_bench");
  const std::string data = folder.root + "data/";
  SilentUi ui;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(data);
    fs::copy(folder.master, data, fs::copy_options::recursive);
    state.ResumeTiming();
    maintenance::RndxScreen screen(ui, {folder.root + "catalog/", data, {}, {}}, 'P');
    screen.run();
    if (screen.outcome() != maintenance::RndxScreen::Outcome::done) state.SkipWithError("the pack did not run");
  }
}
BENCHMARK(PackClientData)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
