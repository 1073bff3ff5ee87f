#!/usr/bin/env bash
# Builds the tests that need no web view and the web view roads (downloads, the web view stack's
# loads and closes, a tab closed while its catalogue script runs) under AddressSanitizer and
# UndefinedBehaviorSanitizer into $ZODA_SANITIZE_BUILD_DIR (apart from the main build) and runs
# them. Any sanitizer report fails its test, and so the script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZODA_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# Line tables only and no optimisation: reports name their lines, and the build stays short.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DZODA_SANITIZE=ON -DZODA_WINDOWS_HOST=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "${ZODA_JOBS:-$(nproc)}" --target sanitized_tests
cd "$build"
ctest -L sanitized --output-on-failure -j "${ZODA_JOBS:-$(nproc)}"
