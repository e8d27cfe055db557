# CPython 3.11 for Windows, cross-built with mingw-w64 from Debian's own
# source packages, with the libraries its extension modules need (OpenSSL 3,
# libffi, liblzma, sqlite, bzip2, zlib), into a cache outside the clone.
# Sourced after scripts/common.sh; python_for_windows prints the folder.
#
# The folder's name carries a hash of the recipe (the functions below, the
# files in packaging/windows/python) and of the source packages' versions:
# a changed recipe or a Debian update builds anew, an unchanged one is reused
# in seconds. What it holds:
#   runtime/   the package's Python: python.exe, python311.dll, the extension
#              modules, OpenSSL's DLLs, the standard library as python311.zip
#              and python311._pth, which keeps PYTHONPATH, PYTHONHOME, the
#              registry and any installed Python out
#   include/   the headers, and libs/libpython311.dll.a, to embed it

QUILLOW_CACHE="${QUILLOW_CACHE:-/var/cache/quillow}"
PY_WIN_DIR="$REPO/packaging/windows/python"
# The Debian source packages, and the folder each unpacks into.
PY_WIN_SOURCES=(python3.11 openssl libffi xz-utils sqlite3 bzip2 zlib)
# Make no more jobs than this, whatever the machine: it is shared.
PY_WIN_JOBS="${PY_WIN_JOBS:-$(n=$(nproc); echo $((n > 6 ? 6 : n)))}"
PY_WIN_CC=x86_64-w64-mingw32-gcc-posix
# Debian's own, the same version as the source: the frozen modules and the
# standard library's zip are its bytecode (a python3.11 earlier on PATH may
# be another build).
PY_WIN_HOST_PYTHON=/usr/bin/python3.11
# What building it and running its tests need here (besides scripts/common.sh's):
# the cross compiler, the build machine's python3.11 for the frozen modules
# and the standard library's bytecode, tclsh for sqlite's amalgamation, wine.
PY_WIN_PACKAGES=(
  build-essential dpkg-dev patch perl python3.11 tcl openssl
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
)

py_win_install_missing() {
  local missing=() p sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  for p in "${PY_WIN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# apt's options for source packages: a private apt state beside the cache,
# with deb-src entries that mirror every configured binary source (the
# security suite too: OpenSSL and Python take their fixes from there), read
# afresh once a day. The machine's own sources and lists stay as they are.
py_win_apt_opts() {
  local dir="$QUILLOW_CACHE/apt-src" file
  PY_WIN_APT=(-o "Dir::State=$dir/state" -o "Dir::Etc::SourceList=$dir/sources.list"
              -o "Dir::Etc::SourceParts=/dev/null" -o "Dir::Cache=$dir/cache" -o "Debug::NoLocking=1")
  mkdir -p "$dir/state/lists/partial" "$dir/cache/archives/partial"
  while IFS= read -r file; do
    case "$file" in
      *.sources) awk 'BEGIN { RS = "" }
          {
            types = ""; uris = ""; suites = ""; comps = ""; signed = ""; enabled = "yes"
            n = split($0, lines, "\n")
            for (i = 1; i <= n; i++) {
              line = lines[i]
              if (line ~ /^#/) continue
              key = tolower(line); sub(/:.*/, "", key)
              value = line; sub(/^[^:]*:[ \t]*/, "", value)
              if (key == "types") types = value; else if (key == "uris") uris = value
              else if (key == "suites") suites = value; else if (key == "components") comps = value
              else if (key == "signed-by") signed = value; else if (key == "enabled") enabled = tolower(value)
            }
            if (enabled == "no" || (" " types " ") !~ /[ \t]deb[ \t]/) next
            opt = (signed != "") ? "[signed-by=" signed "] " : ""
            nu = split(uris, u, /[ \t]+/); ns = split(suites, s, /[ \t]+/)
            for (a = 1; a <= nu; a++) for (b = 1; b <= ns; b++)
              if (u[a] != "" && s[b] != "") print "deb-src " opt u[a] " " s[b] " " comps
          }' "$file" ;;
      *) sed -n 's/^[ \t]*deb[ \t]/deb-src /p' "$file" ;;
    esac
  done < <(apt_source_files) > "$dir/sources.list.new"
  if ! cmp -s "$dir/sources.list.new" "$dir/sources.list" ||
     [ -z "$(find "$dir/state/lists" -maxdepth 1 -name '*Sources*' -mmin -1440 2>/dev/null)" ]; then
    mv "$dir/sources.list.new" "$dir/sources.list"
    apt-get "${PY_WIN_APT[@]}" update >&2 || echo "Could not refresh the source lists; using those there are" >&2
  fi
  rm -f "$dir/sources.list.new"
}

