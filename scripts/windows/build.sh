#!/bin/bash
# Cross-builds lumo.exe and lumo-cli.exe (and, with --tests, the test suite)
# into BUILD_DIR with the Qt for Windows of build-qt.sh, and deploys the
# programs with the DLLs and plugins they need into BUILD_DIR/deploy/Lumo.
#   build.sh HOST_BUILD_DIR BUILD_DIR [--tests]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
host=${1:?usage: build.sh HOST_BUILD_DIR BUILD_DIR [--tests]}
build=${2:?usage: build.sh HOST_BUILD_DIR BUILD_DIR [--tests]}
tests=${3:-}
jobs=${JOBS:-2}

qt=$(bash "$here/build-qt.sh")

# The icon is rendered by the host build's renderer.
cmake --build "$host" --parallel "$jobs" --target lumo_render_icon

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Qt's toolchain file adds the Qt for Windows to the paths searched and loads
# ours, which names the compilers.
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
  -DLUMO_HOST_RENDER_ICON="$(cd "$host" && pwd)/bin/lumo_render_icon" \
  -Dbenchmark_DIR="$qt/lib/cmake/benchmark" \
  "${launcher[@]}" ${LUMO_WERROR:+-DLUMO_WERROR=$LUMO_WERROR}

if [ "$tests" = --tests ]; then
  cmake --build "$build" --parallel "$jobs"
else
  cmake --build "$build" --parallel "$jobs" --target lumo lumo-cli lumo_qt_translations
fi
bash "$here/deploy.sh" "$build" "$qt"
