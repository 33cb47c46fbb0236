#!/usr/bin/env bash
# Builds the table engine's fuzz target with clang and runs it: JOBS processes for FUZZ_SECONDS each,
# seeded from fuzz/corpus, with new corpus entries and findings kept under WORK (outside the
# repository). Prints the executions that ran clean; exits non-zero when anything was found.
#   BUILD_DIR (default build-fuzz)  WORK (default BUILD_DIR/fuzz-work)  JOBS (2)  FUZZ_SECONDS (600)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-fuzz}
work=${WORK:-$build/fuzz-work}
jobs=${JOBS:-2}
seconds=${FUZZ_SECONDS:-600}
# A small quarantine and short allocation stacks: the same findings, at a quarter more executions.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=5}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DAPPRAISAL_FUZZ=ON -DAPPRAISAL_BUILD_UI=OFF \
    -DAPPRAISAL_BUILD_TESTS=OFF -DAPPRAISAL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target table_fuzz
mkdir -p "$work/corpus" "$work/findings"

pids=()
for j in $(seq 1 "$jobs"); do
  "$build/fuzz/table_fuzz" -max_len=4096 -timeout=10 -max_total_time="$seconds" -print_final_stats=1 -reload=1 \
    -artifact_prefix="$work/findings/" "$work/corpus" fuzz/corpus >"$work/job$j.log" 2>&1 &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done

total=0
for j in $(seq 1 "$jobs"); do
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/job$j.log" | tail -1)
  echo "job $j: ${n:-?} executions"
  total=$((total + ${n:-0}))
done
found=$(find "$work/findings" -type f | wc -l)
echo "total: $total executions, $found findings (in $work/findings)"
[ "$status" -eq 0 ] && [ "$found" -eq 0 ]
