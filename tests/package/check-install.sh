#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that it holds exactly
# the expected files, that the icons have their sizes, that the manual pages
# are roff and that the installed lumo-cli runs from there.
# Usage: check-install.sh BUILD-DIR EXPECTED-LIST
set -euo pipefail
build=$1
expected=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/usr" >"$tmp/install.log"
(cd "$tmp/usr" && find . -mindepth 1 ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$tmp/installed"
if ! diff -u "$expected" "$tmp/installed"; then
  echo "FAIL: the installed files differ from $expected (- expected, + installed)"
  exit 1
fi

for size in 16 32 48 64 128 256; do
  png=$tmp/usr/share/icons/hicolor/${size}x${size}/apps/ru.lumotablo.Lumo.png
  # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || { echo "FAIL: $png is $dims"; exit 1; }
done

for page in lumo lumo-cli; do
  head=$(gzip -dc "$tmp/usr/share/man/man1/$page.1.gz" | grep -m1 '^\.TH')
  case $head in
    ".TH \"${page}\" \"1\""*) ;;
    *) echo "FAIL: $page.1.gz begins with: $head"; exit 1 ;;
  esac
done

version=$(QT_QPA_PLATFORM=offscreen "$tmp/usr/bin/lumo-cli" --version)
[ "$version" = "lumo-cli ${3:-}" ] || [ -z "${3:-}" ] || { echo "FAIL: $version"; exit 1; }
echo "installed: $(wc -l <"$tmp/installed") files; $version"
