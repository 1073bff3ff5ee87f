#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Skips apt entirely when every package is already installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
  qcoro-qt6-dev
  libsqlite3-dev sqlite3 libzip-dev
  qtkeychain-qt6-dev
  fonts-material-design-icons-iconfont fonts-noto-color-emoji fonts-manrope fonts-noto-core fonts-noto-cjk
  dbus gnome-keyring
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
