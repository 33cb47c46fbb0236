// Benchmarks of the plant lookup on a generated catalog: building the name list for each filter,
// the nearest-match search of typing, and a move with its details.
//
//   generate_catalog FOLDER --plants 200000 --names 500000 --offices 10 --rsozone 1000000
//   lookup_bench --catalog=FOLDER [--rso=AA] [benchmark options]
//
// The region name tables of the office are built once before the benchmarks run; their build time
// is printed, since it is paid at a change of office, not in the lookup.

#include "silent_ui.h"
#include "core/catalog/lookup_screen.h"
#include "core/app/region.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using core::catalog::FilterType;
using core::catalog::LookupFilter;
using core::catalog::LookupNameList;
using core::catalog::SearchKind;
using core::catalog::VxLook;

// Points at the Globals local to main, set just before the benchmarks run and cleared after them.
// The benchmarks dereference it unchecked, so none may run before main has filled the catalog and
// region tables.
core::shell::Globals *g_globals = nullptr;

using NullUi = SilentUi;

// Returns a reference into the shared globals, not a copy, so a timed build doesn't pay for
// copying the table. A kind other than botanical gets the common-name table.
const core::shell::RegionTable &tableOf(SearchKind kind) {
  return kind == SearchKind::botanical ? g_globals->region.rso_bot : g_globals->region.rso_com;
}

LookupNameList build(SearchKind kind, const LookupFilter &filter, core::catalog::IncludedKinds kinds = {}) {
  return LookupNameList::build(tableOf(kind), kind, kinds, filter, g_globals->catalog->keyword(),
                               g_globals->catalog->vx_pricf());
}

// Each iteration builds a whole list and destroys it, so the time includes freeing it. The size is
// carried out of the loop only to be reported as a counter.
void BM_NameList(benchmark::State &state, SearchKind kind, LookupFilter filter, core::catalog::IncludedKinds kinds) {
  std::size_t size = 0;
  for (auto _ : state) {
    LookupNameList list = build(kind, filter, kinds);
    size = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["names"] = double(size);
}

// These stand at namespace scope because BENCHMARK_CAPTURE puts its arguments inside a lambda that
// captures nothing, which could not reach local variables.
const core::catalog::IncludedKinds kDefault{};
const core::catalog::IncludedKinds kAll{true, true, true};

BENCHMARK_CAPTURE(BM_NameList, botanical_no_filter, SearchKind::botanical, LookupFilter{}, kDefault)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NameList, botanical_all_kinds, SearchKind::botanical, LookupFilter{}, kAll)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NameList, common_no_filter, SearchKind::common, LookupFilter{}, kDefault)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NameList, botanical_keyword, SearchKind::botanical, LookupFilter{FilterType::keyword, "Native"}, kDefault)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NameList, common_keyword, SearchKind::common, LookupFilter{FilterType::keyword, "Native"}, kDefault)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NameList, botanical_plant_type, SearchKind::botanical, LookupFilter{FilterType::plantType, "DT"}, kDefault)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NameList, botanical_containing, SearchKind::botanical, LookupFilter{FilterType::containing, "sun"}, kDefault)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NameList, common_containing, SearchKind::common, LookupFilter{FilterType::containing, "maple"}, kDefault)->Unit(benchmark::kMillisecond);

