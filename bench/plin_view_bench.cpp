// The line item entry's view on a plant of 2,000 lines: a line stored and the list drawn again on
// screen, offscreen.
//
//   plin_view_bench [benchmark options]

#include "plin_claim.h"
#include "ui/worksheet/plin_dialog.h"

#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>

namespace {

using namespace core::worksheet;
using C = PlinScreen::Control;

void BM_StoreLineAndRedrawList(benchmark::State &state) {
  plin_bench::Claim claim;
  PlinScreen &s = *claim.screen;
  ui::PlinDialog dialog(s);
  dialog.show();
  s.select(1000);
  const char *qty[] = {"25", "26"};
  int i = 0;
  for (auto _ : state) {
    s.press(C::cmgLb_editline);
    s.leave(C::txtQty, qty[i++ & 1]);
    s.press(C::cmdSave);
    dialog.refresh();
    dialog.lineList()->viewport()->repaint();
  }
  state.counters["rows"] = double(s.rows().size());
}
BENCHMARK(BM_StoreLineAndRedrawList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
