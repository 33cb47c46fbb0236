#!/usr/bin/env bash
# The race of two desktops on a two-mount GlusterFS volume: seeds the client data through one
# mount, runs desktop A on mntA and desktop B on mntB at the same moment, then checks everything
# through both mounts.
#   race.sh BUILD_DIR RIG_DIR stock|safe [--keep-up] [PATH...]
# The rig is brought up in RIG_DIR and taken down again, even on failure; with --keep-up it stays up
# when the race ran (the caller takes it down).
set -u
build=$1 rig=$2 kind=$3
shift 3
keep=0
[ "${1:-}" = --keep-up ] && { keep=1; shift; }
here=$(cd "$(dirname "$0")" && pwd)
race=$build/tools/crash_trial/share_race
out=$(mktemp -d)
trap '[ $keep -eq 1 ] || "$here/gluster_rig.sh" down "$rig"; rm -rf "$out"' EXIT
"$here/gluster_rig.sh" down "$rig"
rm -rf "$rig"
"$here/gluster_rig.sh" up "$rig" "$kind" || { echo "the $kind volume did not come up"; keep=0; exit 1; }
# Seeded on the local disk and copied onto the share, as an office moves its folder to a server: a
# share the program refuses to write still gets its client data.
"$race" seed "$out/seed" >/dev/null || { echo "seeding failed"; exit 1; }
cp -a "$out/seed" "$rig/mntA/race" || { echo "copying the client data onto the share failed"; exit 1; }
"$race" run "$rig/mntA/race" A "$out/reports" "$@" &
a=$!
"$race" run "$rig/mntB/race" B "$out/reports" "$@" &
b=$!
wait $a $b
echo "[race ran in $SECONDS s since the script began]"
sleep 2 # what the stock volume still holds back reaches the server within a second or so
status=0
echo "== through mount A"
"$race" verify "$rig/mntA/race" "$out/reports" || status=1
echo "== through mount B"
"$race" verify "$rig/mntB/race" "$out/reports" >"$out/b.txt" || { status=1; cat "$out/b.txt"; }
[ $status -eq 0 ] && echo "mount B agrees"
exit $status
