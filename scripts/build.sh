#!/usr/bin/env bash
# Configures and builds everything (program, libraries, tests, benchmarks) into $ZODA_BUILD_DIR.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZODA_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${ZODA_BUILD_TYPE:-RelWithDebInfo}" ${ZODA_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --parallel "$(nproc)"