py_win_version() {
  apt-cache "${PY_WIN_APT[@]}" showsrc "$1" 2>/dev/null |
    awk '/^Version:/ { print $2 }' | sort -V -r | head -n 1
}

# py_win_unpack PACKAGE DIR: the source package, downloaded once into the
# cache's src folder, unpacked with Debian's patches applied.
py_win_unpack() {
  local package="$1" dir="$2" version
  version="$(py_win_version "$package")"
  [ -n "$version" ] || { echo "apt knows no source of $package" >&2; return 1; }
  (cd "$QUILLOW_CACHE/src" &&
   { [ -f "${package}_${version#*:}.dsc" ] || apt-get "${PY_WIN_APT[@]}" source --download-only "$package=$version" >&2; } &&
   dpkg-source --no-check -x "${package}_${version#*:}.dsc" "$dir" >/dev/null)
}

# The steps, as functions, so that their text is part of the cache key. Each
# chains its commands: it runs with its output in a log (py_win_logged), where
# a failing command would not stop it otherwise.
py_win_logged() {
  local log="$1"; shift
  "$@" > "$log" 2>&1 || { tail -n 40 "$log" >&2; echo "Failed: $*; see $log" >&2; return 1; }
}

# OPENSSLDIR is where OpenSSL reads its configuration on the user's machine:
# a folder only administrators can write to, never one a user can create.
py_win_openssl() {
  local src="$1" deps="$2"
  (cd "$src" &&
   ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix \
     --prefix="C:/Windows/System32/OpenSSL" --openssldir="C:/Windows/System32/OpenSSL" \
     no-tests no-engine no-module no-legacy shared -O2 &&
   make -j"$PY_WIN_JOBS" build_libs) &&
  mkdir -p "$deps/include" "$deps/lib" "$deps/bin" &&
  cp -r "$src/include/openssl" "$deps/include/" &&
  cp "$src"/libssl.dll.a "$src"/libcrypto.dll.a "$deps/lib/" &&
  cp "$src"/libssl-3-x64.dll "$src"/libcrypto-3-x64.dll "$deps/bin/"
}

py_win_autotools() {
  local src="$1" deps="$2"; shift 2
  (cd "$src" && ./configure --host=x86_64-w64-mingw32 CC="$PY_WIN_CC" --prefix="$deps" \
     --disable-shared --enable-static "$@")
}

py_win_libffi() {
  py_win_autotools "$1" "$2" --disable-docs --disable-multi-os-directory &&
  make -C "$1" -j"$PY_WIN_JOBS" && make -C "$1" install
}

py_win_liblzma() {
  py_win_autotools "$1" "$2" --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo \
    --disable-lzma-links --disable-scripts --disable-doc --disable-nls --enable-threads=vista &&
  make -C "$1/src/liblzma" -j"$PY_WIN_JOBS" && make -C "$1/src/liblzma" install
}

# sqlite's amalgamation, one C file, made on the build machine (with tclsh);
# _sqlite3 compiles it in.
py_win_sqlite() {
  local src="$1" deps="$2"
  mkdir -p "$src/amalgamation" "$deps/sqlite" &&
  (cd "$src/amalgamation" && ../configure --disable-tcl && make sqlite3.c) &&
  cp "$src/amalgamation/sqlite3.c" "$src/amalgamation/sqlite3.h" "$deps/sqlite/"
}

