#!/usr/bin/env bash
# Shows the format dialog of a real analysis on a virtual screen, takes a
# screenshot and checks that the dialog rendered where and as it should.
# Usage: dialog_screenshot.sh PROGRAM [OUT.png [--example]]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/skip.sh"
needs xvfb xvfb-run
needs imagemagick import convert identify
program="$(realpath "$1")"
out="$(realpath -m "${2:-$PWD/dialog-shot.png}")"
mode="${3:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/shoot.sh" <<SCRIPT
set -e
cd "$work"
"$program" "$work/ready" $mode &
pid=\$!
for _ in \$(seq 1 120); do
  [ -e "$work/ready" ] && break
  kill -0 \$pid 2>/dev/null || break
  sleep 1
done
[ -e "$work/ready" ] || { echo "the dialog never showed"; kill \$pid 2>/dev/null || true; exit 1; }
import -window root "$out"
wait \$pid
SCRIPT
timeout 180 xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/shoot.sh"

# 520x558 centred on 1920x1080 puts the dialog at 700,261.
convert "$out" -crop 520x558+700+261 +repage "$work/dialog.png"
colours=$(identify -format '%k' "$work/dialog.png")
echo "dialog area: $(identify -format '%wx%h' "$work/dialog.png"), $colours colours"
[ "$colours" -gt 50 ] || { echo "dialog area looks blank"; exit 1; }
# The panel #F2F2F7 at the dialog's left margin, the list panel white, the
# Download button (185,492 in the dialog) blue, and the screen around black.
px() { convert "$work/dialog.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }
background=$(px 20 200); list=$(px 400 250); button=$(px 200 512)
outside=$(convert "$out" -format '%[fx:int(255*p{690,250}.r)]' info:)
echo "background $background, list $list, Download button $button, outside red $outside"
near() { IFS=, read -r r g b <<<"$1"; IFS=, read -r R G B <<<"$2"
  awk -v r="$r" -v g="$g" -v b="$b" -v R="$R" -v G="$G" -v B="$B" \
    'function d(x){return x<0?-x:x} BEGIN{exit !(d(r-R)<=3 && d(g-G)<=3 && d(b-B)<=3)}'; }
near "$background" "242,242,247" || { echo "unexpected dialog panel"; exit 1; }
[ "$list" = "255,255,255" ] || { echo "unexpected list panel"; exit 1; }
IFS=, read -r r g b <<<"$button"
[ "$b" -gt 150 ] && [ "$r" -lt 150 ] || { echo "Download button is not blue"; exit 1; }
[ "$outside" -lt 30 ] || { echo "dialog not where the centring rule puts it"; exit 1; }
echo "screenshot ok: $out"
