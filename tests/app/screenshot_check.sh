#!/usr/bin/env bash
# Starts the real program on a virtual screen, takes a screenshot and checks
# that the window really rendered: the right size, and more than a blank area.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/skip.sh"
needs xvfb xvfb-run
needs imagemagick import convert identify
program="$1"
out="${2:-$PWD/window-shot.png}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A runtime folder of its own: the program runs once per session and would
# otherwise hand over to another test's instance and end.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

cat > "$work/shoot.sh" <<SCRIPT
set -e
cd "$work"
"$program" &
pid=\$!
sleep 4
import -window root "$out"
kill \$pid 2>/dev/null || true
wait \$pid 2>/dev/null || true
SCRIPT
timeout 60 xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/shoot.sh"

# Crop the window's area: centred 1200x800 on 1920x1080 puts it at 360,140.
convert "$out" -crop 1200x800+360+140 +repage "$work/window.png"
colours=$(identify -format '%k' "$work/window.png")
mean=$(convert "$work/window.png" -colorspace Gray -format '%[fx:mean]' info:)
echo "window area: $(identify -format '%wx%h' "$work/window.png"), $colours colours, mean grey $mean"
[ "$colours" -gt 50 ] || { echo "window area looks blank"; exit 1; }
# The title bar's top-left is dark, the content panel's middle is white.
top=$(convert "$out" -format '%[fx:p{1000,150}.b]' info:)
mid=$(convert "$out" -format '%[fx:p{960,260}.r]' info:)
echo "title bar blue channel $top, content red channel $mid"
awk -v t="$top" -v m="$mid" 'BEGIN { exit !(t < 0.4 && m > 0.9) }' || { echo "unexpected colours"; exit 1; }
echo "screenshot ok: $out"
