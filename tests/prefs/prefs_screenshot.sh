#!/usr/bin/env bash
# Shows the preferences dialog on a virtual screen, takes a screenshot and
# checks that it rendered where and as it should, in the format dialog's style.
# Usage: prefs_screenshot.sh PROGRAM [OUT.png]
set -euo pipefail
program="$(realpath "$1")"
out="$(realpath -m "${2:-$PWD/prefs-shot.png}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"
export XDG_CONFIG_HOME="$work/config" # nothing of the user's is read

cat > "$work/shoot.sh" <<SCRIPT
set -e
cd "$work"
"$program" "$work/ready" &
pid=\$!
for _ in \$(seq 1 90); do
  [ -e "$work/ready" ] && break
  kill -0 \$pid 2>/dev/null || break
  sleep 1
done
[ -e "$work/ready" ] || { echo "the dialog never showed"; kill \$pid 2>/dev/null || true; exit 1; }
import -window root "$out"
wait \$pid
SCRIPT
timeout 150 xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/shoot.sh"

# 520x558 centred on 1920x1080 puts the dialog at 700,261.
convert "$out" -crop 520x558+700+261 +repage "$work/dialog.png"
colours=$(identify -format '%k' "$work/dialog.png")
echo "dialog area: $(identify -format '%wx%h' "$work/dialog.png"), $colours colours"
[ "$colours" -gt 50 ] || { echo "dialog area looks blank"; exit 1; }
px() { convert "$work/dialog.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }
# The panel #F2F2F7 at the left margin, the page white, the OK button blue
# below the page, the screen around black.
background=$(px 20 300); page=$(px 470 440)
button=none
for y in $(seq 490 4 540); do
  IFS=, read -r r g b <<<"$(px 300 "$y")"
  if [ "$b" -gt 150 ] && [ "$r" -lt 150 ]; then button="$r,$g,$b at y $y"; break; fi
done
outside=$(convert "$out" -format '%[fx:int(255*p{690,250}.r)]' info:)
echo "background $background, page $page, OK button $button, outside red $outside"
near() { IFS=, read -r r g b <<<"$1"; IFS=, read -r R G B <<<"$2"
  awk -v r="$r" -v g="$g" -v b="$b" -v R="$R" -v G="$G" -v B="$B" \
    'function d(x){return x<0?-x:x} BEGIN{exit !(d(r-R)<=3 && d(g-G)<=3 && d(b-B)<=3)}'; }
near "$background" "242,242,247" || { echo "unexpected dialog panel"; exit 1; }
[ "$page" = "255,255,255" ] || { echo "unexpected page colour"; exit 1; }
[ "$button" != none ] || { echo "no blue OK button below the page"; exit 1; }
[ "$outside" -lt 30 ] || { echo "dialog not centred on the screen"; exit 1; }
echo "screenshot ok: $out"
