#!/usr/bin/env bash
# A GlusterFS volume served from a brick in DIR by a glusterd of its own inside a network namespace
# holding only loopback, FUSE-mounted twice (DIR/mntA, DIR/mntB): two mounts stand for two machines.
#
#   gluster_rig.sh up DIR [stock|safe]   start it (safe: write-behind and quick-read off, direct I/O)
#   gluster_rig.sh down DIR              unmount, stop and delete everything `up` made (idempotent)
#   gluster_rig.sh can                   exit 0 when this machine can run the rig; else print why, with
#                                        exit 77 where the machine forbids it (no root, FUSE or network
#                                        namespaces) and 1 where something is missing that can be installed
#
# Needs root, /dev/fuse, iproute2 and Debian's glusterfs-server and glusterfs-client.
set -u

here_host() { hostname; }

can() {
  [ "$(id -u)" -eq 0 ] || { echo "needs root (FUSE mounts and network namespaces)"; return 77; }
  [ -c /dev/fuse ] || { echo "this machine has no /dev/fuse"; return 77; }
  command -v glusterd >/dev/null && command -v glusterfs >/dev/null && command -v gluster >/dev/null ||
    { echo "glusterfs-server and glusterfs-client are not installed (scripts/install-deps.sh installs them)"; return 1; }
  command -v ip >/dev/null && command -v nsenter >/dev/null || { echo "iproute2 or nsenter is missing"; return 1; }
  local probe="share-probe-$$"
  ip netns add "$probe" 2>/dev/null || { echo "this machine forbids network namespaces"; return 77; }
  ip -n "$probe" link set lo up 2>/dev/null || { ip netns delete "$probe"; echo "this machine forbids network namespaces"; return 77; }
  ip netns delete "$probe"
  getent hosts "$(here_host)" | grep -qE '^(127\.|::1)' ||
    { echo "the host name $(here_host) does not resolve to a loopback address"; return 1; }
  return 0
}

ns_of() { echo "share-$(basename "$1")-$(echo "$1" | cksum | cut -d' ' -f1)"; }

in_ns() { nsenter --net="/run/netns/$NS" "$@"; }

up() {
  local dir=$1 kind=${2:-stock}
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  NS=$(ns_of "$dir")
  local vol=share
  mkdir -p "$dir/gd" "$dir/brick" "$dir/mntA" "$dir/mntB" "$dir/log" "$dir/run"
  ip netns add "$NS" || return 1
  ip -n "$NS" link set lo up
  # Its own working and run folders and socket, so that it meets no glusterd of the machine.
  sed -e "s#/var/lib/glusterd#$dir/gd#" \
    -e "s#^end-volume#    option run-directory $dir/run\n    option glusterd-sockfile $dir/run/glusterd.socket\nend-volume#" \
    /etc/glusterfs/glusterd.vol >"$dir/glusterd.vol"
  in_ns glusterd -f "$dir/glusterd.vol" -p "$dir/glusterd.pid" -l "$dir/log/glusterd.log" \
    --log-level=WARNING || return 1
  local host; host=$(here_host)
  local i
  for i in $(seq 1 100); do
    in_ns gluster --mode=script --glusterd-sock="$dir/run/glusterd.socket" peer status >/dev/null 2>&1 && break
    sleep 0.1
  done
  g() { in_ns gluster --mode=script --glusterd-sock="$dir/run/glusterd.socket" "$@"; }
  g volume create $vol "$host:$dir/brick" force >/dev/null || return 1
  if [ "$kind" = safe ]; then
    g volume set $vol performance.write-behind off >/dev/null || return 1
    g volume set $vol performance.quick-read off >/dev/null || return 1
  fi
  g volume start $vol >/dev/null || return 1
  local opt=()
  [ "$kind" = safe ] && opt=(--direct-io-mode=enable)
  local m
  for m in A B; do
    in_ns glusterfs --volfile-server="$host" --volfile-id=$vol "${opt[@]}" \
      --pid-file="$dir/run/mnt$m.pid" -l "$dir/log/mnt$m.log" --log-level=WARNING "$dir/mnt$m" || return 1
  done
  for m in A B; do
    for i in $(seq 1 100); do
      mountpoint -q "$dir/mnt$m" && [ -d "$dir/mnt$m/.meta" ] && break
      sleep 0.1
    done
    mountpoint -q "$dir/mnt$m" || { echo "mount $m did not come up" >&2; return 1; }
  done
  echo "$kind" >"$dir/kind"
}

wait_gone() { # pid file
  local pid i
  [ -f "$1" ] || return 0
  pid=$(cat "$1" 2>/dev/null) || return 0
  for i in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
}

down() {
  local dir=$1
  [ -d "$dir" ] || return 0
  dir=$(cd "$dir" && pwd)
  NS=$(ns_of "$dir")
  local m
  for m in A B; do
    if mountpoint -q "$dir/mnt$m"; then umount "$dir/mnt$m" 2>/dev/null || umount -l "$dir/mnt$m"; fi
    wait_gone "$dir/run/mnt$m.pid"
  done
  if [ -f "$dir/glusterd.pid" ] && kill -0 "$(cat "$dir/glusterd.pid")" 2>/dev/null; then
    local g=(nsenter --net="/run/netns/$NS" gluster --mode=script --glusterd-sock="$dir/run/glusterd.socket")
    timeout 20 "${g[@]}" volume stop share force >/dev/null 2>&1
    timeout 20 "${g[@]}" volume delete share >/dev/null 2>&1
    kill "$(cat "$dir/glusterd.pid")" 2>/dev/null
    wait_gone "$dir/glusterd.pid"
  fi
  # The brick process is started by glusterd; a volume stop ends it, this catches one left behind.
  local p
  for p in "$dir"/run/*.pid "$dir"/gd/vols/*/run/*.pid; do
    [ -f "$p" ] || continue
    case "$p" in *mnt[AB].pid|*/glusterd.pid) continue ;; esac
    kill "$(cat "$p")" 2>/dev/null
    wait_gone "$p"
  done
  ip netns delete "$NS" 2>/dev/null
  return 0
}

case "${1:-}" in
  can) can ;;
  up) [ $# -ge 2 ] || { echo "usage: $0 up DIR [stock|safe]" >&2; exit 2; }; up "$2" "${3:-stock}" ;;
  down) [ $# -ge 2 ] || { echo "usage: $0 down DIR" >&2; exit 2; }; down "$2" ;;
  *) echo "usage: $0 can | up DIR [stock|safe] | down DIR" >&2; exit 2 ;;
esac
