#!/usr/bin/env bash
# A print system of the test's own: cupsd on a private configuration folder, socket and loopback
# port, with one virtual PDF queue whose jobs land as PDF files in a private folder. Nothing of the
# machine's own print system is used or touched.
#   cups_rig.sh start DIR [QUEUE]   prints the lines to export (CUPS_SERVER=...), exit 0
#   cups_rig.sh stop DIR
# Exit status 77 with a reason on stderr: this machine cannot run such a print system.
set -euo pipefail
action=${1:?start or stop}
dir=${2:?folder}
queue=${3:-ReportPDF}
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

skip() { echo "$*" >&2; exit 77; }

stop() {
  [ -f "$dir/cupsd.pid" ] || return 0
  local pid
  pid=$(cat "$dir/cupsd.pid")
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/cupsd.pid"
}

if [ "$action" = stop ]; then stop; exit 0; fi

for tool in cupsd lpadmin lpstat cupsenable cupsaccept; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin
  command -v "$tool" >/dev/null || skip "$tool is missing: scripts/install-deps.sh installs cups"
done
[ -f "$ppd" ] || skip "$ppd is missing: scripts/install-deps.sh installs printer-driver-cups-pdf"
# The PDF backend runs only as root, as cupsd starts it from a root cupsd.
[ "$(id -u)" -eq 0 ] || skip "the virtual PDF printer needs cupsd run as root (this test runs as $(id -un))"

mkdir -p "$dir"/{etc/ppd,spool/tmp,cache,state,log,pdf}
chmod 755 "$dir" "$dir"/etc "$dir"/etc/ppd
chmod 1777 "$dir/pdf" "$dir/spool/tmp"
# A loopback port no other process listens on.
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
User lp
Group lp
SystemGroup root
Printcap $dir/printcap
CONF
cat >"$dir/etc/cupsd.conf" <<CONF
LogLevel info
Listen $dir/cups.sock
Listen 127.0.0.1:$port
Browsing No
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow from 127.0.0.1
  Allow from @LOCAL
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
# cups-pdf reads its settings from cupsd's configuration folder.
cat >"$dir/etc/cups-pdf.conf" <<CONF
Out $dir/pdf
AnonDirName $dir/pdf
Spool $dir/spool/pdf
Label 0
Grp root
Log $dir/log
LogType 1
CONF
touch "$dir/etc/printers.conf" "$dir/etc/classes.conf"

# cups-pdf reads its settings from /etc/cups alone: cupsd runs in a mount namespace of its own in
# which /etc/cups is the private folder, so the machine's print settings are neither read nor changed.
unshare -m --propagation private true 2>/dev/null ||
  skip "a private mount namespace for cupsd is not permitted here (unshare -m)"
stop
# A test that dies before it stops its cupsd leaves it for 15 minutes at most.
unshare -m --propagation private sh -c 'mount --bind "$1/etc" /etc/cups &&
  exec timeout --kill-after=5 900 cupsd -f -c "$1/etc/cupsd.conf" -s "$1/etc/cups-files.conf"' \
  sh "$dir" >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
export CUPS_SERVER="$dir/cups.sock"
for _ in $(seq 100); do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.1; done
lpstat -r 2>/dev/null | grep -q "is running" || { cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null; stop; skip "cupsd did not start"; }
# With the default renderer (ghostscript) the PostScript step between the program's PDF and the
# queue's PDF keeps the glyphs but not their text; pdftocairo keeps both, so what the queue wrote
# can be read back and compared.
lpadmin -p "$queue" -v cups-pdf:/ -E -P "$ppd" -o pdftops-renderer-default=pdftocairo 2>/dev/null
lpadmin -d "$queue"
echo "CUPS_SERVER=$CUPS_SERVER"
echo "CUPS_PORT=$port"
echo "CUPS_PDF_DIR=$dir/pdf"
