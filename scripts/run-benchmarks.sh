#!/usr/bin/env bash
# Runs every benchmark executable that the build made (bench_*), offscreen;
# the board's paint and real-time run once more in a real X server (Xvfb),
# where painting goes through a display server as on a desktop; and the
# board's real-time run in the whole main window (bench_window) in an X
# server and in each Wayland compositor installed (weston, headless, pixman
# renderer; GNOME's mutter and KDE's kwin_wayland, headless, each in a
# session bus of its own), there by each drawing path: the board's own
# buffers with the pictures foretold, its own buffers without them
# (LUMO_WAYLAND_AHEAD=0), and Qt's backing store (LUMO_WAYLAND_BUFFERS=0).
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
  paths=("own buffers, foretold pictures:" "own buffers, none foretold:LUMO_WAYLAND_AHEAD=0"
         "Qt's backing store:LUMO_WAYLAND_BUFFERS=0")
  for compositor in weston mutter kwin; do
    case $compositor in
      weston) command -v weston >/dev/null || continue; run=(bash "$here/with-weston.sh") ;;
      mutter) command -v mutter >/dev/null || continue; run=(bash "$here/with-compositor.sh" mutter) ;;
      kwin) command -v kwin_wayland >/dev/null || continue; run=(bash "$here/with-compositor.sh" kwin) ;;
    esac
    for path in "${paths[@]}"; do
      echo "== bench_window in a Wayland compositor ($compositor), ${path%%:*}"
      env ${path#*:} "${run[@]}" "$build/bin/bench_window" -platform wayland
    done
  done
fi
