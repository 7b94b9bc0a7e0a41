#!/bin/bash
# Cross-builds Qt for 64-bit Windows from Debian's own Qt source packages, of
# the same version as the host's Qt, so that the host's moc, rcc and uic
# (QT_HOST_PATH=/usr) serve the cross build. Prints the install folder.
#
# Only qtbase, and of it only the modules the program and its tests use: Core,
# Gui, Widgets, Network (QTcpSocket) and Test. No OpenGL (Widgets draws with
# the raster engine), no SQL, D-Bus, printing, examples or tests. The Windows
# build needs neither Qt's SVG module (its pictures are PNGs rendered from the
# SVGs at build time by the host's Qt) nor QtSerialPort (it talks to a serial
# port through Windows' own comm calls), so Qt for Windows is made from the
# one source package that every Debian mirror serves with its binaries.
#
# Shared, not static: the suite is some forty test programs, each of which
# would link all of Qt again when static; shared Qt DLLs are linked once, the
# plugins (qwindows) load as they do on any Windows machine, and
# shipping Qt as replaceable DLLs is what its LGPL licence asks for.
#
# The result goes to a cache folder outside the repository, keyed by Qt's
# version and these options, and is built only when it is not there yet.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cache=${LUMO_WINDOWS_CACHE:-$HOME/.cache/lumo-windows}
jobs=${JOBS:-2}

qtver=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/[+~-].*//')
toolchain=$repo/cmake/mingw-w64-x86_64.cmake

# Everything that changes the result goes into the key.
QTBASE_OPTS=(
  -release -shared -xplatform win32-g++
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-openssl -no-icu
  -no-feature-sql -no-feature-printsupport -no-feature-concurrent -no-feature-xml
  -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz
)
# RECIPE names a change to how the build is made that the options do not show.
RECIPE=2
key=$( { echo "$qtver"; echo "${QTBASE_OPTS[*]}"; echo "$RECIPE"; cat "$toolchain";
         x86_64-w64-mingw32-g++-posix --version | head -1; } | sha256sum | cut -c1-12)
prefix=$cache/qt-$qtver-$key
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

src=$cache/src
work=$cache/build-$qtver-$key
mkdir -p "$work"

# qtbase: the configure script, with the host's tools.
if [ ! -f "$work/qtbase/.installed" ]; then
  bash "$here/fetch-qt-sources.sh" "$src" qt6-base >&2
  qsrc=$(ls -d "$src"/qt6-base-*/ | head -1)
  # Debian's source leaves out the Wintab header (src/3rdparty/wintab, whose
  # licence is not free), which the Windows platform plugin includes for
  # drawing tablets. The plugin is built without Wintab: an editor of one
  # line of text has no use for a pen's pressure, and Windows' own pen input
  # (WM_POINTER) stays.
  plugin=$qsrc/src/plugins/platforms/windows
  if [ ! -f "$qsrc/src/3rdparty/wintab/wintab.h" ] && ! grep -q 'lumo: without Wintab' "$plugin/CMakeLists.txt"; then
    sed -i 's/QT_CONFIG(tabletevent)/0 \/\* lumo: without Wintab \*\//' "$plugin/qwindowscontext.cpp"
    sed -i '/^#if QT_CONFIG(tabletevent)$/{N;s/^#if QT_CONFIG(tabletevent)\n#  include "qwindowstabletsupport.h"/#if 0 \/\* lumo: without Wintab \*\/\n#  include "qwindowstabletsupport.h"/}' \
      "$plugin/qwindowspointerhandler.cpp"
    # The Direct2D plugin builds the same sources.
    for lists in "$plugin/CMakeLists.txt" "$plugin/../direct2d/CMakeLists.txt"; do
      sed -i 's/^qt_internal_extend_target(\(QWindows[A-Za-z2]*IntegrationPlugin\) CONDITION QT_FEATURE_tabletevent$/# lumo: without Wintab\nqt_internal_extend_target(\1 CONDITION FALSE/' \
        "$lists"
    done
    grep -q 'lumo: without Wintab' "$plugin/CMakeLists.txt" "$plugin/../direct2d/CMakeLists.txt" \
      || { echo "build-qt.sh: the Wintab patch did not apply" >&2; exit 1; }
  fi
  mkdir -p "$work/qtbase" && cd "$work/qtbase"
  # A build that was interrupted goes on where it stopped.
  if [ ! -f build.ninja ]; then
    "${qsrc}configure" -prefix "$prefix" "${QTBASE_OPTS[@]}" \
      -qt-host-path /usr -- -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2
  fi
  cmake --build . --parallel "$jobs" >&2
  cmake --install . >&2
  touch .installed
fi

# giflib for lumo-cli's GIF writer: Debian's source, built as a static
# library into the same prefix (a handful of C files; its own makefile builds
# for Linux only).
if [ ! -f "$prefix/lib/libgif.a" ]; then
  bash "$here/fetch-qt-sources.sh" "$src" giflib >&2
  gsrc=$(ls -d "$src"/giflib-*/ | head -1)
  rm -rf "$work/giflib" && mkdir -p "$work/giflib" && cd "$work/giflib"
  for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    x86_64-w64-mingw32-gcc-posix -O2 -c "$gsrc/$f.c" -o "$f.o" >&2
  done
  x86_64-w64-mingw32-ar rcs libgif.a ./*.o
  install -m 644 libgif.a "$prefix/lib/"
  install -m 644 "$gsrc/gif_lib.h" "$prefix/include/"
fi

# Google Benchmark for the benchmarks of bench/ (the board's pace in the
# window): Debian's source, built with the same compilers into the prefix.
if [ ! -f "$prefix/lib/libbenchmark.a" ]; then
  bash "$here/fetch-qt-sources.sh" "$src" benchmark >&2
  bsrc=$(ls -d "$src"/benchmark-*/ | head -1)
  rm -rf "$work/benchmark"
  cmake -S "$bsrc" -B "$work/benchmark" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DGIT_VERSION="$(cd "$bsrc" && dpkg-parsechangelog -S Version | sed 's/-[^-]*$//')" \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF >&2
  cmake --build "$work/benchmark" --parallel "$jobs" >&2
  cmake --install "$work/benchmark" >&2
fi

touch "$prefix/.complete"
echo "$prefix"
