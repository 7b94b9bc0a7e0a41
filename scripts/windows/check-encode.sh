#!/bin/bash
# Runs lumo-cli.exe encode under Wine and the Linux lumo-cli encode on every
# RTF file of the tests' corpora and compares what each prints on standard
# output, byte for byte, and its exit status. The last line says how many
# passed and failed.
#   check-encode.sh HOST_BUILD_DIR WINDOWS_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
host=$(cd "${1:?usage: check-encode.sh HOST_BUILD_DIR WINDOWS_BUILD_DIR}" && pwd)
win=$(cd "${2:?usage: check-encode.sh HOST_BUILD_DIR WINDOWS_BUILD_DIR}" && pwd)
linux_cli=$host/bin/lumo-cli
win_cli=$win/deploy/Lumo/lumo-cli.exe
[ -x "$linux_cli" ] || { echo "check-encode.sh: no $linux_cli" >&2; exit 1; }
[ -f "$win_cli" ] || { echo "check-encode.sh: no $win_cli (make windows)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
export WINEPREFIX=$tmp/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine wineboot -i >/dev/null 2>&1
# One wineserver for the whole run, so that each program starts quickly.
wineserver -p >/dev/null 2>&1 || true

mapfile -d '' files < <(find "$repo/tests" "$repo/docs" "$repo/fuzz/corpus" "$repo/fuzz/corpus-whole-path" \
  -type f \( -name '*.rtf' -o -path '*/corpus/*' -o -path '*/corpus-whole-path/*' \) -print0 | sort -z)
passed=0
failed=0
for f in "${files[@]}"; do
  a=0; b=0
  "$linux_cli" encode "$f" >"$tmp/linux.out" 2>/dev/null || a=$?
  wine "$win_cli" encode "$f" >"$tmp/win.out" 2>/dev/null </dev/null || b=$?
  if [ "$a" = "$b" ] && cmp -s "$tmp/linux.out" "$tmp/win.out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "differs: ${f#"$repo"/} (exit $a on Linux, $b under Wine)"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
