# ffmpeg.exe and ffprobe.exe for Windows, cross-built with mingw-w64 from
# Debian's own source packages: ffmpeg with its native parts only, plus LAME
# for MP3 and zlib for PNG and compressed MP4 headers, all linked in, so the
# two programs need no DLL beyond Windows' own. Into a cache outside the
# clone. Sourced after scripts/common.sh; ffmpeg_for_windows prints the
# folder.
#
# The folder's name carries a hash of the recipe (the functions below, the
# files in packaging/windows/ffmpeg), of the source packages' versions and of
# the compilers': a changed recipe or a Debian update builds anew, an
# unchanged one is reused in seconds. What it holds:
#   bin/   ffmpeg.exe, ffprobe.exe, NOTES.txt (what the build holds, its
#          licence, its sources) and the licences' texts
#
# The source packages come through the same private apt state as Python's
# (scripts/windows-python.sh), which mirrors every configured suite.

source "$REPO/scripts/windows-python.sh"

FF_WIN_DIR="$REPO/packaging/windows/ffmpeg"
FF_WIN_SOURCES=(ffmpeg lame zlib)
# Make no more jobs than this, whatever the machine: it is shared.
FF_WIN_JOBS="${FF_WIN_JOBS:-$(n=$(nproc); echo $((n > 6 ? 6 : n)))}"
FF_WIN_HOST=x86_64-w64-mingw32
FF_WIN_CC=x86_64-w64-mingw32-gcc-posix
# What building it and running its tests need here (besides
# scripts/common.sh's): the cross compiler, nasm for ffmpeg's assembly, the
# autotools for LAME (Debian's patches touch its configure.ac), wine, and
# the build machine's ffmpeg for the test's inputs.
FF_WIN_PACKAGES=(
  build-essential dpkg-dev pkg-config nasm autoconf automake libtool
  gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 ffmpeg
)

