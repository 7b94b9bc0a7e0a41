#!/bin/bash
# Gathers what the Windows programs need into BUILD_DIR/deploy/Lumo: the two
# programs, Qt's Russian texts, the Qt plugins they load, and every DLL they
# and the plugins link that is not part of Windows (Qt's, and the MinGW
# runtime's), found by reading their import tables.
#   deploy.sh BUILD_DIR QT_PREFIX
set -euo pipefail
build=${1:?usage: deploy.sh BUILD_DIR QT_PREFIX}
qt=${2:?usage: deploy.sh BUILD_DIR QT_PREFIX}
out=$build/deploy/Lumo
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
search=("$qt/bin" "$gcc_dir" /usr/x86_64-w64-mingw32/lib)

rm -rf "$out"
mkdir -p "$out"
cp "$build/bin/lumo.exe" "$build/bin/lumo-cli.exe" "$build/bin/qtbase_ru.qm" "$out/"
# The windows platform for the editor, offscreen for lumo-cli; the native
# style. The pictures are PNGs built into the programs, which Qt reads
# without a plugin.
for plugin in platforms/qwindows platforms/qoffscreen styles/qwindowsvistastyle; do
  mkdir -p "$out/$(dirname "$plugin")"
  cp "$qt/plugins/$plugin.dll" "$out/$plugin.dll"
done

# The DLLs each file imports, until nothing new turns up; a name found in
# none of the folders is Windows' own.
queue=("$out"/*.exe "$out"/*/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    [ -e "$out/$dll" ] && continue
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$out/$dll"
        queue+=("$out/$dll")
        break
      fi
    done
  done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
# Without their symbols: the release's DLLs of Qt and of the compilers' runtime
# come with them, and would make the installer several times larger.
x86_64-w64-mingw32-strip --strip-unneeded "$out"/*.exe "$out"/*.dll "$out"/*/*.dll
echo "Deployed into $out:"
(cd "$out" && find . -type f | sort)
