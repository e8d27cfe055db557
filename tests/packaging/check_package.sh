#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh made: its file list, its
# control data, lintian, that apt can resolve its dependencies, and that the
# program unpacked from it, started from an empty folder, shows its window on
# a virtual screen and analyses a page of our test site.
# Usage: check_package.sh [PACKAGE_DIR [TREE]]   (default: build/package and
# the tree package.sh built it from by default, PACKAGE_DIR/tree)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
out="$(realpath "${1:-$repo/build/package}")"
settings="${2:-$out/tree}/src/generated/buildsettings.h"
setting() { sed -n "s/.*\\b$1 = \"\\(.*\\)\";/\\1/p" "$settings"; }
id="$(setting applicationId)"
version="$(setting applicationVersion)"
deb="$out/quillow_${version}_$(dpkg --print-architecture).deb"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -n "$id" ] && [ -f "$deb" ] || fail "no package for '$id' $version in $out"

# ---- control data and file list ----
[ "$(dpkg-deb -f "$deb" Package)" = quillow ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends="$(dpkg-deb -f "$deb" Depends)"
# What the program loads at run time without linking it: the engine, the
# merger, the Python it embeds, and the image plugins that read WebP thumbnails;
# with them, one the program links: the OpenPGP library that checks engine releases.
for dep in yt-dlp ffmpeg 'python3\.[0-9]+' 'libpython3\.[0-9]+' libqt5widgets5 qt5-image-formats-plugins librnp0; do
  grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
grep -Eq '(^|, )yt-dlp \(>= 2023\.03\.04\)(,|$)' <<<"$depends" || fail "Depends lacks the oldest engine accepted: $depends"
# The metric twin of the interface's font.
recommends="$(dpkg-deb -f "$deb" Recommends)"
grep -Eq "(^|, )fonts-crosextra-carlito( |,|$)" <<<"$recommends" || fail "Recommends lacks fonts-crosextra-carlito: $recommends"
grep -Eq "(^|, )python3-secretstorage( |,|$)" <<<"$recommends" || fail "Recommends lacks python3-secretstorage: $recommends"
{
  echo ./usr/bin/quillow
  echo "./usr/share/applications/$id.desktop"
  echo "./usr/share/metainfo/$id.metainfo.xml"
  for size in 16 24 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/$id.png"; done
  echo ./usr/share/man/man1/quillow.1.gz
  echo ./usr/share/doc/quillow/copyright
  echo ./usr/share/doc/quillow/changelog.gz
  echo ./usr/share/quillow/screenshots/main-window.png
} | sort > "$work/expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort > "$work/files"
diff -u "$work/expected" "$work/files" || fail "file list"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' || fail "files not owned by root"

# ---- Debian's own checks ----
lintian --fail-on error,warning --info "$deb" 2> >(grep -v 'root privileges' >&2) || fail "lintian"
apt-get install --simulate "$deb" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot install it"; }

# ---- the unpacked program ----
root="$work/root"
dpkg-deb -x "$deb" "$root"
mkdir -p "$work/empty" "$work/home/Desktop"
# A runtime folder of its own: the program runs once per session and would
# otherwise hand over to a running instance and end.
mkdir -m 700 "$work/runtime"
cat > "$work/run.sh" <<SCRIPT
set -e
export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/runtime"
# Its engine update asks a loopback port where nothing listens.
export QUILLOW_ENGINE_RELEASES=http://127.0.0.1:9/no-release-host
export QUILLOW_DENO_RELEASES=http://127.0.0.1:9/no-release-host
/usr/bin/python3 "$repo/tests/site/testsite.py" --lifetime 100 --ignore-stdin > "$work/site.out" &
site=\$!
for _ in \$(seq 1 100); do [ -s "$work/site.out" ] && break; sleep 0.3; done
port=\$(head -1 "$work/site.out")
echo "\$port" > "$work/port"
cd "$work/empty"
"$root/usr/bin/quillow" > "$work/program.log" 2>&1 &
pid=\$!
for _ in \$(seq 1 40); do
  xdotool search --onlyvisible --classname quillow > /dev/null && break
  sleep 0.5
done
sleep 1
import -window root "$out/unpacked-window.png"
printf '%s' "http://127.0.0.1:\$port/dash.html" | xclip -selection clipboard
xdotool mousemove 485 242 click 1
# A successful analysis opens the format dialog: its Download button is
# blue at 900,773.
found=0
for _ in \$(seq 1 60); do
  blue=\$(import -window root -crop 1x1+900+773 -depth 8 txt:- | grep -o '#[0-9A-F]\\{6\\}' | head -1)
  if [ "\${blue:5:2}" \\> "96" ] && [ "\${blue:1:2}" \\< "96" ]; then found=1; break; fi
  sleep 1
done
import -window root "$out/unpacked-dialog.png"
/usr/bin/python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1], timeout=5).read().decode())' \
  "http://127.0.0.1:\$port/_control/count?path=/dash/manifest.mpd" > "$work/manifest-count" || true
kill \$pid \$site 2>/dev/null || true
wait \$pid 2>/dev/null || true
[ \$found = 1 ]
SCRIPT
timeout 150 xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/run.sh" || {
  cat "$work/program.log"; fail "the unpacked program did not analyse the page"; }

# The title bar's logo comes from the images compiled into the program: the
# folder it started from has none.
logo="$(convert "$out/unpacked-window.png" -crop 315x49+395+141 +repage -format '%k' info:)"
[ "$logo" -gt 20 ] || fail "no logo in the title bar ($logo colours)"
[ "$(cat "$work/manifest-count")" -ge 1 ] || fail "the engine did not read the page's manifest"
echo "package ok: $deb ($id $version)"
