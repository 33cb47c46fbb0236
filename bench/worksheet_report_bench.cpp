// Benchmark of the container appraisal worksheet of a claim of 10,000 lines (2,500 catalog plants of
// four container sizes each, one a liner): r1_list, the composed plant names, the layout, the
// counting pass and the PDF file, as the Print menu's command does them.
//
//   worksheet_report_bench [benchmark options]        (Release build; runs offscreen)

#include "core/reports/worksheet_report.h"
#include "core/worksheet/worksheet_screen.h"
#include "ui/reports/report_output.h"
#include "ui/reports/worksheet_report_layout.h"
#include "ui/reports/worksheet_reports.h"
#include "silent_ui.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 2,500 × 4 = 10,000 lines. The positions and sizes arrays below hold four entries each, so
// kLinesPerPlant must not exceed 4.
constexpr int kPlants = 2500, kLinesPerPlant = 4;

// Holds the plant table on disk and the worksheet in memory. dir comes first because folder is
// made from it, and because it is then destroyed last, after the table in it is released.
struct Data {
  QTemporaryDir dir;
  std::string folder = dir.path().toStdString() + "/";
  std::unique_ptr<tables::Table> botnical;
  core::worksheet::WorkingTables w{1, 1};
  core::worksheet::ClaimHeader header;

  Data() {
    // Each field is given as name, type, width and decimals.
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
      // Genus and species share one index, so they stay paired: p = 1 gives Buxus sempervirens
      // 'Selection 1'. The number in the cultivar makes every name different.
      const std::string name = std::string(genera[p % 6]) + " " + species[p % 6] + " '" + cultivar + "'";
      tables::Record b = botnical->blank();
      b.setNum("serial", p), b.set("type", "B"), b.set("name", name), b.set("genus", genera[p % 6]);
      b.set("species", species[p % 6]), b.set("cultivar", cultivar);
      botnical->append(b);
      core::worksheet::Plant plant;
      // The serial is the one just stored in botnical, which links the worksheet's plant to its
      // catalog record when the printed names are composed. The crop code follows p % 6 as well,
      // so each genus has one code.
      plant.serial = p, plant.ccode = codes[p % 6], plant.name = name, plant.common = "Common " + std::to_string(p);
      const auto id = w.addPlant(plant);
      for (int l = 0; l < kLinesPerPlant; ++l) {
        core::worksheet::Line line;
        // line_no runs on through all plants, from 1 to 10000, so it is unique within the claim.
        line.line_no = ++line_no, line.sizetype = "C", line.pkg = core::worksheet::pkgOf("C");
        // Quantities lie between 10 and 102: p = 90 with l = 0 gives 10 + 0 + 0, and p = 89 with l
        // = 3 gives 10 + 89 + 3.
        line.position = positions[l], line.size = sizes[l], line.qty = 10 + p % 90 + l;
        // The four sizes cost 12.50, 13.50, 14.50 and 15.50, each 0.50 below its price_cap.
        line.price = tables::Decimal::fromParts(1250 + 100 * l, 2), line.price_cap = tables::Decimal::fromParts(1300 + 100 * l, 2);
        line.mos_recovr = "  6.00", line.mos_market = 3, line.pct_value = 60, line.pct_damage = 40;
        // Uses the price set above, so it must come after it. The factor 0.6 matches pct_value =
        // 60: 12.50 becomes 7.50.
        line.price_a = (line.price * tables::Decimal::fromParts(6, 1)).round(2);
        // One line in four, the third of each plant, is marked uninsured, with an amount of 1.25.
        line.uninsured = l == 2, line.amt_unins = l == 2 ? tables::Decimal::fromParts(125, 2) : tables::Decimal();
        line.field_id = "A" + std::to_string(1 + l);
        w.addLine(id, line);
      }
    }
    // Client and list are both 1, as in the WorkingTables above, so header and lines belong to the
    // same claim.
    header.client_id = 1, header.list_no = 1, header.clientname = "GREEN ACRES NURSERY", header.policy = "FL100";
    header.claim_no = 12, header.date_loss = {2008, 4, 15}, header.cause = "Freeze", header.zone = "09B";
    header.loc_state = "FL", header.loc_county = "Dade", header.cropyear = "2008";
  }
};

// Built on the first call, which main makes before the benchmarks, so that the filling is not
// timed.
Data &data() {
  static Data d;
  return d;
}

void BM_ContainerWorksheetToPdf(benchmark::State &state) {
  SilentUi ui;
  const QString path = QDir(data().dir.path()).filePath(QStringLiteral("worksheet.pdf"));
  // Only two of the six crop codes used in the data have a text here.
  const std::map<std::string, std::string> cropTypes = {{"BS", "Broadleaf Evergreen Shrubs"}, {"DT", "Deciduous Trees"}};
  int pages = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    // ap_rep1 passes the finished report to this function, so everything that reads it is done
    // inside. pages and lines are captured by reference to carry the results out to the counters.
    core::reports::ap_rep1(data().w, ui, [&](const core::reports::WorksheetReport &report) {
      // The names are composed before the layout, which takes them as input. The widths come from
      // neutral printer widths, not from those of a particular printer.
      const auto names = core::reports::printedNames(report.rows, *data().botnical,
                                                     ui::reports::nameWidths(core::catalog::PrinterWidths::neutral(), ui), 9);
      const auto doc = ui::reports::worksheetDocument(report, data().header, names, cropTypes, QStringLiteral("Printed 12/22/2026 08:00"));
      // The device is made from doc, so doc is declared first and outlives it.
      ui::reports::QtReportDevice device(nullptr, ui, doc, {});
      pages = device.countPages();
      device.writePdf(path);
      // Counts the rows the report really holds, so the counter shows whether the selection took
      // all 10,000 lines.
      lines = report.rows.size();
    }, 1, "C");
  }
  state.counters["pages"] = pages;
  state.counters["lines"] = double(lines);
}
// The count is fixed at three, which stops the library from choosing its own number of repeats for
// so long a job.
BENCHMARK(BM_ContainerWorksheetToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  // Has to come before QApplication is constructed, which is when Qt picks its platform; offscreen
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  data();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
