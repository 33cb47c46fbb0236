// The start-up check of every catalog table (core::shell::catalogDamage), alone and with the catalog
// open that follows it, on the catalog given:
//
//   startup_check_bench --catalog=FOLDER [benchmark options]
//
// Run it on the installed sample catalog and on a generated one (generate_catalog, as
// bench/run_region_bench.sh makes it) to see what the check adds to a start.

#include "core/catalog/catalog.h"
#include "core/shell/catalog_check.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_folder;

void BM_CatalogCheck(benchmark::State &state) {
  for (auto _ : state) {
    std::string damage = core::shell::catalogDamage(g_folder);
    if (!damage.empty()) {
      state.SkipWithError(damage.c_str());
      break;
    }
    benchmark::DoNotOptimize(damage);
  }
}
BENCHMARK(BM_CatalogCheck)->Unit(benchmark::kMillisecond);

// What a start does with the catalog: the check, then the catalog open. Apart, each reads every
// table; together, the catalog takes over the tables the check opened.
void BM_CheckThenOpenApart(benchmark::State &state) {
  for (auto _ : state) {
    if (!core::shell::catalogDamage(g_folder).empty()) {
      state.SkipWithError("damaged catalog");
      break;
    }
    core::catalog::Catalog catalog(g_folder);
    benchmark::DoNotOptimize(&catalog);
  }
}
BENCHMARK(BM_CheckThenOpenApart)->Unit(benchmark::kMillisecond);

void BM_CheckRidingOnOpen(benchmark::State &state) {
  for (auto _ : state) {
    core::shell::CheckedTables checked;
    if (!core::shell::catalogDamage(g_folder, checked).empty()) {
      state.SkipWithError("damaged catalog");
      break;
    }
    core::catalog::Catalog catalog(g_folder, std::move(checked));
    benchmark::DoNotOptimize(&catalog);
  }
}
BENCHMARK(BM_CheckRidingOnOpen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  std::vector<char *> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--catalog=", 10) == 0) g_folder = argv[i] + 10;
    else rest.push_back(argv[i]);
  }
  if (g_folder.empty()) {
    std::fprintf(stderr, "usage: startup_check_bench --catalog=FOLDER [benchmark options]\n");
    return 2;
  }
  if (g_folder.back() != '/') g_folder += '/';
  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
