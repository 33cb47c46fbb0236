#!/usr/bin/env bash
# Builds everything, then the Debian package into build/package; prints the package's path.
# Install it with: sudo apt install ./build/package/nursery-appraisal_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
rm -f build/package/*.deb
(cd build && cpack -G DEB -B package >/dev/null)
ls -1 "$PWD"/build/package/*.deb
