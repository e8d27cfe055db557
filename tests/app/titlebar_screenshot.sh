#!/usr/bin/env bash
# Drives the real program on a virtual screen: pastes the test site's DASH
# page, downloads it with the dialog's defaults, then opens the help menu,
# taking a screenshot after each. Ends by itself.
# Usage: titlebar_screenshot.sh PROGRAM [OUT_FOLDER]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/skip.sh"
needs xvfb xvfb-run
needs imagemagick import convert identify
needs xdotool xdotool
needs xclip xclip
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="$(realpath "$1")"
out="$(realpath -m "${2:-$PWD}")"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A runtime folder of its own: the program runs once per session and would
# otherwise hand over to another test's instance and end.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$work/home/Desktop"

cat > "$work/shoot.sh" <<SCRIPT
set -e
export HOME="$work/home"
/usr/bin/python3 "$here/../site/testsite.py" --lifetime 170 --ignore-stdin > "$work/site.out" &
site=\$!
for _ in \$(seq 1 100); do [ -s "$work/site.out" ] && break; sleep 0.3; done
port=\$(head -1 "$work/site.out")
cd "$here/../../resources"
"$program" &
pid=\$!
sleep 4
# The window is centred: its top-left is at 360,140 on 1920x1080.
printf '%s' "http://127.0.0.1:\$port/dash.html" | xclip -selection clipboard
xdotool mousemove 485 242 click 1
# The dialog is centred too; its Download button is blue at 900,773.
for _ in \$(seq 1 60); do
  blue=\$(import -window root -crop 1x1+900+773 -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1)
  [ "\${blue:5:2}" \> "96" ] && [ "\${blue:1:2}" \< "96" ] && break
  sleep 1
done
xdotool mousemove 900 773 click 1
for _ in \$(seq 1 90); do
  ls "$work/home/Desktop" | grep -q '\.mp4$' && ! ls "$work/home/Desktop" | grep -q -e '\.part' -e '\.temp\.' && break
  sleep 1
done
sleep 2
import -window root "$out/window-download.png"
# The help menu at the menu button, the pointer then on its second entry.
xdotool mousemove 1436 167 click 1
sleep 1
xdotool mousemove 1480 200
sleep 0.3
xdotool mousemove 1482 215
sleep 1
import -window root "$out/window-helpmenu.png"
kill \$pid \$site 2>/dev/null || true
SCRIPT
timeout 180 xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/shoot.sh"
ls "$work/home/Desktop" | grep -q '\.mp4$' || { echo "no download"; exit 1; }

px() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
# The row's thumbnail label (90x90 at 443,310) shows the site's colour-bar
# picture, not the plain placeholder.
convert "$out/window-download.png" -crop 90x90+443+310 +repage "$work/thumb.png"
colours=$(identify -format '%k' "$work/thumb.png")
echo "thumbnail: $colours colours"
[ "$colours" -gt 20 ] || { echo "no thumbnail shown"; exit 1; }
# The bar is #1D2645 across the top; the menu reaches past the window, white on the black screen.
bar=$(px "$out/window-download.png" 1000 165)
menu=$(px "$out/window-helpmenu.png" 1575 300)
echo "title bar $bar, help menu $menu"
[ "$bar" = "29,38,69" ] || { echo "unexpected title bar colour"; exit 1; }
[ "$menu" = "255,255,255" ] || { echo "no help menu"; exit 1; }
echo "screenshots ok: $out/window-download.png $out/window-helpmenu.png"
