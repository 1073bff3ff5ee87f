#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the repository's .clang-format (Debian's clang-format-14).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tool="$(command -v clang-format-14 || command -v clang-format)"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o -path './build-*' -prune -o -path ./tests/emulators/node_modules -prune \
    -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
"$tool" --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files match .clang-format"
