// Benchmarks of the client information report over 10,000 claims of 2,500 clients: the whole report
// to a PDF file (selection, layout, counting pass, writing), and the preview up to its first page.
//
//   report_bench [benchmark options]        (Release build; runs offscreen)

#include "core/store/client_tables.h"
#include "core/reports/client_report.h"
#include "ui/reports/client_report_layout.h"
#include "ui/reports/page_frame.h"
#include "ui/reports/preview_dialog.h"
#include "ui/reports/report_output.h"
#include "silent_ui.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kClients = 2500, kClaimsPerClient = 4;

struct Data {
  QTemporaryDir dir;
  std::string folder = dir.path().toStdString() + "/";
  std::unique_ptr<tables::Table> client, ap_listc, causes;

  Data() {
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
    for (int c = 1; c <= kClients; ++c) {
      tables::Record r = client->blank();
      r.setNum("client_id", c);
      r.set("name", "GREEN ACRES NURSERY " + std::to_string(c));
      r.set("policy", "FL" + std::to_string(100000 + c * 7 % 9973));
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
        h.setDate("date_loss", {2008, 1 + k, 10 + k});
        h.setDate("date_work", {2008, 2 + k, 1 + k});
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
  }
};

Data &data() {
  static Data d;
  return d;
}

ui::reports::ReportDocument document() {
  const std::vector<core::reports::RepcRow> rows = core::reports::repc_rows(*data().client, *data().ap_listc, {});
  return ui::reports::ap_repc(rows, core::reports::criteria({}), *data().causes, QStringLiteral("Printed 12/22/2026 08:00"));
}

void BM_ClientReportToPdf(benchmark::State &state) {
  SilentUi ui;
  const QString path = QDir(data().dir.path()).filePath(QStringLiteral("report.pdf"));
  int pages = 0;
  for (auto _ : state) {
    const ui::reports::ReportDocument doc = document();
    ui::reports::QtReportDevice device(nullptr, ui, doc, {});
    pages = device.countPages();
    device.writePdf(path);
  }
  state.counters["pages"] = pages;
  state.counters["claims"] = kClients * kClaimsPerClient;
}
BENCHMARK(BM_ClientReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviewFirstPage(benchmark::State &state) {
  for (auto _ : state) {
    const ui::reports::ReportDocument doc = document();
    ui::reports::PageFrame frame(doc);
    ui::reports::PreviewDialog dialog(frame, doc.title);
    dialog.show();
    QApplication::processEvents();
    dialog.hide();
  }
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  data();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
