#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks it (control fields, file list, lintian, the
# desktop entry and AppStream metadata), installs it into a throwaway root and starts the installed
# program there under a virtual display with a fresh home folder: the first window, the catalog
# notice, the choice of a state, then File, Exit. Then it removes that install and installs it again,
# and the second start finds the first start's settings (its state comes preselected) and client data.
#   scripts/check-package.sh BUILD_DIR VERSION PACKAGE
set -euo pipefail

title="Loamwise Software for TALMA 2008 Insurance Program"

fail() { echo "check-package: $*" >&2; exit 1; }

# Runs a command on a virtual display of its own. The X server picks a free display and names it, so
# runs side by side never race for one (as guessing a free number does).
on_display() {
  local d status=0 xpid
  d=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -ac 3>"$d/display" 2>"$d/xvfb.log" &
  xpid=$!
  for _ in $(seq 100); do [ -s "$d/display" ] && break; sleep 0.1; done
  if [ ! -s "$d/display" ]; then cat "$d/xvfb.log" >&2; kill "$xpid" 2>/dev/null; fail "Xvfb did not start"; fi
  DISPLAY=":$(tr -d '[:space:]' <"$d/display")" "$@" || status=$?
  kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null || true
  rm -rf "$d"
  return "$status"
}

# Under the virtual display: starts the program, walks its first start with the keyboard and waits
# for it to end. Every wait is bounded, so a program that hangs fails the check instead of the run.
walk() {
  local program=$1 home=$2 log=$3 state=${4:-} pack=${5:-}
  local as=()
  [ "$(id -u)" -eq 0 ] && as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$home" LANG=C.UTF-8 "${as[@]}" "$program" >"$log" 2>&1 &
  local pid=$!
  window() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
  waitFor() { # title, what it proves
    for _ in $(seq 1 80); do
      window "$1" && return 0
      kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; fail "the program ended before \"$1\" ($2)"; }
      sleep 0.25
    done
    kill "$pid"; cat "$log" >&2; fail "no window \"$1\" ($2)"
  }
  waitFor "$title" "the main window"
  # The catalog notice (a window without a title) comes up once the installed catalog is open; Enter
  # closes it, sent again only while it is still up, in case the first went before it had the focus.
  waitFor " " "the catalog notice"
  for _ in $(seq 1 40); do
    window " " || break
    xdotool key Return; sleep 0.25
  done
  # The state choice: typing picks a state, Enter takes it (the current state when nothing is typed).
  waitFor "Growing State" "the installed catalog's states listed"
  [ -n "$state" ] && { xdotool type "$state"; sleep 0.3; }
  xdotool key Return
  for _ in $(seq 1 40); do window "Growing State" || break; sleep 0.25; done
  # Without a window manager nobody hands the focus back to the main window once the dialog is gone.
  xdotool search --onlyvisible --name "^$title\$" windowfocus --sync
  sleep 0.5
  if [ -n "$pack" ]; then
    # File, Pack (the fourth entry), Yes to go on, No to the backup copy, then the closing alert.
    xdotool key alt+f; sleep 0.3; xdotool key Down Down Down Return
    waitFor "Yes or No" "the pack's question"; xdotool key alt+y; sleep 0.5
    waitFor "Yes or No" "the backup question"; xdotool key alt+n
    waitFor "Attention" "the pack's closing alert"; xdotool key Return
    for _ in $(seq 1 40); do window "Attention" || break; sleep 0.25; done
    xdotool search --onlyvisible --name "^$title\$" windowfocus --sync
    sleep 0.5
  fi
  xdotool key alt+f; sleep 0.3; xdotool key x
  for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
  if kill -0 "$pid" 2>/dev/null; then kill "$pid"; cat "$log" >&2; fail "File, Exit did not end the program"; fi
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { cat "$log" >&2; fail "the program ended with status $status"; }
}

if [ "${1:-}" = "--walk" ]; then
  shift
  walk "$@"
  exit 0
