#!/usr/bin/env bash
# Runs a command where a screen reader meets the program on a Linux desktop:
# in an X server of its own (scripts/with-xvfb.sh), on a private D-Bus
# session that carries the accessibility bus of at-spi2-core, with Qt's
# accessibility on. The command finds the bus as a screen reader does. Every
# wait is bounded.
#
#   accessibility-bus.sh COMMAND [ARGUMENTS...]
set -euo pipefail

fail() {
  echo "accessibility-bus: $*" >&2
  exit 1
}

if [ -z "${LUMO_ACCESSIBILITY_SESSION:-}" ]; then
  for tool in dbus-run-session dbus-send Xvfb; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
  done
  export LUMO_ACCESSIBILITY_SESSION=1
  # A session bus and an X server of this run's own, so that runs side by
  # side do not meet; the whole run ends within the time given.
  scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
  exec timeout --kill-after=5 "${LUMO_ACCESSIBILITY_TIMEOUT:-100}" \
    dbus-run-session -- bash "$scripts/with-xvfb.sh" bash "$0" "$@"
fi

runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
trap 'rm -rf "$runtime"' EXIT

# The session bus starts at-spi-bus-launcher (at-spi2-core) when first asked
# for the accessibility bus, and the registry comes with that bus.
for _ in $(seq 1 50); do
  if dbus-send --session --print-reply --reply-timeout=2000 --dest=org.a11y.Bus /org/a11y/bus \
      org.a11y.Bus.GetAddress >/dev/null 2>&1; then
    bus_up=1
    break
  fi
  sleep 0.2
done
[ -n "${bus_up:-}" ] || fail "the accessibility bus did not come up within 10 seconds (is at-spi2-core installed?)"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
export LUMO_ACCESSIBILITY_BUS=1
"$@"
