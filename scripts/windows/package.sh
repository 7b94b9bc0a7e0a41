#!/bin/bash
# Makes the NSIS installer and the portable zip of the deployed folder
# BUILD_DIR/deploy/Lumo (build.sh) in BUILD_DIR:
#   lumo-VERSION-setup.exe and lumo-VERSION-portable.zip.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: package.sh BUILD_DIR}" && pwd)
deploy=$build/deploy/Lumo
[ -f "$deploy/lumo.exe" ] || { echo "package.sh: $deploy holds no lumo.exe (make windows)" >&2; exit 1; }

version=$(sed -n 's/^project(Lumo VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
product=$(sed -n 's/^set(LUMO_PRODUCT_VERSION \([0-9.]*\))/\1/p' "$repo/CMakeLists.txt")
work=$build/package
rm -rf "$work"
mkdir -p "$work"

# One line for each file and folder, in NSIS's own words (backslashes).
(
  cd "$deploy"
  find . -mindepth 1 -type d | sort | while read -r d; do
    d=${d#./}
    echo "SetOutPath \"\$INSTDIR\\${d//\//\\}\""
    find "$d" -maxdepth 1 -type f | sort | while read -r f; do
      echo "File \"$deploy/$f\""
    done
  done
  echo "SetOutPath \"\$INSTDIR\""
  find . -maxdepth 1 -type f | sort | while read -r f; do
    echo "File \"$deploy/${f#./}\""
  done
) > "$work/files.nsh"
(
  cd "$deploy"
  find . -type f | sort | while read -r f; do
    f=${f#./}
    echo "Delete \"\$INSTDIR\\${f//\//\\}\""
  done
  find . -mindepth 1 -type d | sort -r | while read -r d; do
    d=${d#./}
    echo "RMDir \"\$INSTDIR\\${d//\//\\}\""
  done
) > "$work/uninstall-files.nsh"

setup=$build/lumo-$version-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -NOCD \
  -DDEPLOY="$deploy" -DOUTFILE="$setup" -DVERSION="$version" -DPRODUCT_VERSION="$product" \
  -DICON="$build/windows/lumo.ico" -X"!addincludedir $work" \
  "$repo/windows/installer.nsi"

zip=$build/lumo-$version-portable.zip
rm -f "$zip"
(cd "$build/deploy" && zip -q -r -X "$zip" Lumo)
echo "$setup"
echo "$zip"
