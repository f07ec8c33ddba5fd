#!/bin/sh
# Renders the manual's pictures (help/images/*.png) with the program itself,
# offscreen, so they follow the program when it changes:
#   tools/manual_pictures.sh [build folder]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
cmake --build "$build" --target qm-screenshots
QT_QPA_PLATFORM=offscreen "$build/qm-screenshots" "$here/help/images"
