#!/usr/bin/env bash
# Start-up of the installed program to its first answering window (the catalog notice), from exec
# to the window mapped, for one or more installs, interleaved. Run it under
# scripts/with-window-manager.sh:
#   bench/startup_window_bench.sh ROUNDS CPUS INSTALL...
# Each start gets a fresh home folder; the program is stopped once the window is up.
set -euo pipefail
rounds=$1 cpus=$2
shift 2
for round in $(seq "$rounds"); do
  for install in "$@"; do
    home=$(mktemp -d)
    start=$(date +%s%N)
    HOME=$home XDG_DATA_HOME=$home/.local/share taskset -c "$cpus" "$install/bin/appraisal" >/dev/null 2>&1 &
    pid=$!
    # The catalog notice's title is a single blank. Polled every few ms (search --sync waits half a
    # second between looks).
    until xdotool search --onlyvisible --name '^ $' >/dev/null 2>&1; do sleep 0.005; done
    end=$(date +%s%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    echo "$install round $round: $(((end - start) / 1000000)) ms"
  done
done
