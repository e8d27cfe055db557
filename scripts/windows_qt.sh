# Qt for Windows, cross-built with mingw-w64 from Debian's own source
# package, into a cache outside the clone. Sourced by scripts/windows.sh.
#
# The cache folder's name carries a hash of the recipe below and of the
# source package's version, so a changed recipe or a Debian update builds
# anew and an unchanged one is reused in seconds.

QUILLOW_CACHE="${QUILLOW_CACHE:-/var/cache/quillow}"
QT_WIN_SOURCE=qtbase-opensource-src
# Make no more jobs than this, whatever the machine: it is shared.
QT_WIN_JOBS="${QT_WIN_JOBS:-$(n=$(nproc); echo $((n > 8 ? 8 : n)))}"

# deb-src lines beside the binary ones apt already has, so apt-get source
# works: the same mirrors and suites, in a file of our own.
ensure_deb_src() {
  local file=/etc/apt/sources.list.d/quillow-deb-src.sources sudo="" src wanted
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  wanted="$(mktemp)"
  while IFS= read -r src; do
    case "$src" in
      "$file" | "${file%.sources}.list") ;; # our own
      *.sources) awk 'BEGIN { RS = ""; ORS = "\n\n" }
                      /(^|\n)Types:[^\n]*deb([ \t]|\n|$)/ && !/(^|\n)Enabled: *no/ {
                        gsub(/(^|\n)#[^\n]*/, ""); sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$src" ;;
      *) sed -n 's/^[ \t]*deb[ \t]/deb-src /p' "$src" ;;
    esac
  done < <(apt_source_files) > "$wanted"
  # Made again on every run, so that a suite added since (the security one
  # above all: its fixes are what a build from source must not miss) is there.
  if cmp -s <(grep -v '^deb-src ' "$wanted") "$file" 2>/dev/null &&
     cmp -s <(grep '^deb-src ' "$wanted") "${file%.sources}.list" 2>/dev/null &&
     apt-cache showsrc "$QT_WIN_SOURCE" 2>/dev/null | grep -q '^Version:'; then
    rm -f "$wanted"
    return 0
  fi
  # deb822 and one-line entries cannot share a file: keep each in its kind.
  { grep -v '^deb-src ' "$wanted" || true; } | $sudo tee "$file" >/dev/null
  { grep '^deb-src ' "$wanted" || true; } | $sudo tee "${file%.sources}.list" >/dev/null
  rm -f "$wanted"
  $sudo apt-get update
}

# strictly FUNCTION ARGS...: runs a recipe in a shell of its own that stops at
# its first failing step. The callers run inside $(...) and ( ... ) || return,
# where bash ignores errexit, so a recipe run in place would go on past a
# failed make and have a broken build kept as complete.
strictly() {
  local fn="$1"
  shift
  QT_WIN_JOBS="$QT_WIN_JOBS" REPO="$REPO" bash -euo pipefail -c "$(declare -f "$fn"); $fn \"\$@\"" "$fn" "$@"
}

qt_win_version() {
  apt-cache showsrc "$QT_WIN_SOURCE" 2>/dev/null | awk '/^Version:/ { print $2; exit }'
}

# The steps, as one function so that its text is part of the cache key.
qt_win_recipe() {
  local src="$1" prefix="$2"
  cd "$src"
  # mingw's import libraries are lower-case; the file asks for Secur32 and
  # Crypt32, which only a case-insensitive file system finds.
  sed -i 's/-lSecur32/-lsecur32/; s/-lCrypt32/-lcrypt32/' src/network/ssl/ssl.pri
  # Debian's tarball has neither the tablet sources nor the bundled sqlite.
  ./configure -prefix "$prefix" -opensource -confirm-license -release -shared \
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
    -schannel -no-openssl -no-dbus -no-opengl -no-icu \
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz \
    -no-feature-tabletevent -no-sql-sqlite \
    -nomake examples -nomake tests
  make -j"$QT_WIN_JOBS"
  make install
  # The offscreen platform, which the tests use, finds its fonts here. Carlito
  # has Calibri's metrics, so labels fit as they do on Windows.
  mkdir -p "$prefix/lib/fonts"
  cp /usr/share/fonts/truetype/crosextra/Carlito-*.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf \
     "$prefix/lib/fonts/"
}

