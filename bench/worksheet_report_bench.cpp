// Benchmark of the container appraisal worksheet of a claim of 2,000, 20,000 and 200,000 lines (a
// catalog plant to four container sizes, one a liner): r1_list, the composed plant names, the
// layout, the counting pass (build_ms: what stands before the destination screen and the preview)
// and the PDF file (pdf_ms), as the Print menu's command does them; the memory held at the height
// (peak_mb) beyond the open worksheet, whose working tables hold held_mb.
//
//   worksheet_report_bench [benchmark options]        (Release build; runs offscreen)

#include "core/reports/worksheet_report.h"
#include "core/worksheet/worksheet_screen.h"
#include "ui/reports/report_output.h"
#include "ui/reports/worksheet_report_layout.h"
#include "ui/reports/worksheet_reports.h"
#include "peak_memory.h"
#include "tables/text.h"
#include "silent_ui.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

// Measures the worksheet report from working tables to finished PDF, on claims generated in
// memory. Data makes a plant catalog table in a temporary folder and fills working tables with
// matching plants and lines; data() keeps one such set for each size. The benchmark hands the
// working tables to ap_rep1, whose callback composes the names, lays out the document, counts its
// pages and writes the PDF, with the clock and the memory meter read between those stages. main
// has to set up Qt before the benchmarks run.
constexpr int kLinesPerPlant = 4;

// Member order matters: folder is initialised from dir, so dir must come first. Members are
// destroyed in reverse, so the botnical table goes before the temporary folder that holds its
// file.
struct Data {
  QTemporaryDir dir;
  std::string folder = dir.path().toStdString() + "/";
  std::unique_ptr<tables::Table> botnical;
  core::worksheet::WorkingTables w{1, 1};
  core::worksheet::ClaimHeader header;
  double heldMb = 0;

  explicit Data(int lines) {
    // Whole plants only: 2,000 lines make 500 plants, and a size that is not a multiple of four is
    // rounded down.
    const int kPlants = lines / kLinesPerPlant;
    botnical = tables::Table::create(folder + "botnical.dbf",
                                     {{"serial", 'N', 8, 0}, {"type", 'C', 1, 0}, {"name", 'C', 80, 0}, {"genus", 'C', 25, 0},
                                      {"species", 'C', 25, 0}, {"subspecies", 'C', 25, 0}, {"variety", 'C', 25, 0},
                                      {"cultivar", 'C', 40, 0}, {"patno", 'C', 20, 0}, {"crbrid", 'L', 1, 0}, {"hybrid", 'L', 1, 0}});
    const char *genera[] = {"Acer", "Buxus", "Ilex", "Juniperus", "Rhododendron", "Viburnum"};
    const char *species[] = {"palmatum", "sempervirens", "crenata", "chinensis", "catawbiense", "opulus"};
    const char *codes[] = {"BS", "CS", "DS", "DT", "HP", "GC"};
    const char *positions[] = {"5A00", "8B00", "8D00", "9A00"};
    const char *sizes[] = {"LINER 2.25", "#3", "#5", "#7"};
    std::int64_t line_no = 0;
    for (int p = 1; p <= kPlants; ++p) {
      const std::string cultivar = "Selection " + std::to_string(p);
      // Genus and species share one index, so they stay paired: plant 1 is Buxus sempervirens
      // 'Selection 1'. The second loop must compose the same name for the same serial, so that the
      // catalog and the working tables agree.
      const std::string name = std::string(genera[p % 6]) + " " + species[p % 6] + " '" + cultivar + "'";
      tables::Record b = botnical->blank();
      b.setNum("serial", p), b.set("type", "B"), b.set("name", name), b.set("genus", genera[p % 6]);
      b.set("species", species[p % 6]), b.set("cultivar", cultivar);
      botnical->append(b);
    }
    // The working tables as the worksheet holds them: texts blank-filled to their widths.
    const double before = bench_memory::residentMb();
    for (int p = 1; p <= kPlants; ++p) {
      core::worksheet::Plant plant;
      plant.serial = p, plant.ccode = codes[p % 6];
      plant.name = tables::text::pad(std::string(genera[p % 6]) + " " + species[p % 6] + " 'Selection " + std::to_string(p) + "'", 55);
      plant.common = tables::text::pad("Common " + std::to_string(p), 55);
      const auto id = w.addPlant(plant);
      for (int l = 0; l < kLinesPerPlant; ++l) {
        core::worksheet::Line line;
        // line_no runs on through the whole claim instead of restarting for each plant, so the
        // second plant's lines are 5 to 8.
        line.line_no = ++line_no, line.sizetype = "C", line.pkg = core::worksheet::pkgOf("C");
        line.position = positions[l], line.size = tables::text::pad(sizes[l], 11), line.qty = 10 + p % 90 + l;
        line.price = tables::Decimal::fromParts(1250 + 100 * l, 2), line.price_cap = tables::Decimal::fromParts(1300 + 100 * l, 2);
        line.mos_recovr = "  6.00", line.mos_market = 3, line.pct_value = 60, line.pct_damage = 40;
        // Keeps to the pct_value of 60 set above: the first line's 12.50 gives 7.50 and the last
        // line's 15.50 gives 9.30.
        line.price_a = (line.price * tables::Decimal::fromParts(6, 1)).round(2);
        // Only the third line of each plant is uninsured, with an amount of 1.25; the other three
        // carry zero.
        line.uninsured = l == 2, line.amt_unins = l == 2 ? tables::Decimal::fromParts(125, 2) : tables::Decimal();
        line.field_id = "A" + std::to_string(1 + l);
        w.addLine(id, line);
      }
    }
    // The starting figure was taken after the catalog table was filled, so this difference leaves
    // out what building the catalog took.
    heldMb = bench_memory::residentMb() - before;
    header.client_id = 1, header.list_no = 1, header.clientname = "GREEN ACRES NURSERY", header.policy = "FL100";
    header.claim_no = 12, header.date_loss = {2008, 4, 15}, header.cause = "Freeze", header.zone = "09B";
    header.loc_state = "FL", header.loc_county = "Dade", header.cropyear = "2008";
  }
};

