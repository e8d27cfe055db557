#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing run
build 5 "$REPO/build/qt5" -DQUILLOW_BUILD_TESTS=OFF -DQUILLOW_BUILD_BENCH=OFF

cd "$REPO/resources"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting on a virtual screen (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$REPO/build/qt5/src/quillow" "$@"
fi
exec "$REPO/build/qt5/src/quillow" "$@"
