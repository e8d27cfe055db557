# RNP for Windows, the OpenPGP library the engine's updater verifies
# releases with, cross-built with mingw-w64 from Debian's own source
# packages: RNP itself, a Botan of only the modules RNP asks for, json-c,
# bzip2 and zlib, into a cache outside the clone. Sourced after
# scripts/common.sh; rnp_for_windows prints the folder.
#
# The folder's name carries a hash of the recipe (the functions below, the
# files in packaging/windows/rnp), of the source packages' versions and of
# the compiler's: a changed recipe, a Debian update or a new compiler builds
# anew, an unchanged one is reused in seconds. What it holds:
#   bin/librnp.dll   the one DLL for the package. Botan, json-c, bzip2, zlib
#                    and the compiler's runtime are linked into it statically:
#                    it needs nothing but Windows' own DLLs, and only its C
#                    interface (rnp_*) is seen outside it, so no C++ object
#                    or exception crosses between its runtime and the
#                    program's.
#   include/rnp/     the headers
#   lib/             librnp.dll.a to link with, and CMake's and pkg-config's
#                    descriptions of it (lib/cmake/rnp, lib/pkgconfig)
#   licenses/        the licences of what the DLL holds
#
# Source packages come through the same private apt state as Python's
# (scripts/windows-python.sh), which mirrors every configured suite, the
# security one too.

QUILLOW_CACHE="${QUILLOW_CACHE:-/var/cache/quillow}"
RNP_WIN_DIR="$REPO/packaging/windows/rnp"
RNP_WIN_SOURCES=(rnp botan json-c bzip2 zlib)
# Make no more jobs than this, whatever the machine: it is shared.
RNP_WIN_JOBS="${RNP_WIN_JOBS:-$(n=$(nproc); echo $((n > 6 ? 6 : n)))}"
RNP_WIN_CC=x86_64-w64-mingw32-gcc-posix
RNP_WIN_CXX=x86_64-w64-mingw32-g++-posix
# What building it and running its test need here (besides
# scripts/common.sh's): the cross compilers, cmake, python3 for Botan's
# configure script; for its test, pkg-config, gpg for the keys and
# signatures, and wine.
RNP_WIN_PACKAGES=(
  build-essential dpkg-dev cmake pkg-config python3 gnupg
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
)

if ! declare -F py_win_apt_opts >/dev/null; then
  source "$REPO/scripts/windows-python.sh"
fi

