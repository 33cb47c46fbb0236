// Packing a client data folder of 5,000 claims and 100,000 line items with a tenth of every table
// deleted, as the Pack command does it (the catalog test included); and the same at other sizes, the
// other tables in proportion. Beside each, the floor: the same files copied with an fsync each.
#include "core/store/client_tables.h"
#include "core/maintenance/ap_rndx.h"
#include "floor.h"
#include "silent_ui.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace core;

namespace {

struct Folder {
  std::string root = (fs::temp_directory_path() / ("pack_bench_" + std::to_string(::getpid()))).string() + "/";
  std::string master = root + "master/";
  explicit Folder(int lines) {
    root += std::to_string(lines) + "/";
    master = root + "master/";
    fs::create_directories(root + "catalog");
    tables::Table::create(root + "catalog/counties.dbf", {{"state", 'C', 2, 0}, {"county", 'C', 19, 0}});
    core::store::createClientTables(master);
    fill("client", lines / 100);
    fill("ap_listc", lines / 20);
    fill("ap_lists", lines / 5);
    fill("ap_listn", lines / 200);
    fill("ap_listm", lines);
  }
  ~Folder() { fs::remove_all(root); }
  void fill(const char *name, int rows) {
    auto t = core::store::openClientTable(master, name);
    for (int k = 1; k <= rows; ++k) {
      tables::Record r = t->blank();
      for (const tables::Field &f : t->fields()) {
        if (f.type == 'N' && f.length >= 4) r.setNum(f.name, f.decimals ? k % 100 : f.length < 8 ? k % 9999 : k);
        else if (f.type == 'C' && f.length > 5) r.set(f.name, "row " + std::to_string(k));
        else if (f.type == 'M' && k % 4 == 0) r.setMemo(f.name, "Remarks on claim " + std::to_string(k));
      }
      std::uint32_t recno = t->append(r);
      if (k % 10 == 0) t->remove(recno);
    }
  }
};

void PackClientData(benchmark::State &state) {
  Folder folder(int(state.range(0)));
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