fi

build=$(cd "$1" && pwd) version=$2 package=$3
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

echo "== build the package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$work/out/${package}_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"

echo "== control fields"
[ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "Package is not $package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6core6 libstdc++6 qt6-qpa-plugins; do
  [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] || fail "Depends lacks $needed: $depends"
done

echo "== file list"
# Everything the package owns lies under /usr: no user's folder, no /etc, no /var; and it runs no
# maintainer script, so removing it can only take away what it brought.
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./$' -e '^\./usr/' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sort | tr '\n' ' ')
[ "$control" = "./control ./md5sums " ] || fail "control files beyond control and md5sums: $control"

echo "== lintian"
lintian_ok=true
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1 || lintian_ok=false
grep -v "running with root privileges" "$work/lintian.log" || true
$lintian_ok || fail "lintian found errors or warnings"

echo "== install into a throwaway root"
root="$work/root"
dpkg -x "$deb" "$root"
app_desktop=$(cd "$root/usr/share/applications" && ls *.desktop)
app_id=${app_desktop%.desktop}
for f in "usr/share/metainfo/$app_id.metainfo.xml" "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
         "usr/share/$package/catalog/Botnical.dbf" "usr/share/$package/catalog/help/overview.html" \
         "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz"; do
  [ -f "$root/$f" ] || fail "missing $f"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon is not a $size x $size PNG"
done
desktop-file-validate "$root/usr/share/applications/$app_desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "the AppStream metadata is not valid"
grep -qF "release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "the metadata's release is not $version"
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_desktop")
program="$root/usr/bin/${exec_line%% *}"
[ -x "$program" ] || fail "the desktop entry starts $exec_line, which the package does not hold"

echo "== start the installed program"
home="$work/home"
mkdir -p "$home"
[ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$home"
installed_before=$(cd "$root" && find . -printf '%p %s %T@\n' | sort)
on_display "$self" --walk "$program" "$home" "$work/run1.log" Florida
[ "$(cd "$root" && find . -printf '%p %s %T@\n' | sort)" = "$installed_before" ] ||
  fail "the program wrote into its installed folders"
data="$home/.local/share/$package"
[ -f "$data/global.dbf" ] && [ -f "$data/clients/client.dbf" ] || fail "the first start left no settings or client data in $data"
kept=$(stat -c '%i %s %Y' "$data/clients/client.dbf")

echo "== remove, install again, start again"
rm -rf "$root"
[ -f "$data/global.dbf" ] && [ "$(stat -c '%i %s %Y' "$data/clients/client.dbf")" = "$kept" ] ||
  fail "removing the install touched the user's data"
dpkg -x "$deb" "$root"
on_display "$self" --walk "$program" "$home" "$work/run2.log"
[ "$(stat -c '%i %s %Y' "$data/clients/client.dbf")" = "$kept" ] || fail "the second start did not keep the client data"
"$build/tools/dbftool" dump "$data/global.dbf" | grep -q ",Florida," || fail "the second start did not find the settings"

echo "== pack the client data as a user who cannot write the installed catalog"
# A deleted line item that only the pack removes: its record marked, the header counting it.
listm="$data/clients/ap_listm.dbf"
/usr/bin/python3 - "$listm" <<'PY'
import struct, sys
with open(sys.argv[1], "r+b") as f:
    h = f.read(32)
    count, header, length = struct.unpack("<IHH", h[4:12])
    f.seek(header + count * length)
    f.write(b"*" + b" " * (length - 1) + b"\x1a")
    f.seek(4)
    f.write(struct.pack("<I", count + 1))
PY
"$build/tools/dbftool" info "$listm" | grep -q "Records: *1 (1 deleted)" || fail "no deleted record to pack in $listm"
on_display "$self" --walk "$program" "$home" "$work/run3.log" "" pack
"$build/tools/dbftool" info "$listm" | grep -q "Records: *0 " || fail "the pack did not remove the deleted record"
echo "check-package: $deb passed"
