// The export of the open worksheet at 2,000, 20,000 and 200,000 lines (a plant to four lines): the
// records made from the working tables and the file written and flushed to the disk, as the Export
// command does it; beside it the write + fsync of the same bytes, and the memory the export held
// above the open worksheet against what the worksheet holds and the file's size.
//
//   export_bench [benchmark options]        (Release build)
#include "core/transfer/ap_xprt.h"
#include "floor.h"
#include "peak_memory.h"
#include "tables/text.h"

#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

namespace text = tables::text;
using core::transfer::Decimal;

struct Claim {
  std::unique_ptr<core::worksheet::WorkingTables> w;
  double heldMb = 0; // what the working tables hold
};

const Claim &claim(int lines) {
  static std::map<int, Claim> made;
  auto it = made.find(lines);
  if (it != made.end()) return it->second;
  Claim &c = made[lines];
  const double before = bench_memory::residentMb();
  c.w = std::make_unique<core::worksheet::WorkingTables>(1234, 1);
  const char *genera[] = {"Acer palmatum", "Buxus sempervirens", "Ilex crenata", "Juniperus chinensis", "Viburnum opulus"};
  for (int p = 0; p < lines / 4; ++p) {
    core::worksheet::Plant plant;
    plant.serial = 10000 + p;
    // Names in no order, so the sort has work to do.
    plant.name = text::pad(std::string(genera[(p * 7) % 5]) + " 'Selection " + std::to_string((p * 7919) % (lines / 4 + 1)) + "'", 55);
    plant.common = text::pad("Common name " + std::to_string(p), 55);
    plant.ccode = "BE";
    auto id = c.w->addPlant(plant);
    for (int l = 0; l < 4; ++l) {
      core::worksheet::Line line;
      line.line_no = p * 4 + l + 1;
      line.sizetype = l < 2 ? "C" : "D";
      line.pkg = l < 2 ? "Container" : "Field-Cal";
      line.position = "5A1" + std::to_string(3 - l);
      line.size = text::pad("#" + std::to_string(l + 1), 11);
      line.qty = 100 + l;
      line.price = *Decimal::parse("39.33");
      line.price_a = *Decimal::parse("29.50");
      line.price_cap = *Decimal::parse("39.33");
      line.mos_recovr = "  3.00";
      line.subtotal = 3933;
      line.field_id = "A1";
      c.w->addLine(id, line);
    }
  }
  c.heldMb = bench_memory::residentMb() - before;
  return c;
}

void ExportClaim(benchmark::State &state) {
  const Claim &c = claim(int(state.range(0)));
  core::worksheet::ClaimHeader header;
  header.client_id = 1234;
  header.list_no = 1;
  header.descript = "Hail damage to container yard";
  const core::transfer::ExportClient client{"NP-2026-0001", "Willow Creek Nurseries", "1200 Orchard Road", "", "Salem", "OR", "97301"};
  const std::string folder = std::filesystem::temp_directory_path().string();
  const std::string path = folder + "/export_bench_" + std::to_string(::getpid()) + ".XC4";
  double peak = 0;
  for (auto _ : state) {
    const double p = bench_memory::peakAboveMb([&] { core::transfer::writeClaimFile(path, core::transfer::xprtfile(client, header, *c.w)); });
    peak = std::max(peak, p);
  }
  const auto bytes = std::filesystem::file_size(path);
  state.counters["lines"] = double(state.range(0));
  state.counters["floor_ms"] = bench_floor::writeFsyncMs(folder, bytes);
  state.counters["file_mb"] = double(bytes) / (1 << 20);
  state.counters["held_mb"] = c.heldMb;
  state.counters["peak_mb"] = peak;
  std::filesystem::remove(path);
}
BENCHMARK(ExportClaim)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
