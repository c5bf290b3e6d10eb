#!/usr/bin/env bash
# Installs, with apt-get, only those build, run and test packages that are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-translations-l10n
  libsqlite3-dev libjpeg62-turbo-dev libxlsxwriter-dev libminizip-dev libfreexl-dev libcups2-dev
  fonts-ipafont breeze-icon-theme libqt6svg6
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth poppler-utils
  python3-openpyxl libreoffice-calc-nogui fonts-crosextra-carlito
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
