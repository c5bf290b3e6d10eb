#!/usr/bin/env bash
# Installs, with apt-get, only those build, run and test packages that are missing, and
# generates the locales the tests run the program's writers under when the system lacks them.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-translations-l10n
  libsqlite3-dev libjpeg62-turbo-dev libxlsxwriter-dev libminizip-dev libfreexl-dev libcups2-dev
  fonts-ipafont breeze-icon-theme libqt6svg6
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth poppler-utils
  python3-openpyxl libreoffice-calc-nogui fonts-crosextra-carlito locales
)
# A decimal-comma locale, and the Japanese desktop's that takes another country's numbers.
LOCALES=(de_DE.UTF-8 ja_JP.UTF-8)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# `locale -a` names a UTF-8 locale "de_DE.utf8"; grep reads the whole list, since a pipe
# closed early fails the pipeline.
absent=()
for l in "${LOCALES[@]}"; do
  locale -a 2>/dev/null | grep -xF "${l%%.*}.utf8" >/dev/null || absent+=("$l")
done
[ ${#absent[@]} -eq 0 ] && exit 0
echo "Generating locales: ${absent[*]}"
# Listed in locale.gen, so that a later locale-gen keeps them.
for l in "${absent[@]}"; do
  line="$l ${l#*.}"
  if ! grep -qxF "$line" /etc/locale.gen 2>/dev/null; then
    if grep -qx "# *$line" /etc/locale.gen 2>/dev/null; then
      $SUDO sed -i "s/^# *$line\$/$line/" /etc/locale.gen
    else
      echo "$line" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
  fi
done
$SUDO locale-gen --keep-existing >/dev/null
