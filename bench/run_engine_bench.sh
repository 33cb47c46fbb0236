#!/usr/bin/env bash
# Builds the benchmark tables (once), runs the engine's benchmarks and the python3-dbfread peer over
# the same 1,000,000-record file in the same run, and prints the figures with their ratios.
#   BUILD_DIR  build folder (default build-bench, configured as a Release build when it is new)
#   BENCH_DATA folder for the generated tables (default BUILD_DIR/bench-data)
#   REPETITIONS runs of each benchmark; the medians are reported (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
data=${BENCH_DATA:-$build/bench-data}
python=/usr/bin/python3

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPPRAISAL_BUILD_UI=OFF -DAPPRAISAL_BUILD_TESTS=OFF \
    -DAPPRAISAL_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target engine_bench
if [ ! -f "$data/names_1m.dbf" ] || [ ! -f "$data/names_200k.dbf" ]; then
  mkdir -p "$data"
  "$build/bench/engine_bench" make-data "$data"
fi

# Medians of a few repetitions, so that a busy machine skews the figures less.
"$build/bench/engine_bench" --data="$data" --benchmark_repetitions="${REPETITIONS:-3}" \
  --benchmark_report_aggregates_only=true --benchmark_out="$data/engine.json" --benchmark_out_format=json
echo "python3-dbfread over the same table..."
peer=$("$python" bench/dbfread_scan.py "$data/names_1m.dbf" 1)

"$python" - "$data/engine.json" "$peer" <<'PY'
import json, sys
units = {'ns': 1e-9, 'us': 1e-6, 'ms': 1e-3, 's': 1.0}
seconds = {}
for b in json.load(open(sys.argv[1]))['benchmarks']:
    if b.get('run_type') == 'aggregate' and b.get('aggregate_name') == 'median':
        seconds[b['run_name'].split('/')[0]] = b['real_time'] * units[b['time_unit']]
peer_s, peer_n = sys.argv[2].split()
peer_s = float(peer_s)
read, scan, scanOpen = seconds['BM_ReadFileBytes'], seconds['BM_ScanDecodeEveryField'], seconds['BM_ScanOpenTable']
seek, tags = seconds['BM_SeekInTag'], seconds['BM_OpenAndBuildTwoTags']

def verdict(ok):
    return 'meets the target' if ok else 'MISSES the target'

print()
print('Full scan of 1,000,000 records, every field decoded: %8.1f ms' % (scan * 1e3))
print('  reading the same file from the page cache:        %8.1f ms' % (read * 1e3))
print('  python3-dbfread over the same file (%s records): %8.1f ms' % (peer_n, peer_s * 1e3))
print('  speed against reading the bytes: %.2f (at least 0.33: %s)' % (read / scan, verdict(read / scan >= 1 / 3)))
print('  the same over a table already open: %.1f ms, %.2f of the reading speed' % (scanOpen * 1e3, read / scanOpen))
print('  times faster than dbfread:       %.1f (at least 20: %s)' % (peer_s / scan, verdict(peer_s / scan >= 20)))
print('Keyed seek in a tag of 1,000,000 keys:   %6.2f us (under 5 us: %s)' % (seek * 1e6, verdict(seek < 5e-6)))
print('Open 200,000 records and build two tags: %6.1f ms (under 200 ms: %s)' % (tags * 1e3, verdict(tags < 0.2)))
if 'BM_CheckTable' in seconds:
    print('Check of 200,000 records (start-up runs it over the catalog): %6.1f ms' % (seconds['BM_CheckTable'] * 1e3))
PY