// Makes the data for a size on first use and returns the same object afterwards, so repeated runs
// skip the generation. The map owns each Data through a pointer, so the reference stays valid when
// other sizes are added, and the sets stay in memory until the program ends.
Data &data(int lines) {
  static std::map<int, std::unique_ptr<Data>> made;
  auto &d = made[lines];
  if (!d) d = std::make_unique<Data>(lines);
  return *d;
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ContainerWorksheetToPdf(benchmark::State &state) {
  SilentUi ui;
  // The leading :: is needed because the local variable hides the function of the same name. The
  // call stands outside the loop, so generating the claim is not timed.
  Data &data = ::data(int(state.range(0)));
  const QString path = QDir(data.dir.path()).filePath(QStringLiteral("worksheet.pdf"));
  // Only two of the six crop codes in the generated plants have a description here.
  const std::map<std::string, std::string> cropTypes = {{"BS", "Broadleaf Evergreen Shrubs"}, {"DT", "Deciduous Trees"}};
  int pages = 0;
  std::size_t lines = 0;
  double build = 0, pdf = 0, peak = 0, buildPeak = 0;
  for (auto _ : state) {
    const bench_memory::PeakMeter meter;
    {
      const auto t0 = std::chrono::steady_clock::now();
      core::reports::ap_rep1(data.w, ui, [&](core::reports::WorksheetReport report) {
        // The row count and the names must be taken from the report before it is moved into the
        // document below.
        lines = report.rows.size();
        auto names = core::reports::printedNames(report.rows, *data.botnical,
                                                 ui::reports::nameWidths(core::catalog::PrinterWidths::neutral(), ui), 9);
        const auto doc = ui::reports::worksheetDocument(std::move(report), data.header, std::move(names), cropTypes,
                                                        QStringLiteral("Printed 12/22/2026 08:00"));
        ui::reports::QtReportDevice device(nullptr, ui, doc, {});
        pages = device.countPages();
        build += msSince(t0);
        // Read before the PDF is written, so build_peak_mb covers only the stages up to the page
        // count. Reading it between the two clocks also keeps it out of both times.
        buildPeak = std::max(buildPeak, meter.aboveMb());
        const auto t1 = std::chrono::steady_clock::now();
        device.writePdf(path);
        pdf += msSince(t1);
      }, 1, "C");
    }
    // Memory figures keep the highest iteration, while build_ms and pdf_ms are averages over the
    // iterations.
    peak = std::max(peak, meter.aboveMb());
  }
  state.counters["pages"] = pages;
  state.counters["lines"] = double(lines);
  state.counters["build_ms"] = build / double(state.iterations());
  state.counters["pdf_ms"] = pdf / double(state.iterations());
  state.counters["peak_mb"] = peak;
  state.counters["build_peak_mb"] = buildPeak;
  state.counters["held_mb"] = data.heldMb;
  // Each iteration writes to the same path, so this is the size of the last PDF, in units of
  // 1,048,576 bytes.
  state.counters["pdf_mb"] = double(QFileInfo(path).size()) / (1 << 20);
}
// The iteration count is fixed, so the library does not choose one itself, and the reported time
// is wall-clock time rather than processor time.
BENCHMARK(BM_ContainerWorksheetToPdf)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ContainerWorksheetToPdf)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  // Must be set before QApplication is constructed, because that is when Qt picks its platform
  // plugin; offscreen lets the run work without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
