#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, only when something is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build lld pkg-config qt6-base-dev qt6-base-dev-tools qt6-base-private-dev
  libqt6opengl6-dev qt6-charts-dev qt6-pdf-dev qt6-svg-dev libpoppler-qt6-dev libqpdf-dev
  libzip-dev libsqlite3-dev libsimdjson-dev libgtest-dev libgmock-dev libgl-dev libxcb1-dev xvfb xauth poppler-utils
  qpdf zip unzip qt6-image-formats-plugins libheif-dev libpng-dev libtiff-dev libwebp-dev fonts-dejavu-core fonts-liberation2 fonts-inter fonts-quicksand fonts-material-design-icons-iconfont)
# With --tests also what only the tests use: an office suite's Writer (no GUI) reads the exported
# Word files back; a D-Bus daemon runs the accessibility bus a screen reader's test talks on; a
# real screen reader (orca) reads the running program on an accessibility bus that at-spi2-core's
# launcher starts, while xdotool types the keys.
[ "${1:-}" = "--tests" ] && pkgs+=(libreoffice-writer-nogui dbus-daemon orca at-spi2-core xdotool)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -o DPkg::Lock::Timeout=300
$SUDO apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
