#!/usr/bin/env bash
# Configures and builds into build/, then installs the program and its sample catalog into build/install.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "${BUILD_JOBS:-$(nproc)}"
cmake --install build --prefix build/install >/dev/null
