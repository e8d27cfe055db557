#!/usr/bin/env bash
# Takes the AppStream screenshot: the real main window, started from a
# build on a virtual screen, captured alone (no desktop around it).
# Usage: take_screenshot.sh PROGRAM [OUTPUT]
#   (default output: packaging/linux/screenshot-main-window.png, kept in the
#   repository and installed with the program)
set -euo pipefail
program="$(realpath "$1")"
out="$(realpath -m "${2:-$(dirname "${BASH_SOURCE[0]}")/screenshot-main-window.png}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb

cat > "$work/shoot.sh" <<SCRIPT
set -euo pipefail
cd "$work"
"$program" > "$work/program.log" 2>&1 &
pid=\$!
trap 'kill \$pid 2>/dev/null || true; wait \$pid 2>/dev/null || true' EXIT
window="\$(timeout 30 xdotool search --sync --onlyvisible --pid \$pid | head -1)"
sleep 3
import -window "\$window" "$work/shot.png"
SCRIPT
timeout 90 xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/shoot.sh"
# Stripped of time stamps, so that taking it again changes nothing needlessly.
convert "$work/shot.png" -strip "$out"
identify "$out"
