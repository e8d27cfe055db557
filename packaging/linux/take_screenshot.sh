#!/usr/bin/env bash
# Takes the AppStream screenshot: the real main window on a virtual screen,
# captured alone (no desktop around it), with four real downloads from our
# own test site (tests/site/testsite.py, on 127.0.0.1 only): two completed
# with their thumbnails, one downloading (the site throttled, so progress and
# speed show) and one paused.
#
# The window is driven by keptjobs_program, the test build's program that
# starts the window as main() does and takes row commands on its standard
# input (tests/jobs/keptjobs_program.cpp). Build it with
#   cmake -S . -B build/qt5 -DQT_MAJOR=5 -DQUILLOW_BUILD_TESTS=ON
#   cmake --build build/qt5 --target keptjobs_program
# Usage: take_screenshot.sh BUILD_DIR [OUTPUT]
#   (default output: packaging/linux/screenshot-main-window.png, kept in the
#   repository and installed with the program)
# Needs xvfb, xdotool and imagemagick (scripts/common.sh installs them).
# Ends by itself within three minutes.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="$(realpath "$1")/tests/keptjobs_program"
[ -x "$program" ] || { echo "no $program: build the target keptjobs_program first" >&2; exit 2; }
out="$(realpath -m "${2:-$here/screenshot-main-window.png}")"
site_script="$here/../../tests/site/testsite.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Folders of its own: nothing of the user's kept jobs, cache or session.
mkdir -m 700 "$work/runtime"
mkdir -p "$work/home" "$work/downloads"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
  XDG_CACHE_HOME="$work/home/cache" XDG_CONFIG_HOME="$work/home/config" QT_QPA_PLATFORM=xcb \
  QUILLOW_ENGINE_RELEASES=http://127.0.0.1:9/no-release-host QUILLOW_DENO_RELEASES=http://127.0.0.1:9/no-release-host

cat > "$work/shoot.sh" <<SCRIPT
set -euo pipefail
cd "$work"
/usr/bin/python3 "$site_script" --lifetime 170 --ignore-stdin > site.out 2> site.err &
site=\$!
for _ in \$(seq 1 100); do [ -s site.out ] && break; sleep 0.3; done
port=\$(head -1 site.out)
[ -n "\$port" ] || { echo "the test site did not start" >&2; cat site.err >&2; exit 1; }
base="http://127.0.0.1:\$port"
control() { /usr/bin/python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=10).read()' "\$base/_control/\$1"; }
# The DASH streams of the last two rows come slowly; the first two rows,
# a plain file and HLS, at full speed.
control 'throttle?rate=24000&path=/dash/'

mkfifo commands
"$program" "$work/downloads" \
  "\$base/titled.html?title=Harbor%20Lights%20at%20Dusk&content=pieces" \
  "\$base/titled.html?title=Morning%20Market%20Walk&content=hls" \
  "\$base/titled.html?title=Sunrise%20over%20the%20Bay" \
  "\$base/titled.html?title=City%20Tram%20Ride%2C%20the%20Full%20Route" \
  < commands > rows.log 2> program.err &
pid=\$!
exec 3> commands
trap 'exec 3>&-; kill \$pid \$site 2>/dev/null || true; wait \$pid \$site 2>/dev/null || true' EXIT

# The latest line the program wrote for row N: "row N LOOK BAR ...".
row() { grep "^row \$1 " rows.log | tail -1 || true; }
look() { row "\$1" | cut -d' ' -f3; }
bar() { row "\$1" | cut -d' ' -f4; }
wait_for() { # wait_for SECONDS CONDITION...
  local until=\$((SECONDS + \$1)); shift
  until "\$@"; do
    [ \$SECONDS -lt \$until ] || { echo "gave up waiting for: \$*" >&2; cat rows.log program.err >&2; exit 1; }
    sleep 0.2
  done
}
busy() { [ "\$(look \$1)" = downloading ] && [ "\$(bar \$1)" -ge \$2 ]; }
wait_for 120 busy 4 30
echo "pause 4" >&3
done_rows() { [ "\$(look 1)" = completed ] && [ "\$(look 2)" = completed ] && [ "\$(look 4)" = paused ]; }
wait_for 60 done_rows
wait_for 60 busy 3 50
# The speed shown is a running figure: let it settle a moment.
sleep 1
window="\$(timeout 30 xdotool search --onlyvisible --pid \$pid | head -1)"
import -window "\$window" shot.png
cat rows.log
SCRIPT
timeout 180 xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/shoot.sh"
# Stripped of time stamps, so that taking it again changes nothing needlessly.
convert "$work/shot.png" -strip "$out"
identify "$out"
