#!/bin/bash
# Debian packages for the Windows build: the MinGW-w64 cross compilers, Wine to
# run the tests and the installer, NSIS to make the installer, zip for the
# portable archive, Xvfb for a display, and what building Qt from Debian's
# source packages needs (dpkg-dev for `apt-get source`, cmake, ninja, perl).
set -euo pipefail

SUDO=
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

# The host's own build first: the cross build uses its moc, rcc and uic, and
# its lrelease for our Russian catalogue.
bash "$(dirname "$0")/../install-deps.sh"

PKGS=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 nsis zip unzip xvfb xauth x11-utils x11-xkb-utils xdotool imagemagick fonts-liberation
  dpkg-dev cmake ninja-build perl python3 pkgconf
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-translations-l10n
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
