#!/usr/bin/env bash
# Fetches or makes one input of the tests, once, under a fixed name in DIR.
# CTest runs it as a fixture before the first test that needs the input
# (tests/QuillowTest.cmake); fetching is done by the functions of
# scripts/common.sh, which keep what they fetched.
#   test_input.sh deno DIR             DIR/deno/package/deno and
#                                      DIR/deno-zip/deno-x86_64-unknown-linux-gnu.zip
#   test_input.sh newest-engine DIR    DIR/newest-engine: the folder holding the
#                                      newest Debian engine's yt_dlp package
#   test_input.sh other-engine DIR     DIR/other-engine: the other Debian 12 version's
#   test_input.sh packed-engine OUT [FOLDER]
#                                      OUT/yt-dlp: the engine in FOLDER (default: the one
#                                      the tests run with) packed as an engine file, and
#                                      its version in OUT/version
#   test_input.sh releases DIR         DIR/releases: the engine update tests' releases
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
here="$(dirname "${BASH_SOURCE[0]}")"
input="$1" dir="$2"
mkdir -p "$dir"

# Points DIR/NAME at FOLDER, replacing the link in one step.
link() {
  ln -sfn "$1" "$dir/$2.new" && mv -T "$dir/$2.new" "$dir/$2"
  echo "$2: $1"
}

case "$input" in
  deno)
    bin="$(deno_runtime "$dir/deno")"
    zip="$(test_deno_zip "$dir/deno-zip" "$bin")"
    echo "deno: $bin, $zip" ;;
  newest-engine)
    folder="$(newest_engine "$dir/engines")"
    link "$folder" newest-engine ;;
  other-engine)
    folder="$(other_engine "$dir/engines")"
    [ -n "$folder" ] || { echo "apt knows no other $ENGINE_PACKAGE version than the installed one" >&2; exit 1; }
    link "$folder" other-engine ;;
  packed-engine)
    folder="${3:-${QUILLOW_ENGINE_PATH:-}}"
    rm -rf "$dir"/* && mkdir -p "$dir"
    PYTHONPATH="$folder" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$here/make_zipapp.py" "$dir/yt-dlp" > "$dir/version"
    echo "packed-engine: $dir/yt-dlp, yt-dlp $(cat "$dir/version") from ${folder:-the system}" ;;
  releases)
    /usr/bin/python3 "$here/releaseserver.py" make-fixture "$dir/releases" --package "$dir/newest-engine"
    echo "releases: $dir/releases" ;;
  *)
    echo "no test input called $input" >&2; exit 2 ;;
esac
