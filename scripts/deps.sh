#!/bin/sh
# Installs the Debian packages the program, its tests and its Debian package
# (dpkg-shlibdeps, file, and what the package depends on) need; only the
# missing ones, and apt-get update only when something is missing.
set -eu
PKGS="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
libgl-dev libsqlite3-dev libzip-dev libxlsxwriter-dev libfreexl-dev python3 python3-openpyxl
libgtest-dev libbenchmark-dev fonts-noto-cjk
xdg-utils clang libclang-rt-14-dev sqlite3 xvfb xdotool openbox x11-xserver-utils
dpkg-dev file qt6-qpa-plugins qt6-translations-l10n qt6-base-private-dev
postgresql libqt6sql6-psql libpq-dev openssl"
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  SUDO=""
  if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
  echo "Installing:$missing"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
