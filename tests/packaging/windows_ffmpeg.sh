#!/usr/bin/env bash
# The package's ffmpeg.exe and ffprobe.exe under wine, on the work the engine
# gives them: a merge of separate video and audio by stream copy, an MPEG-TS
# remux into MP4, WebVTT subtitles embedded as mov_text, a WebP thumbnail
# converted to PNG and JPEG, MP3 by LAME at 128 kbit/s, an HLS stream
# fetched from a loopback server; and they load no DLL but Windows' own.
#
#   tests/packaging/windows_ffmpeg.sh [BIN]
#
# BIN is the folder of ffmpeg.exe and ffprobe.exe (built, or taken from the
# cache, by scripts/windows-ffmpeg.sh when not given). The inputs are made
# by this machine's ffmpeg. Ends as skipped (77) without wine.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${1:-}"

source "$repo/tests/support/skip.sh"
needs wine wine
needs ffmpeg ffmpeg
needs mingw-w64 x86_64-w64-mingw32-objdump
if [ -z "$bin" ]; then
  source "$repo/scripts/common.sh"
  source "$repo/scripts/windows-ffmpeg.sh"
  set +e
  prefix="$(ffmpeg_for_windows)" || { echo "FAIL: ffmpeg for Windows did not build"; exit 1; }
  bin="$prefix/bin"
fi
for exe in ffmpeg.exe ffprobe.exe; do
  [ -f "$bin/$exe" ] || { echo "FAIL: no $exe in $bin"; exit 1; }
done

work="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
passed=0 failed=0
result() {
  if [ "$1" = 0 ]; then echo "ok   $2"; passed=$((passed + 1)); else echo "FAIL $2"; failed=$((failed + 1)); fi
}

export WINEPREFIX="${WINEPREFIX:-$work/wine}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
winpath() { echo "Z:${1//\//\\}"; }
# The programs as the engine starts them: standard input a pipe, output
# through pipes; bounded in time.
win() {
  local exe="$1"; shift
  echo | timeout 300 wine "$bin/$exe" "$@" 2>"$work/stderr" | cat
  local status="${PIPESTATUS[1]}"
  [ "$status" = 0 ] || tail -n 5 "$work/stderr" >&2
  return "$status"
}
ffmpeg_win() { win ffmpeg.exe -hide_banner -nostdin -y "$@" >/dev/null; }
# probe FILE ENTRIES: ffprobe.exe's view, one stream a line, fields by commas.
probe() {
  win ffprobe.exe -v error -show_entries "stream=$2" -of csv=p=0 "$(winpath "$1")" | tr -d '\r'
}
# expect WHAT ACTUAL EXPECTED
expect() {
  [ "$2" = "$3" ] && { result 0 "$1"; return; }
  result 1 "$1"
  printf '  expected: %s\n  got:      %s\n' "$3" "$2"
}

# The inputs, of the size a download has: 20 s of 720p H.264 alone in MP4,
# the AAC audio alone in m4a, both in an MPEG-TS as HLS serves them, a
# thumbnail in WebP, subtitles in WebVTT.
host() { ffmpeg -hide_banner -nostdin -loglevel error -y "$@"; }
host -f lavfi -i testsrc2=size=1280x720:rate=30 -t 20 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  -an "$work/video.mp4" &&
host -f lavfi -i sine=frequency=440:sample_rate=44100 -t 20 -c:a aac -b:a 128k "$work/audio.m4a" &&
host -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 20 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -f mpegts "$work/stream.ts" &&
host -f lavfi -i testsrc2=size=1280x720 -frames:v 1 -c:v libwebp "$work/thumb.webp" ||
  { echo "FAIL: this machine's ffmpeg could not make the inputs"; exit 1; }
cat > "$work/subs.vtt" <<'EOF'
WEBVTT

00:00:01.000 --> 00:00:04.000
The first line, with an accent: café

00:00:05.500 --> 00:00:09.000
<b>The second</b> line
EOF

out="$(win ffmpeg.exe -version | tr -d '\r')"
status=$?
echo "$out" | head -n 1
[ "$status" = 0 ] && [[ "$out" == *"--enable-libmp3lame"* ]] && [[ "$out" != *"--enable-gpl"* ]]
result $? "ffmpeg.exe -version runs, with LAME and without the GPL"
win ffprobe.exe -version | grep -q '^ffprobe version'
result $? "ffprobe.exe -version runs"
# The licence the notes name is the one the build reports.
win ffmpeg.exe -hide_banner -L | grep -q "GNU Lesser General Public" && grep -q "Lesser General Public License" "$bin/NOTES.txt"
result $? "the build and its notes both say LGPL"

ffmpeg_win -i "$(winpath "$work/video.mp4")" -i "$(winpath "$work/audio.m4a")" -c copy -map 0:v:0 -map 1:a:0 \
  -movflags +faststart "$(winpath "$work/merged.mp4")"
result $? "video and audio merged by stream copy"
expect "the merged file holds H.264 video and AAC audio" \
  "$(probe "$work/merged.mp4" codec_name,codec_type,width,height | paste -sd' ')" \
  "h264,video,1280,720 aac,audio"
