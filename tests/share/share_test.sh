#!/usr/bin/env bash
# Two desktops on one client data folder on a file server: a GlusterFS volume mounted twice inside a
# network namespace. On the safe volume the race through the program's write paths loses and
# duplicates nothing and leaves every table sound, the administrator's check names it safe, and the
# crash trial's short run passes there. On the stock volume the program either does the same or
# refuses to write, saying why; it never loses anything silently, and the check names it unsafe.
#   share_test.sh BUILD_DIR WORK_DIR
# Exit 77 (skipped) only when the machine forbids FUSE mounts or network namespaces.
set -u
build=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
rig=$here/gluster_rig.sh
why=$("$rig" can)
case $? in
  0) ;;
  77) echo "SKIPPED: $why"; exit 77 ;;
  *) echo "FAILED: $why"; exit 1 ;;
esac
mkdir -p "$work"
work=$(cd "$work" && pwd)
trap '"$rig" down "$work/safe"; "$rig" down "$work/stock"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
started=$SECONDS
phase() { echo "=== [$((SECONDS - started)) s] $*"; }

# The administrator's check from both mounts at once; prints both outputs, returns B's and A's status.
check_twice() { # RIG_DIR
  "$build/tools/share_check" "$1/mntA/check" --seconds 3 --id A >"$work/checkA.txt" 2>&1 &
  local a=$!
  "$build/tools/share_check" "$1/mntB/check" --seconds 3 --id B >"$work/checkB.txt" 2>&1
  local sb=$?
  wait $a
  local sa=$?
  cat "$work/checkA.txt" "$work/checkB.txt"
  [ $sa -eq 0 ] && [ $sb -eq 0 ]
}

phase "the safe volume: write-behind and quick-read off, mounted with direct I/O"
if "$here/race.sh" "$build" "$work/safe" safe --keep-up --rounds 12 >"$work/safe-race.txt" 2>&1; then
  cat "$work/safe-race.txt"
else
  cat "$work/safe-race.txt"
  fail "the race on the safe volume lost, duplicated or damaged something"
fi
if [ -d "$work/safe/mntA/race" ]; then
  mkdir -p "$work/safe/mntA/check"
  phase "share_check from both mounts"
  check_twice "$work/safe" || fail "share_check names the safe volume unsafe"
  phase "the crash trial on the volume"
  "$build/tools/crash_trial/crash_trial" --kills 2 --jobs 1 --dir "$work/safe/mntA/trial" \
    --paths client_add,claim_add || fail "the crash trial fails on the safe volume"
fi
"$rig" down "$work/safe"

phase "the stock volume"
"$here/race.sh" "$build" "$work/stock" stock --keep-up --rounds 12 >"$work/stock-race.txt" 2>&1
status=$?
cat "$work/stock-race.txt"
[ $status -eq 0 ] || fail "the race on the stock volume lost, duplicated or damaged something"
grep -q "the program tells the adjuster: The client data folder is on a file server (GlusterFS" "$work/stock-race.txt" ||
  fail "the adjuster is not told what the stock volume needs"
if [ -d "$work/stock/mntA/race" ]; then
  mkdir -p "$work/stock/mntA/check"
  if check_twice "$work/stock"; then fail "share_check names the stock volume safe"; fi
fi
"$rig" down "$work/stock"
phase "done"
exit $failed
