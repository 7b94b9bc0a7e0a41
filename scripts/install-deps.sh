#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Installs only what is missing and is safe to run again.
set -euo pipefail

packages=(
  build-essential g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-svg-dev
  qt6-translations-l10n
  libgl-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth xdotool
  # The board's tests and benchmarks in a Wayland compositor.
  weston qt6-wayland
  libbenchmark-dev
  libgif-dev
  clang libclang-rt-dev
  # Installing and packaging: man pages from scdoc, the .deb (CPack runs
  # dpkg-shlibdeps and file), and the checks of the desktop entry, the
  # metainfo and the package.
  scdoc dpkg-dev file desktop-file-utils appstream lintian
  # make package-check: finds the window of the installed program under Xvfb.
  x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
