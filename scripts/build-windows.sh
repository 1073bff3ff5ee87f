#!/usr/bin/env bash
# Cross-compiles the Windows form of the host (browser.exe with the stand-in engine, and the
# programs its tests run under Wine) into $ZODA_WINDOWS_BUILD_DIR (default build/windows).
# Further arguments go to the configure step, e.g. -DZODA_COMPANY_NAME=...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZODA_WINDOWS_BUILD_DIR:-${ZODA_BUILD_DIR:-$root/build}/windows}"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root/host/windows" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${ZODA_BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "${ZODA_JOBS:-$(nproc)}"