py_win_patch() {
  local src="$1" patch
  for patch in "$PY_WIN_DIR"/patches/*.patch; do
    patch -d "$src" -p1 --forward < "$patch" || return 1
  done
}

# The package's Python in PREFIX/runtime, and what embedding it needs.
py_win_layout() {
  local work="$1" prefix="$2" src="$1/python3.11"
  mkdir -p "$prefix/runtime" "$prefix/libs" &&
  cp "$work"/out/python.exe "$work"/out/python311.dll "$work"/out/*.pyd "$work"/deps/bin/*.dll "$prefix/runtime/" &&
  x86_64-w64-mingw32-strip "$prefix"/runtime/*.dll &&
  "$PY_WIN_HOST_PYTHON" "$PY_WIN_DIR/stdlib_zip.py" "$src/Lib" "$prefix/runtime/python311.zip" &&
  cp "$PY_WIN_DIR/python311._pth" "$prefix/runtime/" &&
  cp "$src/LICENSE" "$prefix/runtime/LICENSE-python.txt" &&
  cp "$work/openssl/LICENSE.txt" "$prefix/runtime/LICENSE-openssl.txt" &&
  cp "$work/out/libs/libpython311.dll.a" "$prefix/libs/" &&
  cp -r "$src/Include" "$prefix/include" &&
  cp "$src/PC/pyconfig.h" "$prefix/include/"
}

python_win_recipe() {
  local work="$1" prefix="$2" deps="$1/deps"
  mkdir -p "$deps" "$work/logs"
  py_win_logged "$work/logs/openssl.log" py_win_openssl "$work/openssl" "$deps"
  py_win_logged "$work/logs/libffi.log" py_win_libffi "$work/libffi" "$deps"
  py_win_logged "$work/logs/liblzma.log" py_win_liblzma "$work/xz-utils" "$deps"
  py_win_logged "$work/logs/sqlite.log" py_win_sqlite "$work/sqlite3" "$deps"
  # zlib and bzip2 are compiled from their sources into the DLL and _bz2.
  ln -s "$work/zlib" "$deps/zlib"
  ln -s "$work/bzip2" "$deps/bzip2"
  py_win_logged "$work/logs/patch.log" py_win_patch "$work/python3.11"
  py_win_logged "$work/logs/python.log" \
    "$PY_WIN_HOST_PYTHON" "$PY_WIN_DIR/build.py" --source "$work/python3.11" --deps "$deps" --out "$work/out" --jobs "$PY_WIN_JOBS"
  py_win_logged "$work/logs/layout.log" py_win_layout "$work" "$prefix"
}

python_win_key() {
  {
    declare -f py_win_openssl py_win_autotools py_win_libffi py_win_liblzma py_win_sqlite py_win_patch \
      py_win_layout python_win_recipe
    local package
    for package in "${PY_WIN_SOURCES[@]}"; do echo "$package $(py_win_version "$package")"; done
    (cd "$PY_WIN_DIR" && find . -type f ! -name '*.pyc' | LC_ALL=C sort | xargs sha256sum)
    x86_64-w64-mingw32-gcc-posix -dumpfullversion 2>/dev/null
  } | sha256sum | cut -c1-16
}

# python_for_windows: builds it once and prints its folder.
python_for_windows() {
  local key prefix package
  py_win_apt_opts
  for package in "${PY_WIN_SOURCES[@]}"; do
    [ -n "$(py_win_version "$package")" ] || { echo "apt knows no source of $package" >&2; return 1; }
  done
  key="$(python_win_key)"
  prefix="$QUILLOW_CACHE/python-win-$key"
  mkdir -p "$QUILLOW_CACHE/src"
  (
    # Two runs at once build it once.
    flock 9
    [ -f "$prefix/.complete" ] && exit 0
    echo "Building Python for Windows into $prefix" >&2
    rm -rf "$prefix"
    work="$(mktemp -d "$QUILLOW_CACHE/python-win-work.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    for package in "${PY_WIN_SOURCES[@]}"; do py_win_unpack "$package" "$work/$package"; done
    # A shell of its own, so that the first failing step stops the recipe
    # (errexit does not hold inside a list like this one).
    bash -euo pipefail -c 'source "$1/scripts/common.sh"; source "$1/scripts/windows-python.sh"
                           py_win_apt_opts; python_win_recipe "$2" "$3"' _ "$REPO" "$work" "$prefix" >&2
    touch "$prefix/.complete"
  ) 9>"$QUILLOW_CACHE/python-win.lock"
  [ -f "$prefix/.complete" ] || { echo "Python for Windows did not build" >&2; return 1; }
  echo "$prefix"
}
