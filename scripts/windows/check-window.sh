#!/bin/bash
# Uses the Windows editor under Wine as a person would, in an X server of its
# own and a Wine prefix in a temporary folder, and checks what it shows:
#   1. types a Russian text, colours and modes part of it, saves it under a
#      Cyrillic name with a space, starts the emulator and takes screenshots
#      of the running board; each must show, pixel for pixel, a frame that
#      the Linux lumo-cli render draws for the saved file;
#   2. New, then Open of that file: the field shows the same text in the
#      same colours again, pixel for pixel.
# The screenshots stay in OUT_DIR. The last line says how many checks passed
# and failed.
#   check-window.sh HOST_BUILD_DIR WINDOWS_BUILD_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: check-window.sh HOST_BUILD_DIR WINDOWS_BUILD_DIR OUT_DIR"

if [ "${1:-}" != --in-display ]; then
  host=$(cd "${1:?$usage}" && pwd)
  win=$(cd "${2:?$usage}" && pwd)
  mkdir -p "${3:?$usage}"
  out=$(cd "$3" && pwd)
  # LUMO_CHECK_NATIVE=1: the same checks on a Linux build's lumo, for comparison.
  if [ -z "${LUMO_CHECK_NATIVE:-}" ]; then
    [ -f "$win/deploy/Lumo/lumo.exe" ] || { echo "check-window.sh: no $win/deploy/Lumo/lumo.exe (make windows)" >&2; exit 1; }
  fi
  for tool in lumo-cli lumo_find_frames; do
    [ -x "$host/bin/$tool" ] || { echo "check-window.sh: no $host/bin/$tool" >&2; exit 1; }
  done
  tmp=$(mktemp -d)
  trap 'WINEPREFIX=$tmp/wine wineserver -k >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
  status=0
  bash "$here/../with-xvfb.sh" bash "$0" --in-display "$host" "$win" "$out" "$tmp" || status=$?
  exit $status
fi

shift
host=$1 win=$2 out=$3 tmp=$4
export WINEPREFIX=$tmp/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
[ -n "${LUMO_CHECK_NATIVE:-}" ] || wine wineboot -i >/dev/null 2>&1
passed=0
failed=0
check() { # check NAME COMMAND...
  if "${@:2}"; then passed=$((passed + 1)); echo "ok: $1"; else failed=$((failed + 1)); echo "FAILED: $1"; fi
}
shot() { import -window root "$out/$1.png"; }
# The editor's window, once it is shown.
window() {
  local id=
  for _ in $(seq 150); do
    id=$(xdotool search --name "Бегущая строка" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "check-window.sh: the window did not open" >&2; return 1; }
  sleep 1.5
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus "$id"
  sleep 0.5
  echo "$id"
}
# Whether the text field of a screenshot of one set and of another are the
# same: the window's bottom rows, which hold the field with its text and
# colours, its scroll bar and the status bar, pixel for pixel. Sets of
# three, a third of a second apart, so that the caret's blinking finds a
# pair in the same phase.
field() { convert "$1" -trim +repage -gravity South -crop 0x"$FIELD_ROWS"+0+0 +repage -depth 8 rgb:- | md5sum; }
shots() { for i in 1 2 3; do shot "$1-$i"; sleep 0.33; done; }
same_field() { # same_field SET_A SET_B
  local a b
  for a in "$out/$1"-[123].png; do
    for b in "$out/$2"-[123].png; do
      [ "$(field "$a")" = "$(field "$b")" ] && return 0
    done
  done
  return 1
}
FIELD_ROWS=${LUMO_FIELD_ROWS:-66}
if [ -z "${LUMO_CHECK_NATIVE:-}" ]; then
  # Wine has no Courier New, the field's font; the same free metric-compatible
  # font as on Linux stands in for it.
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /t REG_SZ /d 'Liberation Mono' /f >/dev/null 2>&1
fi
# Russian is typed on a Russian keyboard, which Wine reads as it starts; the
# shortcuts and the file's path are typed on the US one.
setxkbmap ru

# Opens a file dialog by its key and names the file in it.
choose_file() { # choose_file KEY SHOT
  xdotool key "$1"; sleep 3
  shot "$2"
  xdotool type --delay 60 "$winfile"; sleep 0.5
  xdotool key Return; sleep 3
}

folder="$tmp/Мои тексты"
mkdir -p "$folder"
file="$folder/Моё табло.rtf"
if [ -n "${LUMO_CHECK_NATIVE:-}" ]; then
  winfile=$file
  QT_QPA_PLATFORM=xcb "$win/bin/lumo" >"$out/lumo.log" 2>&1 &
else
  winfile="Z:${file//\//\\}"
  cd "$win/deploy/Lumo"
  wine lumo.exe >"$out/lumo.log" 2>&1 &
fi
app=$!
id=$(window)
shot started
xdotool type --delay 80 "Привет, табло!"
sleep 0.5
setxkbmap us
sleep 1
# All yellow; "Привет" red and flashing.
xdotool key ctrl+a; sleep 0.3; xdotool key ctrl+y; sleep 0.3
xdotool key ctrl+Home; sleep 0.3
for _ in 1 2 3 4 5 6; do xdotool key shift+Right; sleep 0.1; done
xdotool key ctrl+r; sleep 0.3; xdotool key ctrl+f; sleep 0.3
xdotool key ctrl+End; sleep 0.5
shots styled

choose_file ctrl+s save-dialog
shot saved
check "saved under a Cyrillic name with a space" test -s "$file"

# The emulator: the menu bar's «Эмулятор», the third title.
xdotool key alt; sleep 0.5; xdotool key Right Right; sleep 0.3; xdotool key Return
sleep 2
"$host/bin/lumo-cli" render "$file" --png "$tmp/frames" --steps 800 >/dev/null
for i in 1 2 3 4 5 6 7 8; do
  shot "running-$i"
  check "running board, screenshot $i, is a simulated frame" "$host/bin/lumo_find_frames" "$out/running-$i.png" "$tmp/frames" >/dev/null 2>&1
  sleep 0.37
done
xdotool key ctrl+n; sleep 2
shot new
choose_file ctrl+o open-dialog
xdotool key ctrl+End; sleep 0.5
shots reopened
check "the text and its colours come back" same_field styled reopened
kill "$app" 2>/dev/null || true
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
