#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Skips apt entirely when every package is already installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev
  qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
  qcoro-qt6-dev
  libsqlite3-dev sqlite3 libzip-dev libicu-dev
  qtkeychain-qt6-dev
  fonts-material-design-icons-iconfont fonts-noto-color-emoji fonts-manrope fonts-noto-core fonts-noto-cjk
  dbus gnome-keyring
  nodejs openjdk-17-jre-headless
  libxcb1-dev
  xvfb openbox xdotool x11-utils imagemagick
  clang-14 libclang-rt-14-dev
  # The layout every C++ file keeps (scripts/check-format.sh).
  clang-format-14
  # The coroutine shapes GCC 12 miscompiles, found in the sources (scripts/check-coroutines.sh).
  clang-tools-14
  # A real Chromium extension package (files only) that the extension tests install.
  webext-ublock-origin-chromium
  # The Windows form of the host: cross-compiled, and run under Wine on Xvfb by its tests.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 xvfb
)

root="$(cd "$(dirname "$0")/.." && pwd)"

# The Firebase Auth emulator for the tests: the pinned firebase-tools in a folder of the project
# (git-ignored), installed once from the lock file.
install_emulators() {
  local dir="$root/tests/emulators"
  if [ ! -f "$dir/node_modules/firebase-tools/lib/bin/firebase.js" ]; then
    # Debian's nodejs comes without npm; other builds of nodejs carry their own.
    if ! command -v npm >/dev/null; then
      ${SUDO:-} apt-get install -y -qq --no-install-recommends npm
    fi
    echo "Installing the Firebase CLI for the test emulators into $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
  if [ ! -f /usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud-firestore-emulator.jar ]; then
    echo "Warning: the Cloud Firestore emulator JAR is missing; the cloud tests will fail until it is installed." >&2
  fi
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  install_emulators
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_emulators