rnp_win_install_missing() {
  local missing=() p sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  for p in "${RNP_WIN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  flock /tmp/apt.lock $sudo apt-get update &&
  flock /tmp/apt.lock $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# The steps, as functions, so that their text is part of the cache key.
# Each runs with its output in a log (py_win_logged).

# rnp_win_configure SRC DEPS PREFIX OPTION...: a CMake project configured
# in SRC/win for Windows, finding nothing outside DEPS, to install into PREFIX.
rnp_win_configure() {
  local src="$1" deps="$2" prefix="$3"; shift 3
  cmake -S "$src" -B "$src/win" -DCMAKE_TOOLCHAIN_FILE="$RNP_WIN_DIR/mingw-w64.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$deps" -DCMAKE_PREFIX_PATH="$deps" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
}

# rnp_win_archive SRC LIBRARY FILE...: the C files, compiled into a static
# library. zlib's and bzip2's libraries are a handful of files each; their
# makefiles build for the build machine, or the tools too.
rnp_win_archive() {
  local src="$1" library="$2" file; shift 2
  mkdir -p "$src/win" &&
  for file in "$@"; do
    "$RNP_WIN_CC" -O2 -Wall -D_FILE_OFFSET_BITS=64 -c "$src/$file.c" -o "$src/win/$file.o" || return 1
  done &&
  x86_64-w64-mingw32-ar rcs "$library" "$src"/win/*.o
}

rnp_win_zlib() {
  local src="$1" deps="$2"
  mkdir -p "$deps/include" "$deps/lib" &&
  rnp_win_archive "$src" "$deps/lib/libz.a" adler32 compress crc32 deflate gzclose gzlib gzread \
    gzwrite infback inffast inflate inftrees trees uncompr zutil &&
  cp "$src/zlib.h" "$src/zconf.h" "$deps/include/"
}

rnp_win_bzip2() {
  local src="$1" deps="$2"
  mkdir -p "$deps/include" "$deps/lib" &&
  rnp_win_archive "$src" "$deps/lib/libbz2.a" blocksort huffman crctable randtable compress \
    decompress bzlib &&
  cp "$src/bzlib.h" "$deps/include/"
}

rnp_win_jsonc() {
  local src="$1" deps="$2"
  rnp_win_configure "$src" "$deps" "$deps" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
    -DDISABLE_WERROR=ON -DDISABLE_EXTRA_LIBS=ON &&
  cmake --build "$src/win" -j"$RNP_WIN_JOBS" --target json-c &&
  cmake --install "$src/win"
}

# Only the modules RNP requires (packaging/windows/rnp/botan-modules.txt),
# as a static library.
rnp_win_botan() {
  local src="$1" deps="$2" modules
  modules="$(grep -v '^#' "$RNP_WIN_DIR/botan-modules.txt" | paste -sd,)"
  (cd "$src" &&
   python3 configure.py --os=mingw --cpu=x86_64 --cc=gcc --cc-bin="$RNP_WIN_CXX" \
     --ar-command=x86_64-w64-mingw32-ar --minimized-build --enable-modules="$modules" \
     --disable-shared-library --build-targets=static --without-documentation \
     --no-install-python-module --prefix="$deps" &&
   make -j"$RNP_WIN_JOBS" libs && make install)
}

# The DLL takes Botan, json-c, bzip2, zlib and the compiler's runtime in
# (-static); the optional algorithm families stay out, like their modules.
# Only the library is built: the command-line tools are no part of the
# package (nor do they build with mingw's headers). Debian's RNP takes its
# version from the package's changelog, through the environment its
# packaging sets.
rnp_win_rnp() {
  local src="$1" deps="$2" prefix="$3"
  DEB_VERSION="$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)" \
  SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$src/debian/changelog" -S Timestamp)" \
  rnp_win_configure "$src" "$deps" "$prefix" -DBUILD_SHARED_LIBS=ON -DCRYPTO_BACKEND=botan \
    -DENABLE_SM2=Off -DENABLE_AEAD=Off -DENABLE_TWOFISH=Off -DENABLE_IDEA=Off -DENABLE_DOC=Off \
    -DBZIP2_INCLUDE_DIR="$deps/include" -DBZIP2_LIBRARY_RELEASE="$deps/lib/libbz2.a" \
    -DZLIB_INCLUDE_DIR="$deps/include" -DZLIB_LIBRARY_RELEASE="$deps/lib/libz.a" \
    -DCMAKE_SHARED_LINKER_FLAGS="-static" &&
  cmake --build "$src/win" -j"$RNP_WIN_JOBS" --target librnp &&
  cmake --install "$src/win" --component runtime &&
  cmake --install "$src/win" --component development
}

# The libraries the DLL holds are named in RNP's CMake and pkg-config
# descriptions as what a program links too; they are inside the DLL, and
# their folder is gone once the build ends, so the names go.
rnp_win_layout() {
  local work="$1" prefix="$2"
  x86_64-w64-mingw32-strip "$prefix"/bin/librnp*.dll &&
  sed -i '/^ *INTERFACE_LINK_LIBRARIES /d' "$prefix/lib/cmake/rnp/rnp-targets.cmake" &&
  sed -i '/^Libs.private:/d' "$prefix/lib/pkgconfig/librnp.pc" &&
  mkdir -p "$prefix/licenses" &&
  cp "$work/rnp/LICENSE.md" "$prefix/licenses/rnp.md" &&
  cp "$work/botan/license.txt" "$prefix/licenses/botan.txt" &&
  cp "$work/json-c/COPYING" "$prefix/licenses/json-c.txt" &&
  cp "$work/bzip2/LICENSE" "$prefix/licenses/bzip2.txt" &&
  cp "$work/zlib/LICENSE" "$prefix/licenses/zlib.txt"
}

rnp_win_recipe() {
  local work="$1" prefix="$2" deps="$1/deps"
  mkdir -p "$deps" "$work/logs"
  py_win_logged "$work/logs/zlib.log" rnp_win_zlib "$work/zlib" "$deps"
  py_win_logged "$work/logs/bzip2.log" rnp_win_bzip2 "$work/bzip2" "$deps"
  py_win_logged "$work/logs/json-c.log" rnp_win_jsonc "$work/json-c" "$deps"
  py_win_logged "$work/logs/botan.log" rnp_win_botan "$work/botan" "$deps"
  py_win_logged "$work/logs/rnp.log" rnp_win_rnp "$work/rnp" "$deps" "$prefix"
  py_win_logged "$work/logs/layout.log" rnp_win_layout "$work" "$prefix"
}

rnp_win_key() {
  {
    declare -f rnp_win_configure rnp_win_archive rnp_win_zlib rnp_win_bzip2 rnp_win_jsonc rnp_win_botan rnp_win_rnp \
      rnp_win_layout rnp_win_recipe
    local package
    for package in "${RNP_WIN_SOURCES[@]}"; do echo "$package $(py_win_version "$package")"; done
    (cd "$RNP_WIN_DIR" && find . -type f | LC_ALL=C sort | xargs sha256sum)
    "$RNP_WIN_CXX" -dumpfullversion 2>/dev/null
  } | sha256sum | cut -c1-16
}

# rnp_for_windows: builds it once and prints its folder.
rnp_for_windows() {
  local key prefix package
  mkdir -p "$QUILLOW_CACHE"
  # One refresh of the private apt state at a time, from this recipe at least.
  { flock 8; py_win_apt_opts; } 8>"$QUILLOW_CACHE/apt-src.lock"
  for package in "${RNP_WIN_SOURCES[@]}"; do
    [ -n "$(py_win_version "$package")" ] || { echo "apt knows no source of $package" >&2; return 1; }
  done
  key="$(rnp_win_key)"
  prefix="$QUILLOW_CACHE/rnp-win-$key"
  mkdir -p "$QUILLOW_CACHE/src"
  (
    # Two runs at once build it once.
    flock 9
    [ -f "$prefix/.complete" ] && exit 0
    echo "Building RNP for Windows into $prefix" >&2
    rm -rf "$prefix"
    work="$(mktemp -d "$QUILLOW_CACHE/rnp-win-work.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    for package in "${RNP_WIN_SOURCES[@]}"; do py_win_unpack "$package" "$work/$package" || exit 1; done
    # A shell of its own, so that the first failing step stops the recipe
    # (errexit does not hold inside a list like this one).
    bash -euo pipefail -c 'source "$1/scripts/common.sh"; source "$1/scripts/windows-rnp.sh"
                           rnp_win_recipe "$2" "$3"' _ "$REPO" "$work" "$prefix" >&2 || exit 1
    touch "$prefix/.complete"
  ) 9>"$QUILLOW_CACHE/rnp-win.lock"
  [ -f "$prefix/.complete" ] || { echo "RNP for Windows did not build" >&2; return 1; }
  echo "$prefix"
}
