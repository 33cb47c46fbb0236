// A backup of a client data folder of 5,000 claims and 100,000 line items, against its floor in the
// same run: the same files copied and made durable with fsync.
#include "client_data_set.h"
#include "core/maintenance/backup.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

ClientDataSet &dataSet() {
  static ClientDataSet set("backup_bench");
  return set;
}

void BackupClientData(benchmark::State &state) {
  ClientDataSet &set = dataSet();
  const std::string backups = set.root + "backups/";
  std::uint64_t bytes = 0;
  for (const std::string &f : core::maintenance::clientDataFiles(set.master)) bytes += fs::file_size(f);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(backups);
    state.ResumeTiming();
    core::maintenance::takeBackup(set.master, backups, 10);
  }
  state.SetBytesProcessed(std::int64_t(bytes * state.iterations()));
}
BENCHMARK(BackupClientData)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with a window told each step, as the automatic backup does (the steps only counted), of
// the usual folder and of one whose line items fill a file of several hundred MB.
void BackupWithSteps(benchmark::State &state) {
  static ClientDataSet large("backup_bench_steps", 1000000);
  ClientDataSet &set = state.range(0) == 0 ? dataSet() : large;
  const std::string backups = set.root + "backups/";
  std::uint64_t bytes = 0;
  for (const std::string &f : core::maintenance::clientDataFiles(set.master)) bytes += fs::file_size(f);
  std::int64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(backups);
    state.ResumeTiming();
    core::maintenance::takeBackup(set.master, backups, 10, {}, [&](const std::string &step) { steps += !step.empty(); });
  }
  state.SetBytesProcessed(std::int64_t(bytes * state.iterations()));
  state.counters["steps"] = double(steps) / double(state.iterations());
  state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BackupWithSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: each file copied by the file system's own copy, then made durable, and the folder too.
void CopyFilesWithFsync(benchmark::State &state) {
  ClientDataSet &set = dataSet();
  const std::string to = set.root + "copy/";
  const std::vector<std::string> files = core::maintenance::clientDataFiles(set.master);
  std::uint64_t bytes = 0;
  for (const std::string &f : files) bytes += fs::file_size(f);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(to);
    state.ResumeTiming();
    fs::create_directories(to);
    for (const std::string &f : files) {
      const std::string out = to + fs::path(f).filename().string();
      fs::copy_file(f, out);
      int fd = ::open(out.c_str(), O_RDONLY);
      ::fsync(fd);
      ::close(fd);
    }
    int dir = ::open(to.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
  }
  state.SetBytesProcessed(std::int64_t(bytes * state.iterations()));
}
BENCHMARK(CopyFilesWithFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
