#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into $ZODA_FUZZ_BUILD_DIR (apart from the gcc build)
# and runs each over a copy of its seed corpus for ZODA_FUZZ_RUNS inputs or ZODA_FUZZ_SECONDS,
# whichever ends first (CI's bounded run).
# A crash, a leak or a sanitizer report fails the script. The reader's own log lines go to the
# closed standard error (-close_fd_mask=2); libFuzzer still prints its reports.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZODA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
runs="${ZODA_FUZZ_RUNS:-20000}"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZODA_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "${ZODA_JOBS:-$(nproc)}" --target fuzz_extension_package fuzz_match_pattern
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in extension_package match_pattern; do
  mkdir -p "$work/$target"
  cp "$root/fuzz/corpus/$target/"* "$work/$target/"
  echo "fuzz_$target: $runs runs"
  (cd "$work" && "$build/fuzz/fuzz_$target" -runs="$runs" -max_total_time="${ZODA_FUZZ_SECONDS:-45}" -max_len=65536 -rss_limit_mb=2048 \
    -timeout=25 -close_fd_mask=2 -print_final_stats=1 "$work/$target" 2>&1 | tail -n 12)
done
