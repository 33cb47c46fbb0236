#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program on the bundled sample catalog.
# Without a display (a server, a container) it runs under a virtual one: xvfb-run -a ./run.sh
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
exec build/install/bin/appraisal "$@"
