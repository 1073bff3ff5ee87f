#!/usr/bin/env bash
# Configures and builds everything (program, libraries, tests, benchmarks) into $ZODA_BUILD_DIR.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZODA_BUILD_DIR:-$root/build}"
launcher=()
# ccache, when present, lets several checkouts share one object cache.
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${ZODA_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" ${ZODA_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --parallel "${ZODA_JOBS:-$(nproc)}"
