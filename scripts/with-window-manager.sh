#!/usr/bin/env bash
# Runs a command on a virtual display of its own with a real window manager (Xvfb and openbox), then
# stops both. The display is one the X server finds free; the command is stopped after a time-out.
#   scripts/with-window-manager.sh [--timeout SECONDS] [--screen WIDTHxHEIGHT] COMMAND [ARGS...]
set -euo pipefail
limit=120
# 1280 by 1024: the screen on which the main window once ran off the bottom edge.
screen=1280x1024
while true; do
  case "${1:-}" in
    --timeout) limit=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    *) break ;;
  esac
done
for tool in Xvfb openbox xprop xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid="" wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 2; }
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb does not answer on $DISPLAY:" >&2; cat "$work/xvfb.log" >&2; exit 2; }

# openbox keeps its settings under HOME; the display's own folder keeps the user's untouched.
HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
  { echo "openbox did not start:" >&2; cat "$work/openbox.log" >&2; exit 2; }

status=0
QT_QPA_PLATFORM=xcb timeout --kill-after=10 "$limit" "$@" || status=$?
[ "$status" -eq 124 ] && echo "stopped after $limit s" >&2
exit "$status"
