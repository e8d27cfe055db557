#!/usr/bin/env bash
# Takes the Windows program's screenshots: the main window after a paste,
# the format dialog, a list dialog and the sign-in dialog, drawn by the real
# program under wine with Qt's `windows` platform on a virtual screen (the
# test program tests/app/screenshots.cpp, which needs no engine).
# Usage: take_screenshots.sh [OUTPUT_FOLDER]   (default: packaging/windows)
# after scripts/windows.sh has built build/windows/tree. Ends by itself.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
tree="$repo/build/windows/tree"
program="$tree/tests/screenshots.exe"
[ -f "$program" ] || { echo "no $program: run scripts/windows.sh first" >&2; exit 2; }
qt="$(sed -n 's/^Qt5Core_DIR:PATH=\(.*\)\/lib\/cmake\/Qt5Core$/\1/p' "$tree/CMakeCache.txt")"
out="$(realpath -m "${1:-$here}")"
work="$(mktemp -d)"
trap 'WINEPREFIX="$work/wine" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$out" "$work/shots"
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1 && wineserver -w
# Calibri is Windows' own; Carlito has its metrics, so labels fit as they do there.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Calibri /d Carlito /f >/dev/null 2>&1
QT_QPA_PLATFORM=windows timeout 120 xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$repo/scripts/wine_test.sh" "$qt/bin" "$tree/plugins" "$program" "$(winepath -w "$work/shots")"
for shot in main-window format-dialog list-dialog sign-in-dialog; do
  cp "$work/shots/$shot.png" "$out/screenshot-$shot.png"
done
ls -l "$out"/screenshot-*.png