# Stream copy keeps every packet: the same video bytes as the input's.
[ "$(ffprobe -v error -select_streams v -show_entries packet=size -of csv=p=0 "$work/merged.mp4" | md5sum)" = \
  "$(ffprobe -v error -select_streams v -show_entries packet=size -of csv=p=0 "$work/video.mp4" | md5sum)" ]
result $? "the merged video has every packet of the input"

ffmpeg_win -i "$(winpath "$work/stream.ts")" -c copy -bsf:a aac_adtstoasc -f mp4 "$(winpath "$work/remuxed.mp4")"
result $? "MPEG-TS remuxed into MP4 with aac_adtstoasc"
expect "the remuxed file holds H.264 and AAC, 20 s long" \
  "$(win ffprobe.exe -v error -show_entries format=duration -of csv=p=0 "$(winpath "$work/remuxed.mp4")" |
     tr -d '\r' | awk '{ printf "%.0f s", $1 }') $(probe "$work/remuxed.mp4" codec_name | paste -sd' ')" \
  "20 s h264 aac"
# This machine's ffmpeg decodes it whole, without an error.
[ -z "$(ffmpeg -nostdin -v error -i "$work/remuxed.mp4" -f null - 2>&1)" ]
result $? "the remuxed file decodes without an error"

ffmpeg_win -i "$(winpath "$work/merged.mp4")" -i "$(winpath "$work/subs.vtt")" -map 0 -map 1 -c copy -c:s mov_text \
  -metadata:s:s:0 language=eng "$(winpath "$work/subbed.mp4")"
result $? "WebVTT subtitles embedded as mov_text"
expect "the file holds the video, the audio and a mov_text stream" \
  "$(probe "$work/subbed.mp4" codec_name | paste -sd' ')" "h264 aac mov_text"
ffmpeg_win -i "$(winpath "$work/subbed.mp4")" -map 0:s:0 -c:s srt "$(winpath "$work/back.srt")"
grep -q "café" "$work/back.srt" && grep -q "00:00:05,500 --> 00:00:09,000" "$work/back.srt"
result $? "the embedded subtitles come back out as SubRip with their text and times"

# In the engine's form: the input read as a single image, the output
# written as one, JPEG's frames made whole files.
ffmpeg_win -f image2 -pattern_type none -i "$(winpath "$work/thumb.webp")" -update 1 "$(winpath "$work/thumb.png")"
result $? "the WebP thumbnail converted to PNG"
expect "the PNG thumbnail" "$(probe "$work/thumb.png" codec_name,width,height)" "png,1280,720"
ffmpeg_win -f image2 -pattern_type none -i "$(winpath "$work/thumb.webp")" -update 1 -bsf:v mjpeg2jpeg \
  "$(winpath "$work/thumb.jpg")"
result $? "the WebP thumbnail converted to JPEG"
expect "the JPEG thumbnail" "$(probe "$work/thumb.jpg" codec_name,width,height)" "mjpeg,1280,720"

ffmpeg_win -i "$(winpath "$work/audio.m4a")" -vn -c:a libmp3lame -b:a 128k "$(winpath "$work/audio.mp3")"
result $? "the audio encoded as MP3 by LAME"
expect "the MP3 at 128 kbit/s, all 20 s of it" \
  "$(probe "$work/audio.mp3" codec_name,bit_rate) $(win ffprobe.exe -v error -show_entries format=duration \
     -of csv=p=0 "$(winpath "$work/audio.mp3")" | tr -d '\r' | awk '{ printf "%.0f s", $1 }')" \
  "mp3,128000 20 s"

# HLS over HTTP from a loopback server, as the engine hands a stream to
# ffmpeg to fetch: the playlist, its segments, the remux into MP4.
mkdir -p "$work/hls"
host -i "$work/stream.ts" -c copy -f hls -hls_time 4 -hls_list_size 0 "$work/hls/index.m3u8" ||
  { echo "FAIL: this machine's ffmpeg could not make the HLS stream"; exit 1; }
timeout 120 python3 - "$work" <<'PY' &
import functools, http.server, os, sys
work = sys.argv[1]
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                         functools.partial(Handler, directory=os.path.join(work, "hls")))
with open(os.path.join(work, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(work, "port.tmp"), os.path.join(work, "port"))
server.serve_forever()
PY
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "FAIL: the HTTP server did not start"; exit 1; }
ffmpeg_win -i "http://127.0.0.1:$(cat "$work/port")/index.m3u8" -c copy -bsf:a aac_adtstoasc \
  "$(winpath "$work/fetched.mp4")"
result $? "an HLS stream fetched over HTTP from 127.0.0.1 and remuxed"
kill "$server" 2>/dev/null
expect "the fetched file holds H.264 and AAC, 20 s long" \
  "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/fetched.mp4" |
     awk '{ printf "%.0f s", $1 }') $(probe "$work/fetched.mp4" codec_name | paste -sd' ')" \
  "20 s h264 aac"

for exe in ffmpeg.exe ffprobe.exe; do
  others="$(x86_64-w64-mingw32-objdump -p "$bin/$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
    grep -viE '^(kernel32|user32|advapi32|bcrypt|secur32|crypt32|ncrypt|ws2_32|shell32|shlwapi|ole32|oleaut32|gdi32|psapi|msvcrt)\.dll$')"
  [ -z "$others" ] || echo "  $exe needs: $others"
  result "$([ -z "$others" ]; echo $?)" "$exe needs no DLL beyond Windows' own"
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
