#!/usr/bin/env bash
# with-xvfb.sh COMMAND [ARGS...]: runs COMMAND as a client of an X server of
# its own (Xvfb, 1280 x 1024, 24 bits) and stops the server afterwards;
# exits with COMMAND's status. The server's process id is in
# LUMO_COMPOSITOR_PID, so that a benchmark can tell its share of a core.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "with-xvfb.sh: Xvfb is not installed" >&2; exit 1; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/lumo-xvfb.XXXXXX")
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$folder"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server picks a free display and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$folder/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "with-xvfb.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
display=$(tr -d '\n' <"$folder/display")
[ -n "$display" ] || { echo "with-xvfb.sh: Xvfb named no display" >&2; exit 1; }

status=0
DISPLAY=:$display QT_QPA_PLATFORM=xcb LUMO_COMPOSITOR_PID=$xvfb_pid "$@" || status=$?
exit $status
