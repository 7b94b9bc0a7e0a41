#!/bin/bash
# Installs the installer SETUP silently under Wine, in a Wine prefix of its
# own, checks what it installed (the files, the Start menu entry, the .rtf
# "Открыть с помощью" keys, the entry of the uninstaller), uninstalls it, and
# checks that nothing of it is left: no file, no folder, no key.
#   check-installer.sh SETUP DEPLOY_DIR
set -euo pipefail
setup=$(readlink -f "${1:?usage: check-installer.sh SETUP DEPLOY_DIR}")
deploy=$(readlink -f "${2:?usage: check-installer.sh SETUP DEPLOY_DIR}")

tmp=$(mktemp -d)
# Wine's menu builder would copy the Start menu entry into the desktop of the
# machine's own user; it is kept out.
export WINEPREFIX=$tmp/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
wine wineboot -i >/dev/null 2>&1
wineserver -w

fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi; }
regq() { wine reg query "$@" >/dev/null 2>&1; }
drive=$WINEPREFIX/drive_c
list() { (cd "$drive" && find . -path ./windows -prune -o -path './users/*/Temp' -prune -o -path './users/*/AppData/Local/Temp' -prune -o -print | sort); }
# The registry as text, without the lines that change by themselves (times).
registry() { cat "$WINEPREFIX"/system.reg "$WINEPREFIX"/user.reg | grep -v '^#time=\|^\[.*\] [0-9]*$' | grep -v '^$' | sort; }
list > "$tmp/before.txt"
registry > "$tmp/reg-before.txt"

wine "$setup" /S
wineserver -w
dir="$drive/Program Files/Lumo"
check "installed into Program Files" '[ -f "$dir/lumo.exe" ] && [ -f "$dir/uninstall.exe" ]'
# shellcheck disable=SC2034 # read by check's eval
missing=$(cd "$deploy" && find . -type f | while read -r f; do cmp -s "$f" "$dir/$f" || echo "$f"; done)
check "every deployed file installed as it is" '[ -z "$missing" ]'
check "Start menu entry «Бегущая строка»" '[ -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Бегущая строка.lnk" ]'
check ".rtf offers the program (OpenWithProgids)" 'regq "HKLM\\Software\\Classes\\.rtf\\OpenWithProgids" /v Lumo.RtfDocument'
check "the program opens a file it is given" \
  'wine reg query "HKLM\\Software\\Classes\\Lumo.RtfDocument\\shell\\open\\command" /ve 2>/dev/null | grep -q "lumo.exe\" \"%1\""'
check "the program is an application for .rtf" 'regq "HKLM\\Software\\Classes\\Applications\\lumo.exe\\SupportedTypes" /v .rtf'
check "uninstaller registered" 'regq "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumo" /v UninstallString'

wine "$dir/uninstall.exe" /S
wineserver -w
# The uninstaller runs from a copy in the temporary folder; it is done once
# the folder is gone (or after a while).
for _ in $(seq 60); do [ -e "$dir" ] || break; sleep 1; done
list > "$tmp/after.txt"
registry > "$tmp/reg-after.txt"
left=$(diff "$tmp/before.txt" "$tmp/after.txt" || true)
check "no file or folder left behind" '[ -z "$left" ]'
[ -z "$left" ] || echo "$left"
leftreg=$(diff "$tmp/reg-before.txt" "$tmp/reg-after.txt" | grep -i 'lumo\|rtf' || true)
check "no key of the program left in the registry" '[ -z "$leftreg" ]'
[ -z "$leftreg" ] || echo "$leftreg"
exit $fail