qt_win_key() {
  { declare -f qt_win_recipe; qt_win_version; } | sha256sum | cut -c1-16
}

# qt_for_windows: builds Qt once and prints its prefix.
qt_for_windows() {
  local version key prefix work
  version="$(qt_win_version)"
  [ -n "$version" ] || { echo "apt knows no source of $QT_WIN_SOURCE" >&2; return 1; }
  key="$(qt_win_key)"
  prefix="$QUILLOW_CACHE/qt-win-$key"
  mkdir -p "$QUILLOW_CACHE/src"
  (
    # Two runs at once build it once.
    flock 9
    [ -f "$prefix/.complete" ] && exit 0
    echo "Building Qt $version for Windows into $prefix" >&2
    rm -rf "$prefix"
    cd "$QUILLOW_CACHE/src"
    [ -f "${QT_WIN_SOURCE}_${version#*:}.dsc" ] || apt-get source --download-only "$QT_WIN_SOURCE=$version" >&2 || exit 1
    work="$(mktemp -d "$QUILLOW_CACHE/qt-win-work.XXXXXX")" || exit 1
    trap 'rm -rf "$work"' EXIT
    dpkg-source --no-check -x "${QT_WIN_SOURCE}_${version#*:}.dsc" "$work/qtbase" >&2 || exit 1
    strictly qt_win_recipe "$work/qtbase" "$prefix" >&2 || exit 1
    touch "$prefix/.complete"
  ) 9>"$QUILLOW_CACHE/qt-win.lock" || return 1
  echo "$prefix"
}

# libwebp for Windows, a static library for our WebP image plugin (Debian's
# tarball of qtimageformats is not on every mirror; libwebp's is). Kept like
# Qt, under a key of its own.
WEBP_WIN_SOURCE=libwebp

webp_win_version() {
  apt-cache showsrc "$WEBP_WIN_SOURCE" 2>/dev/null | awk '/^Version:/ { print $2; exit }'
}

webp_win_recipe() {
  local src="$1" prefix="$2"
  cmake -S "$src" -B "$src/build" -DCMAKE_TOOLCHAIN_FILE="$REPO/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
    -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
    -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
  cmake --build "$src/build" -j"$QT_WIN_JOBS"
  cmake --install "$src/build"
}

# webp_for_windows: builds libwebp once and prints its prefix.
webp_for_windows() {
  local version key prefix work
  version="$(webp_win_version)"
  [ -n "$version" ] || { echo "apt knows no source of $WEBP_WIN_SOURCE" >&2; return 1; }
  key="$({ declare -f webp_win_recipe; echo "$version"; sha256sum "$REPO/cmake/mingw-w64-x86_64.cmake"; } | sha256sum | cut -c1-16)"
  prefix="$QUILLOW_CACHE/webp-win-$key"
  mkdir -p "$QUILLOW_CACHE/src"
  (
    flock 9
    [ -f "$prefix/.complete" ] && exit 0
    echo "Building libwebp $version for Windows into $prefix" >&2
    rm -rf "$prefix"
    cd "$QUILLOW_CACHE/src"
    [ -f "${WEBP_WIN_SOURCE}_${version#*:}.dsc" ] || apt-get source --download-only "$WEBP_WIN_SOURCE=$version" >&2 || exit 1
    work="$(mktemp -d "$QUILLOW_CACHE/webp-win-work.XXXXXX")" || exit 1
    trap 'rm -rf "$work"' EXIT
    dpkg-source --no-check -x "${WEBP_WIN_SOURCE}_${version#*:}.dsc" "$work/libwebp" >&2 || exit 1
    strictly webp_win_recipe "$work/libwebp" "$prefix" >&2 || exit 1
    touch "$prefix/.complete"
  ) 9>"$QUILLOW_CACHE/webp-win.lock" || return 1
  echo "$prefix"
}
