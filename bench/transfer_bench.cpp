// Reading and verifying a large claim transfer file, and writing one.
#include "core/transfer/transfer_file.h"
#include "tables/text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <benchmark/benchmark.h>

using namespace core::transfer;

namespace {

// Times the reading and writing of claim transfer text that is made here rather than taken from a
// sample file. Each line starts as a lineItem record, which writeLine turns into text. claimFile
// joins those lines for the two read benchmarks, one reading from memory and one from a temporary
// file, while the write benchmark times writeLine itself. main can instead save the same text to a
// given path and leave without running a benchmark.
Record lineItem(int n) {
  Record r(claimLayout());
  r.setNumber("client_id", 1234);
  r.setText("policy", "NP-2026-0001");
  r.setText("c_name", "Willow \"Creek\" Nurseries");
  r.setText("address1", "1200 Orchard Road");
  r.setText("city", "Salem");
  r.setText("state", "OR");
  r.setText("zip", "97301");
  r.setNumber("list_no", 1);
  r.setNumber("line_no", n);
  r.setText("zone", "08A");
  r.setText("descript", "Hail damage to container yard");
  r.setText("loc_state", "OR");
  r.setText("loc_county", "Marion");
  r.setNumber("fginstype", 3);
  r.setNumber("coninstype", 3);
  r.setText("date_loss", "20260415");
  r.setText("date_work", "20260420");
  r.setText("cropyear", "2026");
  r.setNumber("claim_no", 17);
  r.setNumber("serial", 10000 + n % 5000);
  r.setText("ccode", "BE");
  r.setText("name", "Acer palmatum var. dissectum 'Crimson Queen'");
  r.setText("cust_name", "N");
  r.setText("common", "Japanese maple");
  r.setText("store_code", "01");
  r.setText("cont_req", "05A-09B");
  r.setText("grnd_req", "05A");
  r.setText("position", "5A10");
  r.setText("size", "#5");
  r.setText("pkg", "Container");
  r.setText("w_a", "N");
  r.setText("mos_recovr", "  3.00");
  r.setNumber("pct_damage", 25);
  r.setNumber("pct_value", 75);
  r.setNumber("mos_market", *Decimal::parse("12"));
  r.setText("sizetype", "C");
  r.setNumber("price", *Decimal::parse("39.33"));
  r.setNumber("price_a", *Decimal::parse("29.50"));
  r.setNumber("price_cap", *Decimal::parse("39.33"));
  // The amounts agree with one another, so change them together: 75 percent of 39.33 is 29.4975,
  // rounded to 29.50, and a qty of 100 makes 3933 and 2950.
  r.setNumber("subtotal", 3933);
  r.setNumber("subtotal_a", 2950);
  r.setText("field_id", "A1");
  r.setNumber("qty", 100);
  r.setText("version", "xc4");
  return r;
}

std::string claimFile(int lines) {
  std::string bytes;
  for (int n = 1; n <= lines; ++n) bytes += writeLine(lineItem(n));
  return bytes;
}

void ReadAndVerifyClaimFile(benchmark::State &state) {
  // Built before the loop, so composing the text is not part of the measured time.
  const std::string bytes = claimFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ReadResult r = readTransferText(bytes, Kind::xc4);
    if (!r.accepted) state.SkipWithError(r.message.c_str());
    benchmark::DoNotOptimize(r.records.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(ReadAndVerifyClaimFile)->Arg(100000)->Unit(benchmark::kMillisecond);

// The process id keeps two runs at the same time from writing over each other's file.
std::string tempPath(const char *name) {
  return (std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()) + ".XC4")).string();
}

// The import's read: from the file, as the import reads it (the file in the page cache).
void ReadAndVerifyClaimFileFromDisk(benchmark::State &state) {
  const std::string path = tempPath("read_bench_");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the first read.
  std::ofstream(path, std::ios::binary) << claimFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ReadResult r = readTransferFile(path, Kind::xc4);
    if (!r.accepted) state.SkipWithError(r.message.c_str());
    benchmark::DoNotOptimize(r.records.size());
  }
  // The size is asked of the file itself, so this has to come before the remove below.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}
BENCHMARK(ReadAndVerifyClaimFileFromDisk)->Arg(2000)->Arg(20000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void WriteClaimLines(benchmark::State &state) {
  std::vector<Record> records;
  for (int n = 1; n <= state.range(0); ++n) records.push_back(lineItem(n));
  for (auto _ : state) {
    // Starts empty in each iteration, so the time includes the string's growth as well as
    // writeLine.
    std::string bytes;
    for (const Record &r : records) bytes += writeLine(r);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(WriteClaimLines)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

// `transfer_bench write-file PATH LINES` writes the benchmark's claim file, for a peer to read.
int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "write-file") {
    std::ofstream(argv[2], std::ios::binary) << claimFile(std::atoi(argv[3]));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
