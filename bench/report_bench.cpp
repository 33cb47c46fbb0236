// Benchmarks of the client information report over 2,000, 20,000 and 200,000 claims (four to a
// client): the whole report to a PDF file (selection, layout and counting pass: build_ms; writing:
// pdf_ms; the memory held at the height beyond the open tables: peak_mb, against the tables' size
// on disk: tables_mb), and the preview up to its first page.
//
//   report_bench [benchmark options]        (Release build; runs offscreen)

#include "core/store/client_tables.h"
#include "core/reports/client_report.h"
#include "ui/reports/client_report_layout.h"
#include "ui/reports/page_frame.h"
#include "ui/reports/preview_dialog.h"
#include "ui/reports/report_output.h"
#include "peak_memory.h"
#include "silent_ui.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

namespace {

constexpr int kClaimsPerClient = 4;

// Member order matters here: folder is initialised from dir, so dir has to stand before it, and
// members are destroyed in reverse, so the tables are closed before dir removes the folder with
// their files.
struct Data {
  QTemporaryDir dir;
  std::string folder = dir.path().toStdString() + "/";
  std::unique_ptr<tables::Table> client, ap_listc, causes;

  // Size of the client and ap_listc files only; the five-row causes table is left out.
  double tablesMb = 0;

  explicit Data(int claims) {
    // Integer division: 2,000 claims make 500 clients, and a remainder that doesn't fill a client
    // is dropped.
    const int kClients = claims / kClaimsPerClient;
    core::store::createClientTables(folder);
    client = core::store::openClientTable(folder, "client");
    ap_listc = core::store::openClientTable(folder, "ap_listc");
    causes = tables::Table::create(folder + "causes.dbf", {{"loss_code", 'C', 2, 0}, {"loss_cause", 'C', 30, 0}});
    const char *causeTexts[] = {"Freeze", "Hurricane", "Flood", "Fire", "Hail"};
    for (int i = 0; i < 5; ++i) {
      tables::Record r = causes->blank();
      r.set("loss_code", "0" + std::to_string(i + 1));
      r.set("loss_cause", causeTexts[i]);
      causes->append(r);
    }
    const char *counties[] = {"Dade", "Alachua", "Orange", "Polk", "Hillsborough"};
    // The policy number is 1000000 plus c * 7919 modulo 1000003. The modulus is prime, so numbers
    // don't repeat for fewer than 1000003 clients, and they wrap out of client order: client 126
    // gets FL1997794 and client 127 gets FL1005710.
    for (int c = 1; c <= kClients; ++c) {
      tables::Record r = client->blank();
      r.setNum("client_id", c);
      r.set("name", "GREEN ACRES NURSERY " + std::to_string(c));
      // Every client its own policy, in an order of their own.
      r.set("policy", "FL" + std::to_string(1000000 + std::int64_t(c) * 7919 % 1000003));
      r.set("address1", std::to_string(c) + " Orchard Road");
      r.set("city", "Homestead");
      r.set("state", "FL");
      r.set("zip", "33030");
      client->append(r);
      for (int k = 1; k <= kClaimsPerClient; ++k) {
        tables::Record h = ap_listc->blank();
        h.setNum("client_id", c);
        h.setNum("list_no", k);
        h.setNum("claim_no", k * 3);
        h.set("cropyear", "2008");
        // With k from 1 to 4 the dates stay valid: losses run from 2008-02-11 to 2008-05-14, and
        // work dates from 2008-03-02 to 2008-06-05.
        h.setDate("date_loss", {2008, 1 + k, 10 + k});
        h.setDate("date_work", {2008, 2 + k, 1 + k});
        // Code and county turn on the same remainder: client 1, claim 1 gives 2, so code 03 and
        // Orange. The four claims of a client therefore have four different codes and counties.
        h.set("loss_code", "0" + std::to_string(1 + (c + k) % 5));
        h.set("loc_state", "FL");
        h.set("loc_county", counties[(c + k) % 5]);
        h.set("zone", "10B");
        h.setNum("coninstype", 1 + k % 4);
        h.setNum("fginstype", 1 + (k + 1) % 4);
        h.set("adjuster", "J. Rivera");
        h.setMemo("descript", k == 1 ? "Freeze damage in the north block; liners lost under the shade house." : "");
        ap_listc->append(h);
      }
    }
    // The prefixes end in a dot, so companion files of the same base name count whatever their
    // extension. This runs after the appends, when the tables have their rows.
    for (const auto &e : std::filesystem::directory_iterator(folder))
      if (e.path().filename().string().rfind("client.", 0) == 0 || e.path().filename().string().rfind("ap_listc.", 0) == 0)
        tablesMb += double(e.file_size()) / (1 << 20);
  }
};

// Builds the tables for a size on first request and hands out the same ones afterwards, so
// repeated calls of a benchmark function share them. The map holds pointers, so a returned
// reference stays good when other sizes are added.
Data &data(int claims) {
  static std::map<int, std::unique_ptr<Data>> made;
  auto &d = made[claims];
  if (!d) d = std::make_unique<Data>(claims);
  return *d;
}

ui::reports::ReportDocument document(Data &data) {
  // The rows handed over, as the program's runner hands them.
  return ui::reports::ap_repc(*data.client, *data.ap_listc, core::reports::repc_select(*data.client, *data.ap_listc, {}),
                              core::reports::criteria({}), *data.causes,
                              QStringLiteral("Printed 12/22/2026 08:00"));
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ClientReportToPdf(benchmark::State &state) {
  SilentUi ui;
  // The qualifier is needed because the local variable already hides the function's name here.
  // Fetching the tables before the loop keeps their making out of the times and the memory
  // figures.
  Data &data = ::data(int(state.range(0)));
  const QString path = QDir(data.dir.path()).filePath(QStringLiteral("report.pdf"));
  int pages = 0;
  double build = 0, pdf = 0, peak = 0, buildPeak = 0;
  for (auto _ : state) {
    // A new meter each round restarts the peak, so one round's height doesn't carry into the next.
    const bench_memory::PeakMeter meter;
    {
      const auto t0 = std::chrono::steady_clock::now();
      const ui::reports::ReportDocument doc = document(data);
      ui::reports::QtReportDevice device(nullptr, ui, doc, {});
      pages = device.countPages();
      build += msSince(t0);
      // Read before writing starts, so this peak covers building and page counting alone.
      buildPeak = std::max(buildPeak, meter.aboveMb());
      const auto t1 = std::chrono::steady_clock::now();
      device.writePdf(path);
      pdf += msSince(t1);
    }
    // The document and device are gone by now, but the high-water mark still includes them.
    peak = std::max(peak, meter.aboveMb());
  }
  state.counters["pages"] = pages;
  state.counters["lines"] = double(state.range(0));
  // Times are means over the rounds, while both memory figures are the largest of any round.
  state.counters["build_ms"] = build / double(state.iterations());
  state.counters["pdf_ms"] = pdf / double(state.iterations());
  state.counters["peak_mb"] = peak;
  state.counters["build_peak_mb"] = buildPeak;
  state.counters["tables_mb"] = data.tablesMb;
}
BENCHMARK(BM_ClientReportToPdf)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ClientReportToPdf)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PreviewFirstPage(benchmark::State &state) {
  for (auto _ : state) {
    // The document is made anew each round, so selection and layout are part of the time measured.
    const ui::reports::ReportDocument doc = document(data(20000));
    ui::reports::PageFrame frame(doc);
    ui::reports::PreviewDialog dialog(frame, doc.title);
    dialog.show();
    // Showing the dialog only queues its painting; without a running event loop, this call is what
    // gets the page drawn.
    QApplication::processEvents();
    dialog.hide();
  }
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  // Has to precede the QApplication, whose constructor picks the platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
