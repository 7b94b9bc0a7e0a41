#!/usr/bin/env bash
# Installs the .deb that `make package` built with apt, without recommended
# packages (as many set-ups do), checks the installed programs, manual page
# and window, and that the program found what Qt loads at run time (the SVG
# plugin that draws the window's icon, Qt's Russian texts), removes the
# package and checks that nothing of it is left. Changes the system: run it on a
# machine meant for it.
# Usage: scripts/check-package.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
deb=$(ls -t "$BUILD"/lumo_*.deb | head -n1)
deb=$(realpath "$deb")
fail() { echo "FAIL: $*"; exit 1; }

if dpkg-query -W -f='${Status}' lumo 2>/dev/null | grep -q 'install ok installed'; then
  fail "lumo is installed already; remove it first"
fi

echo "== installing $deb"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$deb" >/dev/null
files=$(dpkg-query -L lumo | while read -r f; do [ -d "$f" ] || echo "$f"; done)
echo "installed $(echo "$files" | wc -l) files"

echo "== lumo-cli --version"
[ "$(command -v lumo-cli)" = /usr/bin/lumo-cli ] || fail "lumo-cli is not /usr/bin/lumo-cli"
version=$(lumo-cli --version)
echo "$version"
[ "$version" = "lumo-cli $(dpkg-query -W -f='${Version}' lumo)" ] || fail "version $version"

echo "== man -w"
for page in lumo lumo-cli; do
  where=$(man -w "$page") || fail "man -w $page"
  echo "$where"
  [ "$where" = "/usr/share/man/man1/$page.1.gz" ] || fail "$page(1) at $where"
done

echo "== recommended packages"
# The platform themes that give the desktop's own file dialogs must be
# packages of this release, or apt would recommend nothing.
recommends=$(dpkg-query -W -f='${Recommends}' lumo)
echo "Recommends: $recommends"
[ -n "$recommends" ] || fail "no Recommends"
for pkg in $(tr ',' '\n' <<<"$recommends" | sed 's/^ *//; s/[ (].*//' | grep .); do
  apt-cache show "$pkg" >/dev/null 2>&1 || fail "recommended $pkg is not a package of this release"
  echo "$pkg: $(apt-cache policy "$pkg" | awk '/Candidate:/ {print "candidate " $2}')"
done

echo "== lumo under Xvfb"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/window.sh" <<'INNER'
set -u
QT_QPA_PLATFORM=xcb lumo >"$1/lumo.log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  # The main window: titled after the program, mapped, and of a window's size
  # (Qt's own 1 x 1 helper window bears the same name but is never shown).
  for id in $(xwininfo -root -tree 2>/dev/null | grep '"Бегущая строка' | awk '{print $1}'); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    width=$(echo "$info" | awk '/Width:/ {print $2}')
    height=$(echo "$info" | awk '/Height:/ {print $2}')
    if echo "$info" | grep -q 'Map State: IsViewable' && [ "$width" -ge 200 ] && [ "$height" -ge 100 ]; then
      echo "$info" | grep 'xwininfo: Window id'
      echo "window ${width}x${height}, viewable"
      status=0
      # Qt gives the window an icon (the first one's width and height are
      # shown) only if its SVG plugin drew the program's SVG icon.
      icon=$(xprop -id "$id" -notype -f _NET_WM_ICON 32c ' $0 x $1\n' _NET_WM_ICON)
      echo "$icon"
      echo "$icon" | grep -qE '^_NET_WM_ICON [1-9][0-9]* x [1-9]' || { echo "FAIL: the window has no icon"; status=1; }
      # Qt's catalogue of Russian texts stays mapped while it is in use.
      grep -E '/qt6/translations/qtbase_ru\.qm$' "/proc/$pid/maps" | awk '{print "loaded: " $6}' | grep . ||
        { echo "FAIL: Qt's Russian texts are not loaded"; status=1; }
      kill $pid; wait $pid 2>/dev/null
      exit $status
    fi
  done
  kill -0 $pid 2>/dev/null || { echo "lumo ended early"; cat "$1/lumo.log"; exit 1; }
  sleep 0.1
done
kill $pid
echo "no window within 10 s"
exit 1
INNER
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$tmp/window.sh" "$tmp" || fail "the window of lumo, above"

echo "== removing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq lumo >/dev/null
if dpkg-query -W -f='${Status}' lumo 2>/dev/null | grep -q 'installed'; then
  fail "lumo is still installed"
fi
left=0
for f in $files; do
  if [ -e "$f" ]; then echo "left behind: $f"; left=1; fi
done
[ $left -eq 0 ] || fail "files of the package are left"
[ ! -e /usr/bin/lumo ] && [ ! -e /usr/bin/lumo-cli ] || fail "programs left"
echo "OK: installed, tried and removed; nothing left"
