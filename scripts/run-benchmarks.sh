#!/usr/bin/env bash
# Runs every benchmark executable that the build made (bench_*).
set -euo pipefail
build=${1:-build}
shopt -s nullglob
found=0
for b in "$build"/bin/bench_*; do
  found=1
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$b"
done
[ $found = 1 ] || echo "no benchmarks built"
