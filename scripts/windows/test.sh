#!/bin/bash
# Runs the Windows test suite of BUILD_DIR (build.sh --tests) under Wine in a
# private X server, with a Wine prefix of its own in a temporary folder that
# goes with the run. Tests labelled linux-only (the reason is beside each in
# tests/) are left out. The last line says how many passed and failed.
#   test.sh BUILD_DIR QT_PREFIX [ctest arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: test.sh BUILD_DIR QT_PREFIX}" && pwd)
qt=${2:?usage: test.sh BUILD_DIR QT_PREFIX}
shift 2

tmp=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
export WINEPREFIX=$tmp/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Qt's DLLs and the MinGW runtime, found by Wine along its path.
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
WINEPATH="$(winpath "$qt/bin");$(winpath "$gcc_dir");$(winpath /usr/x86_64-w64-mingw32/lib)"
export WINEPATH

log=$tmp/ctest.log
status=0
bash "$here/../with-xvfb.sh" bash -c '
  wine wineboot -i >/dev/null 2>&1
  # Wine has no Courier New, the field'"'"'s font: the same free metric-compatible
  # font as on Linux stands in for it.
  wine reg add "HKCU\\Software\\Wine\\Fonts\\Replacements" /v "Courier New" /t REG_SZ /d "Liberation Mono" /f >/dev/null 2>&1
  cd "$1" && shift && ctest --output-on-failure -LE linux-only "$@"' _ "$build" "$@" 2>&1 | tee "$log" || status=$?
# What each failed test said (its log file; see tests/CMakeLists.txt).
for name in $(sed -n 's/^.*[0-9]* - \(tst_[A-Za-z0-9_]*\) (.*)$/\1/p' "$log"); do
  if [ -f "$build/test-logs/$name.txt" ]; then
    echo "== $name"
    grep -E -A2 '^FAIL!|^XPASS' "$build/test-logs/$name.txt" || tail -5 "$build/test-logs/$name.txt"
  fi
done
passed=$(sed -n 's/.* tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$log" | awk '{print $1-$2}')
failed=$(sed -n 's/.* tests passed, \([0-9]*\) tests failed out of.*/\1/p' "$log")
echo "${passed:-0} passed, ${failed:-0} failed"
exit $status
