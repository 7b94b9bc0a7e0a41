#!/usr/bin/env bash
# Runs a program as a desktop session, SSH, cron or a container may start it:
# with a QT_QPA_PLATFORM inherited from the environment and no display to
# match. The program must work all the same (it needs no display).
# Usage: without-display.sh PROGRAM [ARGUMENTS...]
set -uo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
for platform in xcb wayland 'xcb;wayland'; do
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM="$platform" "$@" >"$tmp/out" 2>&1
  status=$?
  if [ $status -eq 0 ]; then
    echo "QT_QPA_PLATFORM=$platform: exit status 0"
  else
    echo "FAIL: QT_QPA_PLATFORM=$platform: exit status $status; its output:"
    cat "$tmp/out"
    failed=1
  fi
done
exit $failed
