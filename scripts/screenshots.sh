#!/usr/bin/env bash
# Takes pictures of the main window (new, and with a coloured text running on
# the board) and the About box in a real X server (Xvfb) and saves them in
# docs/, with a sheet of the toolbar pictures and the board on a screen of
# scale 2.
# Usage: scripts/screenshots.sh [build-dir]
set -euo pipefail

cd "$(dirname "$0")/.."
BUILD=${1:-build}

cmake -S . -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j2 --target lumo_screenshots lumo_board_screenshot
mkdir -p docs

# xvfb-run -s replaces its default screen option, so the screen is given here.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$BUILD/bin/lumo_screenshots" docs
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$BUILD/bin/lumo_board_screenshot" docs/board-scale2.png
ls -l docs/main-window.png docs/about.png docs/pictures.png docs/running-board.png docs/board-scale2.png
