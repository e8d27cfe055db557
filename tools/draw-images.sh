#!/bin/sh
# Redraws every interface image in resources/ from tools/imagepainter.
# Needs a Qt Gui development package, CMake, a C++ compiler, the Carlito font
# and ImageMagick (for the spinner GIF, which Qt cannot write).
#   BUILD_DIR  where the painter is built (default: build-imagepainter)
#   QT_MAJOR   5 (default) or 6
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build-imagepainter}
out=$repo/resources
frames=$build/spinner-frames

cmake -S "$repo/tools/imagepainter" -B "$build" -DQT_MAJOR="${QT_MAJOR:-5}" >/dev/null
cmake --build "$build" -j2 >/dev/null

rm -rf "$frames"
painter=$build/imagepainter
QT_QPA_PLATFORM=offscreen "$painter" "$out" "$frames"

# GIF delays are in hundredths of a second.
delay=$(( $(QT_QPA_PLATFORM=offscreen "$painter" --frame-delay) / 10 ))
# Frames are flat on white; pure white becomes the transparent colour, the
# blended edge pixels stay and look right on the white job row.
convert -delay "$delay" -loop 0 -dispose background "$frames"/frame-*.png \
    -transparent white "$out/loadgif.gif"

echo "images written to $out"
