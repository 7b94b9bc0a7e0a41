#!/usr/bin/env bash
# Runs every benchmark executable that the build made (bench_*), offscreen;
# the board's paint and real-time run once more in a real X server (Xvfb),
# where painting goes through a display server as on a desktop; and the
# board's real-time run in the whole main window (bench_window) in an X
# server and in a Wayland compositor (weston, headless, pixman renderer).
# The benchmarks run offscreen unless Qt's -platform names another platform.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
found=0
for b in "$build"/bin/bench_*; do
  [ "$(basename "$b")" = bench_window ] && continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
[ $found = 1 ] || { echo "no benchmarks built"; exit 0; }
if [ -x "$build/bin/bench_board" ] && command -v Xvfb >/dev/null; then
  echo "== bench_board in a real X server (Xvfb)"
  bash "$here/with-xvfb.sh" "$build/bin/bench_board" -platform xcb --benchmark_filter='BM_Paint|BM_RealTimeRun'
fi
if [ -x "$build/bin/bench_window" ]; then
  if command -v Xvfb >/dev/null; then
    echo "== bench_window in a real X server (Xvfb)"
    bash "$here/with-xvfb.sh" "$build/bin/bench_window" -platform xcb
  fi
  if command -v weston >/dev/null; then
    echo "== bench_window in a Wayland compositor (weston)"
    bash "$here/with-weston.sh" "$build/bin/bench_window" -platform wayland
  fi
fi
