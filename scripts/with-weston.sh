#!/usr/bin/env bash
# with-weston.sh COMMAND [ARGS...]: runs COMMAND as a client of a weston
# compositor of its own (headless, pixman renderer) and stops the compositor
# afterwards; exits with COMMAND's status. The compositor's socket lives in a
# fresh XDG_RUNTIME_DIR, so that it meets no other session's. The compositor
# runs with --debug, which offers weston-screenshooter; its process id is in
# LUMO_COMPOSITOR_PID.
set -euo pipefail
command -v weston >/dev/null || { echo "with-weston.sh: weston is not installed" >&2; exit 1; }

runtime=$(mktemp -d "${TMPDIR:-/tmp}/lumo-weston.XXXXXX")
chmod 700 "$runtime"
weston_pid=
cleanup() {
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Weston 10 (Debian 12) takes --use-pixman; later releases name the renderer
# with --renderer and call --use-pixman deprecated.
renderer=--use-pixman
case $(weston --help 2>&1 || true) in *--renderer*) renderer=--renderer=pixman ;; esac

socket=wayland-lumo
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so "$renderer" \
  --socket=$socket --idle-time=0 --debug --width=1024 --height=768 \
  --log="$runtime/weston.log" </dev/null >/dev/null 2>&1 &
weston_pid=$!

# The socket appears once the compositor is ready for clients.
for _ in $(seq 200); do
  [ -S "$runtime/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || { cat "$runtime/weston.log" >&2; echo "with-weston.sh: weston did not start" >&2; exit 1; }
  sleep 0.05
done
[ -S "$runtime/$socket" ] || { echo "with-weston.sh: weston made no socket" >&2; exit 1; }

status=0
XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland \
  LUMO_COMPOSITOR_PID=$weston_pid "$@" || status=$?
exit $status
