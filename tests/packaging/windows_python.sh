#!/usr/bin/env bash
# The package's Python under wine: the engine imports (the one-line import,
# then every module of its package), the extension modules work, the path is
# sealed by the ._pth file, and an HTTPS request to a loopback server with a
# test certificate verifies it.
#
#   tests/packaging/windows_python.sh [RUNTIME [ENGINE_PARENT]]
#
# RUNTIME is the package's Python folder (built, or taken from the cache,
# by scripts/windows-python.sh when not given); ENGINE_PARENT the folder
# that holds the yt_dlp package to pack into the engine file (the one this
# machine's python3 imports when not given). Ends as skipped (77) without
# wine.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
runtime="${1:-}"
engine_parent="${2:-}"

source "$repo/tests/support/skip.sh"
needs wine wine
needs openssl openssl
if [ -z "$runtime" ]; then
  source "$repo/scripts/common.sh"
  source "$repo/scripts/windows-python.sh"
  set +e
  prefix="$(python_for_windows)" || { echo "FAIL: Python for Windows did not build"; exit 1; }
  runtime="$prefix/runtime"
fi
[ -f "$runtime/python.exe" ] || { echo "FAIL: no python.exe in $runtime"; exit 1; }

work="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
passed=0 failed=0
result() {
  if [ "$1" = 0 ]; then echo "ok   $2"; passed=$((passed + 1)); else echo "FAIL $2"; failed=$((failed + 1)); fi
}

# A copy of the package, with the engine file beside python.exe and named in
# the ._pth file, as the program's folder will have it.
cp -r "$runtime" "$work/py"
/usr/bin/python3 "$repo/tests/support/make_zipapp.py" "$work/py/yt-dlp.zip" ${engine_parent:+"$engine_parent"} \
  > "$work/engine-version" || { echo "FAIL: the engine file could not be made"; exit 1; }
echo "yt-dlp.zip" >> "$work/py/python311._pth"
echo "Engine $(cat "$work/engine-version"), Python from $runtime"

# A yt_dlp that must never be imported, on a PYTHONPATH that must be ignored.
mkdir -p "$work/leak/yt_dlp"
echo 'raise ImportError("imported from PYTHONPATH")' > "$work/leak/yt_dlp/__init__.py"

# The test certificate, for 127.0.0.1, and a server that serves a body of
# real size under it for two minutes at most.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
head -c 1048576 /dev/urandom > "$work/body"
digest="$(sha256sum "$work/body" | cut -d' ' -f1)"
timeout 120 python3 - "$work" <<'EOF' &
import http.server, os, ssl, sys
work = sys.argv[1]
body = open(os.path.join(work, "body"), "rb").read()
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(work, "cert.pem"), os.path.join(work, "key.pem"))
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(work, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(work, "port.tmp"), os.path.join(work, "port"))
server.serve_forever()
EOF
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "FAIL: the HTTPS server did not start"; exit 1; }

export WINEPREFIX="${WINEPREFIX:-$work/wine}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
winpath() { echo "Z:${1//\//\\}"; }
# Python under wine needs a piped standard input, and its output through
# pipes too.
pywin() {
  echo | PYTHONPATH="$(winpath "$work/leak")" timeout 300 wine "$work/py/python.exe" "$@" 2>&1 | cat
  return "${PIPESTATUS[1]}"
}

out="$(pywin -c "import yt_dlp, yt_dlp.extractor.lazy_extractors")"
status=$?
[ -n "$out" ] && echo "$out"
result "$status" 'python.exe -c "import yt_dlp, yt_dlp.extractor.lazy_extractors"'

pywin "$(winpath "$repo/tests/packaging/windows_python_check.py")" "$(winpath "$work/py/yt-dlp.zip")" \
  "$(winpath "$work/cert.pem")" "$(cat "$work/port")" "$digest" > "$work/check.log"
status=$?
cat "$work/check.log"
passed=$((passed + $(grep -c '^ok ' "$work/check.log")))
failed=$((failed + $(grep -c '^FAIL ' "$work/check.log")))
# A crash before any line counts as a failure of its own.
[ "$status" = 0 ] || grep -q '^FAIL ' "$work/check.log" || result 1 "the check script ended with $status"

# The program's way: python311.dll embedded by a program of another name.
prefix="$(dirname "$runtime")"
if [ -f "$prefix/libs/libpython311.dll.a" ] && command -v x86_64-w64-mingw32-gcc-posix >/dev/null; then
  mkdir -p "$work/app"
  cp -r "$runtime"/. "$work/app/"
  x86_64-w64-mingw32-gcc-posix -O2 "$repo/tests/packaging/windows_python_embed.c" -I"$prefix/include" \
    -L"$prefix/libs" -lpython311 -o "$work/app/embedder.exe"
  echo | PYTHONPATH="$(winpath "$work/leak")" timeout 120 wine "$work/app/embedder.exe" 2>&1 | cat
  result "${PIPESTATUS[1]}" "a program embedding python311.dll gets the sealed path"
else
  echo "skip a program embedding python311.dll: no import library beside $runtime or no mingw-w64"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
