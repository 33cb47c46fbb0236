#!/usr/bin/env bash
# The speed benchmarks with their peers and limits in the same run, for one build or two (a build of
# an earlier version beside this one): the full scan against a raw read of the same file, the
# transfer read from the file against Python's csv module over the same file (and each one's peak
# memory), the worksheet open and save, the import and the pack at 2,000, 20,000 and 200,000 lines
# with each write's floor (the same bytes written once and made durable, the same files copied with
# an fsync each) measured beside it. Rounds are interleaved, so a busy machine skews both builds alike.
#   AFTER    Release build folder (default build-rel); BEFORE  another one to compare (optional)
#   CATALOG  a generated catalog folder (default: one made with generate_catalog in OUT/catalog)
#   OUT      folder for the JSON output (default AFTER/speed); ROUNDS (default 3); CPUS (taskset list)
#   SIZES    claim sizes in lines (default "2000 20000 200000")
set -euo pipefail
cd "$(dirname "$0")/.."
after=${AFTER:-build-rel}
before=${BEFORE:-}
out=${OUT:-$after/speed}
rounds=${ROUNDS:-3}
sizes=${SIZES:-2000 20000 200000}
catalog=${CATALOG:-$out/catalog}
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
mkdir -p "$out/data"
[ -f "$catalog/rsozone.dbf" ] ||
  "$after/tools/generate_catalog" "$catalog" --plants 200000 --names 500000 --offices 10 --rsozone 1000000 >/dev/null
[ -f "$out/data/names_1m.dbf" ] || "$after/bench/engine_bench" make-data "$out/data" >/dev/null
claim="$out/data/claim100k.xc4"
[ -f "$claim" ] || "$after/bench/transfer_bench" write-file "$claim" 100000
export IMPORT_BENCH_CATALOG=${IMPORT_BENCH_CATALOG:-$PWD/$after/catalog/}

builds=("after:$after")
[ -n "$before" ] && builds=("before:$before" "${builds[@]}")
run() { # label build name benchmark-args...
  local label=$1 build=$2 name=$3
  shift 3
  [ -x "$build/bench/$name" ] || { echo "  $build has no $name: left out"; return 0; }
  "${pin[@]}" "$build/bench/$name" "$@" --benchmark_out="$out/$label/$name$tag.json" --benchmark_out_format=json >/dev/null
}
for round in $(seq "$rounds"); do
  for b in "${builds[@]}"; do
    label=${b%%:*} build=${b#*:}
    mkdir -p "$out/$label"
    echo "round $round: $label ($build)"
    tag=_$round run "$label" "$build" engine_bench --data="$out/data" \
      --benchmark_filter='ReadFileBytes|ScanDecodeEveryField/|ScanOpenTable' --benchmark_min_time=1
    tag=_$round run "$label" "$build" transfer_bench
    tag=_$round run "$label" "$build" import_bench
    tag=_$round run "$label" "$build" pack_bench
    tag=_$round run "$label" "$build" export_bench
    tag=_$round run "$label" "$build" worksheet_report_bench --benchmark_filter=BM_ContainerWorksheetToPdf
    tag=_$round run "$label" "$build" report_bench --benchmark_filter=BM_ClientReportToPdf
    for n in $sizes; do
      tag=_${n}_$round run "$label" "$build" worksheet_bench --catalog="$catalog" --lines="$n" \
        --benchmark_filter='BM_Open$|SaveEveryLine'
    done
    # Peak memory and time of the whole read of the 100,000-line file, as the import reads it.
    /usr/bin/time -f '%e %M' -o "$out/$label/transfer_check_$round.txt" "${pin[@]}" "$build/tools/transfer_check" "$claim" >/dev/null
  done
  /usr/bin/time -f '%e %M' -o "$out/python_csv_$round.txt" "${pin[@]}" /usr/bin/python3 bench/csv_peer.py "$claim" \
    >"$out/python_csv_time_$round.txt"
done
/usr/bin/python3 bench/speed_report.py "$out" "$claim"
