// Benchmarks of the table engine on catalog-like name tables.
//
//   engine_bench make-data FOLDER           writes names_1m.dbf (1,000,000 records) and names_200k.dbf
//   engine_bench --data=FOLDER [benchmark options]
//
// A record is like a catalog name table's: N(8) serial, C(1) type, C(60) name, three C(30) parts and
// two logical flags. bench/run_engine_bench.sh builds the data, runs these and the dbfread peer, and
// prints the ratios.

#include "tables/table.h"
#include "tables/table_check.h"
#include "tables/text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tables;

namespace {

std::string g_data = ".";

std::string table1m() { return g_data + "/names_1m.dbf"; }
std::string table200k() { return g_data + "/names_200k.dbf"; }

const char *const kGenera[] = {"Acer", "Ilex", "Quercus", "Juniperus", "Rhododendron", "Buxus", "Hydrangea",
                               "Magnolia", "Picea", "Taxus", "Viburnum", "Thuja", "Spiraea", "Rosa", "Cornus"};
const char *const kSpecies[] = {"rubrum", "opaca", "alba", "virginiana", "catawbiense", "sempervirens",
                                "macrophylla", "grandiflora", "pungens", "baccata", "dentatum", "occidentalis"};
const char *const kCultivars[] = {"", "'October Glory'", "'Nellie Stevens'", "'Blue Point'", "'Roseum Elegans'",
                                  "'Green Velvet'", "'Endless Summer'", "'Little Gem'", "'Hoopsii'", "'Densiformis'"};

void makeTable(const std::string &path, std::uint32_t records) {
  auto t = Table::create(path, {{"serial", 'N', 8}, {"type", 'C', 1}, {"name", 'C', 60}, {"genus", 'C', 30},
                                {"species", 'C', 30}, {"cultivar", 'C', 30}, {"insure", 'L'}, {"crbrid", 'L'}},
                         OpenMode::Exclusive);
  std::mt19937 rng(12345);
  for (std::uint32_t i = 1; i <= records; ++i) {
    const char *g = kGenera[rng() % std::size(kGenera)], *s = kSpecies[rng() % std::size(kSpecies)],
               *c = kCultivars[rng() % std::size(kCultivars)];
    Record r = t->blank();
    r.setNum(0, Decimal(std::int64_t(rng() % 99999999 + 1)));
    r.set(1, std::string(1, "BCDEGHPSTV"[rng() % 10]));
    std::string name = g;
    name.append(" ").append(s).append(*c ? " " : "").append(c).append(" #").append(std::to_string(i));
    r.set(2, name);
    r.set(3, g);
    r.set(4, s);
    r.set(5, c);
    r.setLogical(6, rng() % 4 != 0);
    r.setLogical(7, rng() % 7 == 0);
    t->append(r);
  }
}

// Every field of every visible record, decoded.
void decodeAll(const Table &t) {
  std::int64_t sum = 0;
  std::size_t chars = 0, flags = 0;
  t.scan([&](const RecordView &v) {
    sum += v.integer(0);
    chars += v.trimmed(1).size() + v.trimmed(2).size() + v.trimmed(3).size() + v.trimmed(4).size() +
             v.trimmed(5).size();
    flags += v.logical(6) + v.logical(7);
    return true;
  });
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(chars);
  benchmark::DoNotOptimize(flags);
}

// Full scan from the file: open (which reads the whole file into memory) and decode every field.
void BM_ScanDecodeEveryField(benchmark::State &state) {
  std::size_t records = 0;
  for (auto _ : state) {
    auto t = Table::open(table1m(), OpenMode::ReadOnly);
    decodeAll(*t);
    records = t->count();
  }
  state.counters["records"] = double(records);
  state.SetItemsProcessed(std::int64_t(state.iterations() * records));
}

// One pass straight from the file in blocks, as the tools and exports read a table once.
void BM_ScanFileDecodeEveryField(benchmark::State &state) {
  std::size_t records = 0;
  for (auto _ : state) {
    std::int64_t sum = 0;
    std::size_t chars = 0, flags = 0;
    records = 0;
    Table::scanFileWith(table1m(), [&](const RecordView &v) {
      sum += v.integer(0);
      chars += v.trimmed(1).size() + v.trimmed(2).size() + v.trimmed(3).size() + v.trimmed(4).size() +
               v.trimmed(5).size();
      flags += v.logical(6) + v.logical(7);
      ++records;
      return true;
    });
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(flags);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * records));
}

// The same scan over a table already open, which is how the program scans its catalog.
void BM_ScanOpenTable(benchmark::State &state) {
  auto t = Table::open(table1m(), OpenMode::ReadOnly);
  for (auto _ : state) decodeAll(*t);
  state.SetItemsProcessed(std::int64_t(state.iterations() * t->count()));
}

// The floor: the same file's bytes read from the page cache in 1 MB blocks.
void BM_ReadFileBytes(benchmark::State &state) {
  std::vector<char> buf(1 << 20);
  std::size_t total = 0;
  for (auto _ : state) {
    int fd = ::open(table1m().c_str(), O_RDONLY);
    if (fd < 0) {
      state.SkipWithError("no data; run make-data first");
      return;
    }
    total = 0;
    ssize_t n;
    while ((n = ::read(fd, buf.data(), buf.size())) > 0) {
      benchmark::DoNotOptimize(buf.data());
      total += std::size_t(n);
    }
    ::close(fd);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * total));
}

// A seek in a tag of 1,000,000 keys (upper-cased name), to keys that exist, in random order.
void BM_SeekInTag(benchmark::State &state) {
  static std::unique_ptr<Table> t;
  static std::vector<std::string> keys;
  if (!t) {
    t = Table::open(table1m(), OpenMode::ReadOnly);
    t->addTag({"byname", {KeyPart::upper("name")}});
    std::mt19937 rng(7);
    for (int i = 0; i < 4096; ++i) keys.push_back(t->keyOf("byname", t->view(rng() % t->physicalCount() + 1)));
  }
  Cursor c(*t, "byname");
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    found += c.seek(keys[i++ & 4095]);
    benchmark::DoNotOptimize(c.recno());
  }
  if (found != std::size_t(state.iterations())) state.SkipWithError("a seek missed a key that exists");
  state.counters["keys"] = double(t->count());
}

// Opening a 200,000-record table and building two tags on it.
void BM_OpenAndBuildTwoTags(benchmark::State &state) {
  for (auto _ : state) {
    auto t = Table::open(table200k(), OpenMode::ReadOnly);
    t->addTag({"byname", {KeyPart::upper("name"), KeyPart::number("serial", 8)}});
    t->addTag({"bykind", {KeyPart::text("type"), KeyPart::upper("genus"), KeyPart::upper("species")}});
    benchmark::DoNotOptimize(t.get());
  }
}

// The damage check start-up runs over every catalog table, here over 200,000 records.
void BM_CheckTable(benchmark::State &state) {
  for (auto _ : state) {
    CheckReport r = checkTable(table200k());
    if (!r.ok()) state.SkipWithError("the check found damage in a sound table");
    benchmark::DoNotOptimize(r.records);
  }
}

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanDecodeEveryField)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanFileDecodeEveryField)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanOpenTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SeekInTag)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenAndBuildTwoTags)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CheckTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "make-data") == 0) {
    g_data = argv[2];
    makeTable(table1m(), 1000000);
    makeTable(table200k(), 200000);
    std::printf("wrote %s and %s\n", table1m().c_str(), table200k().c_str());
    return 0;
  }
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--data=", 7) == 0) g_data = argv[i] + 7;
    else args.push_back(argv[i]);
  }
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
