// Importing a 20,000-line claim file: reading, converting against the catalog (the exception text
// included) and storing it as one unit of work in an empty client folder. Run on the sample catalog
// beside the build (or the one named by IMPORT_BENCH_CATALOG).
#include "floor.h"
#include "core/catalog/catalog.h"
#include "core/catalog/price_schedule.h"
#include "core/catalog/zones.h"
#include "core/store/client_tables.h"
#include "core/shell/lookups.h"
#include "core/transfer/import_screen.h"
#include "core/transfer/transfer_file.h"
#include "silent_ui.h"
#include "tables/text.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace core::transfer;
namespace fs = std::filesystem;

namespace {

// A folder named in the environment is returned exactly as given. The default gets a trailing
// slash and is found from the running program's real path: /x/build/import_bench gives
// /x/catalog/.
std::string catalogFolder() {
  if (const char *env = std::getenv("IMPORT_BENCH_CATALOG")) return env;
  return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "catalog").string() + "/";
}

// Container lines of every plant of office DA insurable in containers in zone 09B, round and round until
// `lines` are written; every tenth priced above its maximum and every hundredth under an old name.
std::string claimFile(const core::catalog::Catalog &catalog, int lines) {
  core::catalog::PriceSchedule schedule(catalog.vx_cropp(), catalog.vx_pricf());
  struct Item {
    std::int64_t serial;
    std::string ccode, position, name;
    Decimal cap;
  };
  std::vector<Item> items;
  catalog.rsozone().scan([&](const tables::RecordView &r) {
    if (r.trimmed("rso") != "DA") return true;
    if (!core::catalog::insure("Container", "09B", r.raw("store_code"), r.raw("cont_req"), r.raw("cont_nreq"), r.raw("grnd_req")))
      return true;
    const std::int64_t serial = r.integer("serial");
    for (const auto &size : schedule.sizesOf(r.str("ccode"), "C")) {
      items.push_back({serial, r.str("ccode"), size.position, core::shell::bcom_name(catalog.botnical(), serial),
                       schedule.priceCap(serial, size)});
      if (items.size() % 3 == 0) break;
    }
    return true;
  });
  std::string bytes;
  for (int n = 1; n <= lines; ++n) {
    const Item &it = items[std::size_t(n) % items.size()];
    Record r(claimLayout());
    r.setNumber("client_id", 77);
    r.setText("policy", "CA-77");
    r.setText("c_name", "Green Acres");
    r.setText("loc_state", "CA");
    r.setText("loc_county", "Alameda");
    r.setText("zone", "09B");
    r.setNumber("coninstype", 3);
    r.setNumber("fginstype", 3);
    r.setText("contndsmt", "N");
    r.setText("fieldndsmt", "N");
    r.setNumber("list_no", 1);
    r.setNumber("line_no", n);
    r.setNumber("serial", it.serial);
    r.setText("cust_name", "N");
    r.setText("ccode", it.ccode);
    r.setText("name", n % 100 == 0 ? "An old name" : it.name);
    r.setText("position", it.position);
    r.setText("sizetype", "C");
    r.setText("pkg", "Container");
    r.setText("w_a", "N");
    r.setText("mos_recovr", "D");
    r.setNumber("pct_damage", 100);
    const Decimal price = n % 10 == 0 ? it.cap + Decimal(1) : it.cap;
    r.setNumber("price", price);
    r.setNumber("qty", 25);
    r.setNumber("subtotal", (Decimal(25) * price).round(0)); // dead plants: nothing after the loss
    r.setText("field_id", "A1");
    r.setText("version", "xc4");
    bytes += writeLine(r);
  }
  return bytes;
}

