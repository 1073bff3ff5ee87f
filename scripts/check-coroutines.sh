#!/usr/bin/env bash
# Fails on a co_await operand or a co_return expression that holds a conditional (?:), a lambda
# expression or a temporary of class type with a destructor: GCC 12 miscompiles these (destroys
# such temporaries twice, or runs the wrong branch). Compute the value into a named local
# first, then co_await f(local). The check reads the sources as clang sees them (clang-query,
# over the build's compile_commands.json), so it knows types and implicit temporaries.
# Run after scripts/build.sh; ZODA_JOBS bounds the parallel parses.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZODA_BUILD_DIR:-$root/build}"
jobs="${ZODA_JOBS:-$(nproc)}"
query=clang-query-14
if ! command -v "$query" >/dev/null; then
  echo "check-coroutines: $query is missing (scripts/install-deps.sh installs clang-tools-14)" >&2
  exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-coroutines: no $build/compile_commands.json (run scripts/build.sh first)" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# clang takes C++20 coroutines without GCC's -fcoroutines.
sed 's/ -fcoroutines / /g' "$build/compile_commands.json" >"$work/compile_commands.json"

# The program's own translation units that hold a coroutine.
python3 - "$work/compile_commands.json" "$root" >"$work/files" <<'EOF'
import json, os, sys
root = sys.argv[2]
for entry in json.load(open(sys.argv[1])):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if not path.startswith(root + "/") or path.startswith(root + "/build"):
        continue
    if path[len(root) + 1:].split("/")[0] not in ("app", "plugins", "engine", "host"):
        continue
    text = open(path, encoding="utf-8", errors="replace").read()
    if "co_await" in text or "co_return" in text:
        print(path)
EOF

sort -u "$work/files" | xargs -P "$jobs" -n 4 "$query" -p "$work" -f "$root/scripts/coroutine-shapes.query" \
  >"$work/matches" 2>/dev/null || true

python3 - "$work/matches" "$root" <<'EOF'
import os, re, sys
matches, root = sys.argv[1:3]
what = {
    "conditional": "a conditional (?:)",
    "lambda": "a lambda expression",
    "temporary": "a temporary of class type with a destructor",
}
found = set()
pattern = re.compile(r'^(/[^:]+):(\d+):(\d+): note: "(co_await|co_return)-(\w+)" binds here')
for line in open(matches, encoding="utf-8", errors="replace"):
    m = pattern.match(line)
    if not m:
        continue
    path, row, col, keyword, kind = m.groups()
    path = os.path.realpath(path)  # the build's layer folders link to the sources
    if not path.startswith(root + "/"):
        continue
    place = "operand" if keyword == "co_await" else "expression"
    found.add((path[len(root) + 1:], int(row), int(col), f"{what[kind]} inside a {keyword} {place}"))
for path, row, col, text in sorted(found):
    print(f"{path}:{row}:{col}: {text}")
if found:
    print(f"check-coroutines: {len(found)} place(s); compute the value into a named local "
          "before the co_await or co_return", file=sys.stderr)
    sys.exit(1)
print("check-coroutines: no place found")
EOF
