#!/usr/bin/env bash
# with-compositor.sh [--window] mutter|kwin COMMAND [ARGS...]: runs COMMAND as
# a client of a desktop's Wayland compositor of its own, headless (GNOME's
# mutter with a virtual monitor, or KDE's kwin_wayland with its virtual
# backend), in a session bus of its own and a fresh XDG_RUNTIME_DIR of mode
# 0700, so that it meets no other session; stops it afterwards and exits with
# COMMAND's status. The compositor's process id is in LUMO_COMPOSITOR_PID.
#
# With --window the compositor shows its screen in a window of an X server of
# its own (Xvfb) instead, which LUMO_COMPOSITOR_X_DISPLAY names: a test takes
# from there what the compositor shows, as these compositors offer a client no
# screenshot of their own.
set -euo pipefail
usage="usage: with-compositor.sh [--window] mutter|kwin COMMAND [ARGS...]"
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --window ]; then
  shift
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  # with-xvfb.sh sets DISPLAY for the command it runs.
  exec bash "$here/with-xvfb.sh" env LUMO_COMPOSITOR_WINDOW=1 bash "$0" "$@"
fi
[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }

if [ "$1" != --in-session ]; then
  kind=$1
  case $kind in
    mutter) command -v mutter >/dev/null || { echo "with-compositor.sh: mutter is not installed" >&2; exit 1; } ;;
    kwin) command -v kwin_wayland >/dev/null || { echo "with-compositor.sh: kwin_wayland is not installed" >&2; exit 1; } ;;
    *) echo "with-compositor.sh: no compositor named $kind (mutter or kwin)" >&2; exit 2 ;;
  esac
  command -v dbus-run-session >/dev/null || { echo "with-compositor.sh: dbus-run-session is not installed" >&2; exit 1; }
  runtime=$(mktemp -d "${TMPDIR:-/tmp}/lumo-$kind.XXXXXX")
  chmod 700 "$runtime"
  trap 'rm -rf "$runtime"' EXIT
  status=0
  XDG_RUNTIME_DIR=$runtime dbus-run-session -- bash "$0" --in-session "$@" || status=$?
  exit $status
fi

shift
kind=$1
shift
runtime=$XDG_RUNTIME_DIR
socket=wayland-lumo
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

window=${LUMO_COMPOSITOR_WINDOW:-}
unset LUMO_COMPOSITOR_WINDOW
client_env=()
case $kind in
  mutter)
    if [ -n "$window" ]; then screen=(--nested); else screen=(--headless --virtual-monitor 1280x800); fi
    mutter --wayland --no-x11 --wayland-display=$socket "${screen[@]}" \
      </dev/null >"$runtime/compositor.log" 2>&1 &
    pid=$!
    ;;
  kwin)
    if [ -n "$window" ]; then screen=(--x11-display "$DISPLAY"); else screen=(--virtual); fi
    # Debian's binary carries a file capability that a container may refuse
    # to run; a copy has none.
    cp /usr/bin/kwin_wayland "$runtime/kwin_wayland"
    "$runtime/kwin_wayland" "${screen[@]}" --socket $socket --width 1280 --height 800 \
      --no-lockscreen --no-global-shortcuts </dev/null >"$runtime/compositor.log" 2>&1 &
    pid=$!
    # Without its decoration plugins (Breeze comes with the Plasma desktop,
    # which kwin only recommends) kwin answers a client's question about
    # decorations with "draw your own". Qt 6.8.2 then fits its decorations
    # into the size the window already had: a window asked for at 320 x 80
    # is 314 x 47 inside under kwin 6.3.6 (a plain Qt program too), and its
    # bottom rows are cut off. Not asked, Qt decorates the window from the
    # start around the size asked for, as under weston and mutter.
    client_env=(QT_WAYLAND_DISABLED_INTERFACES=zxdg_decoration_manager_v1)
    ;;
esac

for _ in $(seq 400); do
  [ -S "$runtime/$socket" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$runtime/compositor.log" >&2; echo "with-compositor.sh: $kind did not start" >&2; exit 1; }
  sleep 0.05
done
[ -S "$runtime/$socket" ] || { cat "$runtime/compositor.log" >&2; echo "with-compositor.sh: $kind made no socket" >&2; exit 1; }

status=0
if [ -n "$window" ]; then
  export LUMO_COMPOSITOR_X_DISPLAY=$DISPLAY
  # The client is a Wayland client only.
  unset DISPLAY
fi
env "${client_env[@]}" WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland LUMO_COMPOSITOR_PID=$pid "$@" || status=$?
exit $status
