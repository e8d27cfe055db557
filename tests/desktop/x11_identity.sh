#!/usr/bin/env bash
# On a virtual X11 screen: the window's WM_CLASS class part is what the menu
# entry's StartupWMClass names (or the desktop could not tie the window to
# its entry), and a later start's startup id reaches the running window.
# Usage: x11_identity.sh PROGRAM DESKTOP_FILE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/skip.sh"
needs xvfb xvfb-run
needs xdotool xdotool
needs x11-utils xprop
program="$1"
desktop="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
wanted="$(sed -n 's/^StartupWMClass=//p' "$desktop")"
[ -n "$wanted" ] || { echo "FAIL: no StartupWMClass in $desktop"; exit 1; }
printf '%s\n' "$wanted" > "$work/wanted"

cat > "$work/check.sh" <<SCRIPT
set -euo pipefail
"$program" > "$work/first.log" 2>&1 &
pid=\$!
trap 'kill \$pid 2>/dev/null || true; wait \$pid 2>/dev/null || true' EXIT
window="\$(timeout 30 xdotool search --sync --onlyvisible --pid \$pid | head -1)"
xprop -id "\$window" WM_CLASS > "$work/wm_class"
# A later start from a launcher that watches for its startup id.
DESKTOP_STARTUP_ID="quillow-check_TIME4242" timeout 60 "$program"
for i in \$(seq 50); do
  xprop -id "\$window" _NET_STARTUP_ID > "$work/startup_id" 2>&1 || true
  grep -q quillow-check "$work/startup_id" && break
  sleep 0.1
done
SCRIPT
timeout 120 xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/check.sh"

cat "$work/wm_class"
# WM_CLASS(STRING) = "instance", "Class"
got="$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p' "$work/wm_class")"
[ "$got" = "$wanted" ] || { echo "FAIL: WM_CLASS class part '$got', StartupWMClass '$wanted'"; exit 1; }
cat "$work/startup_id"
grep -q '"quillow-check_TIME4242"' "$work/startup_id" || { echo "FAIL: the running window did not take the startup id"; exit 1; }
echo "x11 identity ok: $wanted"