ff_win_install_missing() {
  local missing=() p sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  for p in "${FF_WIN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  flock /tmp/apt.lock $sudo apt-get update &&
  flock /tmp/apt.lock $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# The private apt state is shared with the other recipes: one refresh at a
# time.
ff_win_apt_opts() {
  mkdir -p "$QUILLOW_CACHE"
  { flock 8; py_win_apt_opts; } 8>"$QUILLOW_CACHE/apt-src.lock"
}

# zlib as a static library: the PNG coders and compressed MP4 headers need it.
ff_win_zlib() {
  local src="$1" deps="$2"
  (cd "$src" &&
   CHOST="$FF_WIN_HOST" CC="$FF_WIN_CC" AR="$FF_WIN_HOST-ar" RANLIB="$FF_WIN_HOST-ranlib" CFLAGS="-O2" \
     ./configure --static --prefix="$deps" &&
   make -j"$FF_WIN_JOBS" libz.a && make install)
}

# LAME's encoder library alone: no frontend, no decoder (ffmpeg has its own).
ff_win_lame() {
  local src="$1" deps="$2"
  (cd "$src" && autoreconf -fi &&
   ./configure --host="$FF_WIN_HOST" CC="$FF_WIN_CC" CFLAGS="-O2" --prefix="$deps" \
     --disable-shared --enable-static --disable-frontend --disable-decoder \
     --disable-gtktest --disable-analyzer-hooks &&
   make -j"$FF_WIN_JOBS" -C libmp3lame && make -C libmp3lame install && make -C include install)
}

# The configuration. No external library but LAME and zlib (autodetection
# off, so nothing of the build machine slips in); Windows' own threads and
# TLS (schannel), so https inputs work. Every demuxer, muxer, parser,
# bitstream filter, decoder and filter: merging, remuxing, the engine's
# fixups, chapters, subtitles and thumbnails meet any of them. Encoders only
# for what the engine converts to: audio formats, subtitles, thumbnails.
# Without --enable-gpl or --enable-nonfree the build stays under the LGPL.
FF_WIN_ENCODERS=(
  aac alac flac libmp3lame opus vorbis
  pcm_s16le pcm_s24le pcm_s32le pcm_f32le
  mjpeg png
  movtext srt subrip ass ssa webvtt text
  wrapped_avframe rawvideo
)
ff_win_ffmpeg() {
  local src="$1" deps="$2" build="$3" encoders
  encoders="$(IFS=,; echo "${FF_WIN_ENCODERS[*]}")"
  mkdir -p "$build" &&
  (cd "$build" &&
   PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig" "$src/configure" \
     --enable-cross-compile --target-os=mingw32 --arch=x86_64 \
     --cross-prefix="$FF_WIN_HOST-" --cc="$FF_WIN_CC" --cxx="$FF_WIN_HOST-g++-posix" \
     --pkg-config=pkg-config --pkg-config-flags=--static \
     --extra-cflags="-I$deps/include" --extra-ldflags="-L$deps/lib -static" \
     --extra-version="quillow" \
     --disable-autodetect --enable-w32threads --enable-schannel --enable-zlib --enable-libmp3lame \
     --enable-static --disable-shared \
     --disable-ffplay --disable-doc --disable-debug --disable-devices --disable-hwaccels \
     --disable-encoders --enable-encoder="$encoders" &&
   ff_win_encoders_enabled &&
   make -j"$FF_WIN_JOBS")
}

# configure only warns of a name it does not know: each encoder asked for
# must be in.
ff_win_encoders_enabled() {
  local encoder
  for encoder in "${FF_WIN_ENCODERS[@]}"; do
    grep -q "^#define CONFIG_${encoder^^}_ENCODER 1$" config_components.h ||
      { echo "No encoder $encoder in this configuration" >&2; return 1; }
  done
}

# The package's folder: the programs, the notes with the versions built and
# the configuration, the licences.
ff_win_layout() {
  local work="$1" prefix="$2" package
  mkdir -p "$prefix/bin" &&
  cp "$work/build/ffmpeg.exe" "$work/build/ffprobe.exe" "$prefix/bin/" &&
  "$FF_WIN_HOST-strip" "$prefix"/bin/*.exe &&
  {
    cat "$FF_WIN_DIR/NOTES.txt" &&
    echo &&
    echo "Built from Debian's source packages:" &&
    for package in "${FF_WIN_SOURCES[@]}"; do echo "  $package $(cat "$work/$package.version")"; done &&
    echo &&
    echo "ffmpeg's configuration:" &&
    sed -n 's/^#define FFMPEG_CONFIGURATION "\(.*\)"$/  \1/p' "$work/build/config.h" | sed "s|$work|BUILD|g"
  } > "$prefix/bin/NOTES.txt" &&
  cp "$work/ffmpeg/COPYING.LGPLv2.1" "$prefix/bin/LICENSE-ffmpeg.txt" &&
  cp "$work/lame/COPYING" "$prefix/bin/LICENSE-lame.txt" &&
  cp "$work/zlib/LICENSE" "$prefix/bin/LICENSE-zlib.txt"
}

ffmpeg_win_recipe() {
  local work="$1" prefix="$2" deps="$1/deps"
  mkdir -p "$deps" "$work/logs"
  py_win_logged "$work/logs/zlib.log" ff_win_zlib "$work/zlib" "$deps"
  py_win_logged "$work/logs/lame.log" ff_win_lame "$work/lame" "$deps"
  py_win_logged "$work/logs/ffmpeg.log" ff_win_ffmpeg "$work/ffmpeg" "$deps" "$work/build"
  py_win_logged "$work/logs/layout.log" ff_win_layout "$work" "$prefix"
}

ffmpeg_win_key() {
  {
    declare -f ff_win_zlib ff_win_lame ff_win_ffmpeg ff_win_encoders_enabled ff_win_layout ffmpeg_win_recipe
    declare -p FF_WIN_ENCODERS
    local package
    for package in "${FF_WIN_SOURCES[@]}"; do echo "$package $(py_win_version "$package")"; done
    (cd "$FF_WIN_DIR" && find . -type f | LC_ALL=C sort | xargs sha256sum)
    "$FF_WIN_CC" -dumpfullversion 2>/dev/null
    nasm -v 2>/dev/null
  } | sha256sum | cut -c1-16
}

# ffmpeg_for_windows: builds it once and prints its folder.
ffmpeg_for_windows() {
  local key prefix package
  ff_win_apt_opts
  for package in "${FF_WIN_SOURCES[@]}"; do
    [ -n "$(py_win_version "$package")" ] || { echo "apt knows no source of $package" >&2; return 1; }
  done
  key="$(ffmpeg_win_key)"
  prefix="$QUILLOW_CACHE/ffmpeg-win-$key"
  mkdir -p "$QUILLOW_CACHE/src"
  (
    # Two runs at once build it once.
    flock 9
    [ -f "$prefix/.complete" ] && exit 0
    echo "Building ffmpeg for Windows into $prefix" >&2
    rm -rf "$prefix"
    work="$(mktemp -d "$QUILLOW_CACHE/ffmpeg-win-work.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    for package in "${FF_WIN_SOURCES[@]}"; do
      py_win_unpack "$package" "$work/$package" || exit 1
      py_win_version "$package" > "$work/$package.version"
    done
    # A shell of its own, so that the first failing step stops the recipe
    # (errexit does not hold inside a list like this one).
    bash -euo pipefail -c 'source "$1/scripts/common.sh"; source "$1/scripts/windows-ffmpeg.sh"
                           ffmpeg_win_recipe "$2" "$3"' _ "$REPO" "$work" "$prefix" >&2 || exit 1
    touch "$prefix/.complete"
  ) 9>"$QUILLOW_CACHE/ffmpeg-win.lock"
  [ -f "$prefix/.complete" ] || { echo "ffmpeg for Windows did not build" >&2; return 1; }
  echo "$prefix"
}
