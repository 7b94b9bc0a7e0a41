#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Installs only what is missing and is safe to run again. With --firmware,
# only what the board's firmware needs (make firmware, make flash): no Qt.
set -euo pipefail

# The board's firmware: the compiler and library for the ATmega328P, the
# programmer that writes it through the Arduino bootloader, and the Arduino
# core with its makefile, with which a test builds the same code as a sketch.
firmware_packages=(gcc-avr avr-libc binutils-avr avrdude arduino-core-avr arduino-mk)

if [ "${1:-}" = "--firmware" ]; then
  packages=("${firmware_packages[@]}")
else
packages=(
  build-essential g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-svg-dev
  # The link to a physical board: Qt's serial ports (the same package name
  # on Debian 12 and 13; Qt's network module is in qt6-base-dev).
  qt6-serialport-dev
  qt6-translations-l10n
  # Our own words in Russian (translations/): Qt's lupdate and lrelease, and
  # the CMake package that finds them (Qt6LinguistTools, in qt6-tools-dev);
  # the same names on Debian 12 and 13.
  qt6-l10n-tools qt6-tools-dev
  libgl-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth xdotool
  # The board's tests and benchmarks in a Wayland compositor; ImageSurface's
  # test takes the screen of mutter or kwin_wayland, where installed, with
  # ImageMagick's import.
  weston qt6-wayland imagemagick
  # The board's own buffers there: Wayland's client library and Qt's native
  # interface.
  libwayland-dev qt6-base-private-dev
  # The part of a buffer shown there: the protocol's description, and
  # the scanner that makes its client code.
  wayland-protocols libwayland-bin
  libbenchmark-dev
  libgif-dev
  # The help window's page is made from the user's guide (docs/guide.md),
  # with GitHub's own Markdown converter.
  cmark-gfm
  clang libclang-rt-dev
  # Installing and packaging: man pages from scdoc, the .deb (CPack runs
  # dpkg-shlibdeps and file), and the checks of the desktop entry, the
  # metainfo and the package.
  scdoc dpkg-dev file desktop-file-utils appstream lintian
  # make package-check: finds the window of the installed program under Xvfb
  # and reads its icon; finds the installed manual pages.
  x11-utils man-db
  # The screen-reader test: a private session bus, the accessibility bus and
  # its registry, and the Python client of that bus that screen readers use.
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  "${firmware_packages[@]}"
  # The simulated board that the firmware's tests run on.
  simavr libsimavr-dev libelf-dev
)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Qt's SVG plugins draw the icon, the logo and the pictures. Qt's libraries
# only recommend them, and they are in libqt6svg6 on Debian 12 but in a
# package of their own, qt6-svg-plugins, on Debian 13; so they are looked for
# as files, and their package is asked of the archive.
svg_plugins_missing=0
if [ "${1:-}" != "--firmware" ] && { ! dpkg-query -S '*/qt6/plugins/iconengines/libqsvgicon.so' >/dev/null 2>&1 ||
   ! dpkg-query -S '*/qt6/plugins/imageformats/libqsvg.so' >/dev/null 2>&1; }; then
  svg_plugins_missing=1
fi

if [ ${#missing[@]} -eq 0 ] && [ $svg_plugins_missing -eq 0 ]; then
  exit 0
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
if [ $svg_plugins_missing -eq 1 ] && apt-cache show --no-all-versions qt6-svg-plugins >/dev/null 2>&1; then
  missing+=(qt6-svg-plugins)
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
