#!/bin/bash
# Fetches Debian's source packages of Qt (the same version as the host's Qt)
# and the libraries the Windows build needs into
# DIR with `apt-get source`. Adds a deb-src line for Debian's archive when the
# machine has none (Debian's mirrors serve sources beside the binaries).
set -euo pipefail
dest=${1:?usage: fetch-qt-sources.sh DIR PACKAGE...}
shift
SUDO=
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

if ! apt-get source --print-uris -qq qt6-base >/dev/null 2>&1; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  list=/etc/apt/sources.list.d/lumo-windows-src.sources
  $SUDO tee "$list" >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  $SUDO apt-get update -qq
fi

mkdir -p "$dest"
cd "$dest"
for pkg in "$@"; do
  # qt6-base: the very version installed on the host, whose moc, rcc and uic
  # serve the cross build.
  case $pkg in
    qt6-base) want=$(dpkg-query -W -f='${Version}' qt6-base-dev) ;;
    *) want= ;;
  esac
  if ls -d "$pkg"-*/ >/dev/null 2>&1; then continue; fi
  if [ -n "$want" ]; then
    apt-get source -qq --only-source "$pkg=$want" && continue
  else
    apt-get source -qq --only-source "$pkg" && continue
  fi
  # A mirror without this Qt source package: Qt's own repository at the tag
  # of the host's Qt version.
  case $pkg in qt6-*) ;; *) exit 1 ;; esac
  qtver=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/[+~-].*//')
  git clone -q --depth 1 --branch "v$qtver" "${LUMO_QT_GIT:-https://code.qt.io/qt}/qt${pkg#qt6-}.git" "$pkg-$qtver"
done
