#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen, each in its own HOME).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZODA_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
# Every C++ file as .clang-format lays it out.
bash "$root/scripts/check-format.sh"
bash "$root/scripts/build.sh"
# No conditional, lambda or temporary with a destructor inside a co_await or co_return.
bash "$root/scripts/check-coroutines.sh"
# The fuzz targets, each for a bounded number of inputs.
bash "$root/scripts/fuzz.sh"
# The tests that need no web view and the web view roads (downloads, the web view stack's loads
# and closes), under the address and undefined-behaviour sanitizers.
bash "$root/scripts/sanitize.sh"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$build"
# A private session bus with an unlocked keyring for the credential-store tests.
exec dbus-run-session -- sh -c 'printf pw | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null 2>&1; exec ctest --output-on-failure --timeout 300 -j4 "$@"' sh "$@"
