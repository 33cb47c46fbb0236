#!/usr/bin/env bash
# Generates the large catalog (once), runs the region benchmarks with sqlite3 doing the same join,
# selection and ordering over the same data in the same run, and prints the figures and the ratio.
#   BUILD_DIR   build folder (default build-bench, configured as a Release build when it is new)
#   BENCH_DATA  folder for the generated catalog (default BUILD_DIR/bench-data)
#   REPETITIONS runs of each benchmark; their minimum and median are reported (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
data=${BENCH_DATA:-$build/bench-data}
catalog=$data/catalog20
python=/usr/bin/python3

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPPRAISAL_BUILD_UI=OFF -DAPPRAISAL_BUILD_TESTS=OFF \
    -DAPPRAISAL_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target region_bench generate_catalog
if [ ! -f "$catalog/rsozone.dbf" ]; then
  mkdir -p "$data"
  "$build/tools/generate_catalog" "$catalog" --plants 200000 --names 500000 --offices 10 --rsozone 1000000
fi

echo "Load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/region_bench" --catalog="$catalog" --benchmark_repetitions="${REPETITIONS:-5}" \
  --benchmark_out="$data/region.json" --benchmark_out_format=json
echo "Load average after the run:  $(cut -d' ' -f1-3 /proc/loadavg)"

"$python" - "$data/region.json" <<'PY'
import json, statistics, sys
units = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}
runs = {}
for b in json.load(open(sys.argv[1]))['benchmarks']:
    if b.get('run_type') == 'iteration' and not b.get('error_occurred'):
        runs.setdefault(b['run_name'].split('/')[0], []).append(b['real_time'] * units[b['time_unit']])

def figures(name):
    t = runs[name]
    return min(t), statistics.median(t)

change = figures('BM_RsoScopeChangeOfOffice')
first = figures('BM_RsoScopeFirstBuild')
opening = figures('BM_OpenCatalog')
print()
print('rso_scope, change of office:       min %7.1f ms, median %7.1f ms (under 150 ms: %s)'
      % (change + ('meets the target' if change[1] < 150 else 'MISSES the target',)))
print('rso_scope, first build:            min %7.1f ms, median %7.1f ms' % first)
print('  opening the catalog before it:   min %7.1f ms, median %7.1f ms' % opening)
if 'BM_SqliteJoinIntoTables' in runs:
    join = figures('BM_SqliteJoinIntoTables')
    full = figures('BM_SqliteJoinWithOrdersAndKeywords')
    print('sqlite3, join into both tables:    min %7.1f ms, median %7.1f ms' % join)
    print('  with their orders and keywords:  min %7.1f ms, median %7.1f ms' % full)
    print('Ratio, sqlite3 / rso_scope (medians): %.1f for the join alone, %.1f with orders and keywords'
          % (join[1] / change[1], full[1] / change[1]))
PY