// Typed texts: prefixes of names of the list, in capitals and not, some past every name.
std::vector<std::string> typedTexts(const LookupNameList &list) {
  // The fixed seed gives the same texts for the same list, so runs can be compared and both seek
  // benchmarks below search for identical texts.
  std::mt19937 rng(7);
  std::vector<std::string> texts;
  for (int i = 0; i < 1000; ++i) {
    // The remainder needs a list with at least one name. The name is copied into its own string
    // because it is cut and lower-cased below.
    std::string name(list.entry(rng() % list.size()).name);
    // Keeps 1 to 12 characters but never lengthens the name: a draw of 20 gives 1 + 20 % 12 = 9,
    // so a 5-character name stays whole.
    name.resize(std::min<std::size_t>(name.size(), 1 + rng() % 12));
    // The cast matters for bytes above 127: tolower is undefined for a negative char.
    if (i % 2) for (char &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Replaces 20 of the 1,000 texts, at i = 0, 50, 100 and so on.
    texts.push_back(i % 50 == 0 ? "ZZZZ" : name);
  }
  return texts;
}

// The list and texts are made before the loop, so only the seek is timed, along with the index
// step that wraps round the texts.
void BM_NearestMatch(benchmark::State &state) {
  const LookupNameList list = build(SearchKind::botanical, {});
  const std::vector<std::string> texts = typedTexts(list);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(list.seekAtLeast(texts[i++ % texts.size()]));
  state.counters["names"] = double(list.size());
}
BENCHMARK(BM_NearestMatch)->Unit(benchmark::kMicrosecond);

void BM_PrefixPlacement(benchmark::State &state) {
  const LookupNameList list = build(SearchKind::botanical, {});
  const std::vector<std::string> texts = typedTexts(list);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(list.seekPrefix(texts[i++ % texts.size()]));
}
BENCHMARK(BM_PrefixPlacement)->Unit(benchmark::kMicrosecond);

// The whole of a filter change on the screen: the list, its placement and the details shown.
void BM_ScreenFilterChange(benchmark::State &state) {
  NullUi ui;
  VxLook screen(*g_globals, *g_globals->catalog, ui);
  // The filter is set once, outside the timing; each iteration then repeats leaveFilter with the
  // same type and text.
  screen.enter(VxLook::Control::txtTxtsearch37);
  screen.setFilterType(FilterType::containing);
  screen.setContaining("a");
  for (auto _ : state) screen.leaveFilter();
  state.counters["names"] = double(screen.names().size());
}
BENCHMARK(BM_ScreenFilterChange)->Unit(benchmark::kMillisecond);

// One move in the list with its details: names, common names, keyword, zones, marks.
void BM_MoveWithDetails(benchmark::State &state) {
  NullUi ui;
  VxLook screen(*g_globals, *g_globals->catalog, ui);
  screen.enter(VxLook::Control::txtTxtsearch37);
  const std::size_t n = screen.names().size();
  std::size_t i = 0;
  // The long stride makes successive moves land far apart: with 20,000 names the rows are 7919,
  // 15838, then 23757 % 20000 = 3757. As 7919 is prime, every row is visited before one repeats,
  // unless n is a multiple of it.
  for (auto _ : state) screen.highlight((i += 7919) % n);
}
BENCHMARK(BM_MoveWithDetails)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  std::string folder, rso = "AA";
  std::vector<char *> rest;
  // Starts at 0 so that the program name stays first in the remaining arguments, where the
  // benchmark library expects it.
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--catalog=", 10) == 0) folder = argv[i] + 10;
    else if (std::strncmp(argv[i], "--rso=", 6) == 0) rso = argv[i] + 6;
    else rest.push_back(argv[i]);
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: lookup_bench --catalog=FOLDER [--rso=AA] [benchmark options]\n"
                         "  FOLDER holds a catalog written by generate_catalog\n");
    return 2;
  }
  // Calling back() relies on the empty case having returned above.
  if (folder.back() != '/') folder += '/';
  core::shell::Globals g;
  auto t0 = std::chrono::steady_clock::now();
  g.catalog = std::make_unique<core::catalog::Catalog>(folder);
  auto t1 = std::chrono::steady_clock::now();
  g.g_rso = rso;
  g.g_state = "Bench";
  g.region.rso_bot = core::shell::build_rso_bot(*g.catalog, rso);
  g.region.rso_com = core::shell::build_rso_com(*g.catalog, rso);
  // Takes the botanical table just built, so it must follow that assignment. Its time counts in
  // the "built in" figure printed below.
  g.gakeyword = core::shell::build_keywords(*g.catalog, g.region.rso_bot);
  g.region.open = true;
  auto t2 = std::chrono::steady_clock::now();
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  std::printf("catalog opened in %.0f ms; office %s: rso_bot %zu names, rso_com %zu names, built in %.0f ms\n",
              ms(t0, t1), rso.c_str(), g.region.rso_bot.size(), g.region.rso_com.size(), ms(t1, t2));
  g_globals = &g;

  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Cleared while g still exists, so the pointer never outlives what it points at.
  g_globals = nullptr;
  return 0;
}
