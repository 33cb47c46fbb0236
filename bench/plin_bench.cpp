// Benchmarks of the line item entry on a claim of 20,000 lines, 2,000 of them on the plant open:
// a line recomputed after an entry, and a line stored (edited, or new) with the plant's line list
// written again.
//
//   plin_bench [benchmark options]

#include "plin_claim.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace core::worksheet;
using plin_bench::Claim;
using C = PlinScreen::Control;

void BM_RecomputeAfterEntry(benchmark::State &state) {
  Claim claim;
  PlinScreen &s = *claim.screen;
  s.press(C::cmgLb_editline);
  const char *prices[] = {"12.00", "21.00"}; // one within the cap, one that enables the endorsement
  int i = 0;
  for (auto _ : state) {
    s.leave(C::txtPrice, prices[i++ & 1]);
    benchmark::DoNotOptimize(s.values().subtotal_a);
  }
}
BENCHMARK(BM_RecomputeAfterEntry)->Unit(benchmark::kMicrosecond);

void BM_StoreEditedLineAndRelist(benchmark::State &state) {
  Claim claim;
  PlinScreen &s = *claim.screen;
  s.select(1000);
  const char *qty[] = {"25", "26"};
  int i = 0;
  for (auto _ : state) {
    s.press(C::cmgLb_editline);
    s.leave(C::txtQty, qty[i++ & 1]);
    s.press(C::cmdSave);
    benchmark::DoNotOptimize(s.rows().data());
  }
  state.counters["rows"] = double(s.rows().size());
}
BENCHMARK(BM_StoreEditedLineAndRelist)->Unit(benchmark::kMillisecond);

void BM_StoreNewLineAndRelist(benchmark::State &state) {
  Claim claim;
  PlinScreen &s = *claim.screen;
  s.select(1000);
  for (auto _ : state) {
    s.press(C::cmgLb_newline);
    s.leave(C::txtQty, "5");
    s.leave(C::txtMos_recovr, "D");
    s.leave(C::txtField_id, "B1");
    s.press(C::cmdSave);
    benchmark::DoNotOptimize(s.rows().data());
  }
  state.counters["rows"] = double(s.rows().size());
}
// A fixed number of stores, so that the plant stays near 2,000 lines.
BENCHMARK(BM_StoreNewLineAndRelist)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
