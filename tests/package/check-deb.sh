#!/usr/bin/env bash
# Builds the .deb with CPack into a temporary folder, checks its files,
# fields and dependencies, and runs lintian on it: no error may be reported;
# warnings are printed (each kept one is explained in docs/development.md).
# Usage: check-deb.sh BUILD-DIR EXPECTED-LIST
set -euo pipefail
build=$1
expected=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
deb=$(ls "$tmp"/*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort >"$tmp/files"
if ! diff -u "$expected" "$tmp/files"; then
  echo "FAIL: the package's files differ from $expected (- expected, + packaged)"
  exit 1
fi

for field in Package Version Section Maintainer Depends; do
  value=$(dpkg-deb -f "$deb" "$field")
  [ -n "$value" ] || { echo "FAIL: no $field"; exit 1; }
  echo "$field: $value"
done
# Found by dpkg-shlibdeps in the binaries, not listed by hand.
# Each field is read whole before grep -q looks at it: grep -q stops at its
# first match, and under pipefail the writer's SIGPIPE would fail the check.
depends_field=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6svg6 libqt6serialport6 libqt6network6 libgif7 libstdc++6; do
  grep -q "$lib" <<<"$depends_field" || { echo "FAIL: Depends lacks $lib"; exit 1; }
done
# Loaded by Qt at run time, so dpkg-shlibdeps cannot find them: the SVG
# plugins (in libqt6svg6 on Debian 12, in qt6-svg-plugins on Debian 13) and
# Qt's Russian texts (qt6-translations-l10n). Named as the packages that
# hold them on this machine.
depends=", $(tr -d '\n' <<<"$depends_field"),"
for file in '*/qt6/plugins/iconengines/libqsvgicon.so' '*/qt6/plugins/imageformats/libqsvg.so' \
            '*/qt6/translations/qtbase_ru.qm'; do
  owner=$(dpkg-query -S "$file" 2>/dev/null | grep -v '^diversion' | head -n1 | sed 's/[:,].*//' || true)
  [ -n "$owner" ] || { echo "FAIL: no package holds $file"; exit 1; }
  case $depends in
    *", $owner,"* | *", $owner ("*) ;;
    *) echo "FAIL: Depends lacks $owner, which holds $file"; exit 1 ;;
  esac
done
# The board's Wayland buffers use Qt's native interface, kept only within one
# version of Qt.
grep -Eq 'qt6-base-(private-)?abi \(= ' <<<"$depends_field" ||
  { echo "FAIL: Depends names no version of Qt's private interface"; exit 1; }
# The desktop's own file dialogs: the platform themes through which Qt
# shows GTK's and the desktop portal's.
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
for theme in qt6-gtk-platformtheme qt6-xdgdesktopportal-platformtheme; do
  grep -Eq "(^|, )$theme(,|$| )" <<<"$recommends" || { echo "FAIL: Recommends lacks $theme"; exit 1; }
done
description=$(dpkg-deb -f "$deb" Description)
grep -q 'бегущая строка' <<<"$description" || { echo "FAIL: no Russian description"; exit 1; }

# lintian refuses nothing as root but says so; its tags are what counts.
status=0
lintian --fail-on error --display-level '>=warning' --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1 || status=$?
grep -v 'running with root privileges' "$tmp/lintian" || true
if [ $status -ne 0 ]; then
  echo "FAIL: lintian reports errors (status $status)"
  exit 1
fi
echo "lintian: no errors, $(grep -c '^W:' "$tmp/lintian" || true) warnings"