void BM_ImportXc4(benchmark::State &state) {
  core::catalog::Catalog catalog(catalogFolder());
  auto vx_nstat = catalog.openReference("vx_nstat");
  const fs::path work = fs::temp_directory_path() / ("import_bench_" + std::to_string(::getpid()));
  fs::create_directories(work);
  const std::string file = (work / "claim.xc4").string();
  std::ofstream(file, std::ios::binary) << claimFile(catalog, int(state.range(0)));
  SilentUi ui;
  ConvertContext convert{catalog, *vx_nstat, core::shell::stateNames(*vx_nstat),
                         [](core::clients::ChgsScreen &d) { d.press(core::clients::ChgsControl::CmdClose); }};
  std::size_t stored = 0, reportLines = 0;
  double readMs = 0, convertMs = 0, storeMs = 0, floorMs = 0; // summed over the iterations
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = (work / ("data" + std::to_string(round++))).string() + "/";
    core::store::createClientTables(folder);
    core::store::ClientData data(folder);
    const std::uint64_t emptyBytes = bench_floor::folderBytes(folder);
    state.ResumeTiming();

    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    decltype(ReadResult{}.records) staging;
    if (!verify_claimstext(ui, file, Kind::xc4, staging)) state.SkipWithError("the file was refused");
    const auto t1 = Clock::now();
    Conversion k = imp_convert(convert, ui, Kind::xc4, 2, staging);
    reportLines = exceptionReportLines(file, k.errorrpt).size();
    const auto t2 = Clock::now();
    auto t = data.tables();
    Stored s = storeImport(t, folder, k, {Kind::xc4, 2, true, 0, "CA-77"});
    const auto t3 = Clock::now();
    auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    readMs += ms(t1 - t0), convertMs += ms(t2 - t1), storeMs += ms(t3 - t2);
    if (!s) state.SkipWithError(s.refusal.c_str());
    stored = s.lines;
    state.PauseTiming();
    floorMs += bench_floor::writeFsyncMs(folder, bench_floor::folderBytes(folder) - emptyBytes);
    state.ResumeTiming();
  }
  state.counters["lines_stored"] = double(stored);
  state.counters["report_lines"] = double(reportLines);
  const double n = double(state.iterations());
  state.counters["read_ms"] = readMs / n;
  state.counters["convert_ms"] = convertMs / n;
  state.counters["store_ms"] = storeMs / n;
  // What the store added to the folder, written once to a new file and made durable, in the same run.
  state.counters["floor_ms"] = floorMs / n;
  fs::remove_all(work);
}
BENCHMARK(BM_ImportXc4)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
// The growth of the cost with the claim's size.
BENCHMARK(BM_ImportXc4)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The process's resident memory now and at its highest so far, in MB (from /proc/self/status).
std::string memoryMb() {
  std::ifstream status("/proc/self/status");
  std::string line, out;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0 || line.rfind("VmRSS:", 0) == 0)
      out += (out.empty() ? "" : " ") + line.substr(2, 3) + " " + std::to_string(std::stol(line.substr(6)) / 1024) + " MB";
  return out;
}

// One whole import of a given file, for a run under /usr/bin/time: each stage's time and the
// memory after it, then what was stored.
int importFile(const std::string &file) {
  core::catalog::Catalog catalog(catalogFolder());
  auto vx_nstat = catalog.openReference("vx_nstat");
  const fs::path work = fs::temp_directory_path() / ("import_file_" + std::to_string(::getpid()));
  const std::string folder = (work / "data").string() + "/";
  fs::create_directories(folder);
  core::store::createClientTables(folder);
  SilentUi ui;
  ConvertContext convert{catalog, *vx_nstat, core::shell::stateNames(*vx_nstat),
                         [](core::clients::ChgsScreen &d) { d.press(core::clients::ChgsControl::CmdClose); }};
  using Clock = std::chrono::steady_clock;
  auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  const auto t0 = Clock::now();
  decltype(ReadResult{}.records) staging;
  if (!verify_claimstext(ui, file, Kind::xc4, staging)) return std::fprintf(stderr, "the file was refused\n"), 1;
  const std::size_t read = staging.size();
  const auto t1 = Clock::now();
  std::printf("after read: %s\n", memoryMb().c_str());
  Conversion k = imp_convert(convert, ui, Kind::xc4, 2, std::move(staging)); // as the import does
  staging.clear();
  const auto t2 = Clock::now();
  std::printf("after convert: %s\n", memoryMb().c_str());
  core::store::ClientData data(folder);
  auto t = data.tables();
  const std::size_t kept = k.kept();
  Stored s = storeImport(t, folder, std::move(k), {Kind::xc4, 2, true, 0, "CA-77"});
  const auto t3 = Clock::now();
  std::printf("after store: %s\n", memoryMb().c_str());
  std::printf("read %zu lines %.0f ms, convert %zu kept %.0f ms, store %zu lines %.0f ms, whole %.0f ms%s\n", read,
              ms(t1 - t0), kept, ms(t2 - t1), s.lines, ms(t3 - t2), ms(t3 - t0), s ? "" : " (refused)");
  fs::remove_all(work);
  return s ? 0 : 1;
}

} // namespace

// `import_bench write-file PATH LINES` writes the benchmark's claim file (lines the catalog takes);
// `import_bench import-file PATH` imports one file whole into a new client folder.
int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "write-file") {
    core::catalog::Catalog catalog(catalogFolder());
    std::ofstream(argv[2], std::ios::binary) << claimFile(catalog, std::atoi(argv[3]));
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "import-file") return importFile(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
