# Shared by the entry scripts: installs what is missing and builds.
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export DEBIAN_FRONTEND=noninteractive

# What building and running the program need: scripts/run.sh installs only
# these, so that on a fresh machine the program starts soon.
RUN_PACKAGES=(
  build-essential cmake pkg-config libxcb1-dev
  qtbase5-dev qtbase5-dev-tools qt5-image-formats-plugins
  python3 python3-dev pybind11-dev ffmpeg librnp-dev
  fonts-crosextra-carlito fonts-wqy-microhei
  xvfb xauth
)
# Besides those, what the tests, the Qt 6 build and the package need.
PACKAGES=(
  "${RUN_PACKAGES[@]}"
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl-dev
  python3-pyflakes
  fonts-dejavu-core
  imagemagick xdotool xclip x11-utils
  gnupg
  microsocks tinyproxy
  locales
  dpkg-dev file lintian desktop-file-utils appstream
  dbus
  python3-fusepy # a file system of short names (FUSE) for a test
  strace # holds a write of the kept jobs for a kill inside it
  firefox-esr chromium # real browsers whose cookies a test signs in with
)

# What a test may find missing and then skips for, by the name its skip
# gives ("needs NAME: why", tests/support/skips.h and skip.sh). The packages
# above, install_locales and a run as root (mounts, namespaces) provide every
# one, so on CI scripts/test.sh fails on a skip for want of one of them.
# FUSE is left out: its device is the host's to give, and a container may
# lack it whatever is installed; its skip is still listed.
TEST_CAPABILITIES=(tmpfs unshare strace firefox chromium locales xvfb imagemagick xdotool xclip x11-utils)

# What the Windows program needs here besides (scripts/windows.sh): the
# cross compiler, wine to run its tests, NSIS for its installer, and what
# building Qt from Debian's source package takes.
WINDOWS_PACKAGES=(
  build-essential cmake dpkg-dev perl python3
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 nsis zip unzip
  fonts-crosextra-carlito fonts-dejavu-core
  xvfb xauth imagemagick
)

# install_missing [run|windows]: with "run", only what building and running
# need; with "windows", only what scripts/windows.sh needs.
install_missing() {
  local missing=() wanted=("${PACKAGES[@]}") sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  [ "${1:-}" = run ] && wanted=("${RUN_PACKAGES[@]}")
  [ "${1:-}" = windows ] && wanted=("${WINDOWS_PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  [ "${1:-}" = windows ] && return 0
  # npm fetches deno for the tests. Where Node.js came from elsewhere than
  # Debian it brings its own npm, and Debian's would conflict with it.
  if [ "${1:-}" != run ] && ! command -v npm >/dev/null 2>&1; then
    $sudo apt-get install -y --no-install-recommends npm
  fi
  install_engine
}

# The engine: the newest yt-dlp that Debian offers for this release. Sites
# change every few weeks and an old engine stops working on them. On Debian 12
# that is the one in bookworm-backports; only yt-dlp is taken from there (the
# suite is not pinned, so nothing else moves to it), everything else stays
# with the release. Elsewhere the release's own yt-dlp. With
# QUILLOW_KEEP_APT_SOURCES=1 apt's sources are left as they are: backports
# are then used only when they are configured already.
ENGINE_PACKAGE=yt-dlp

# The source files apt reads, one a line: the main list and every .list and
# deb822 .sources file in the parts folder, where apt's configuration says.
apt_source_files() {
  local list="" parts=""
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  [ -f "$list" ] && echo "$list"
  [ -d "$parts" ] && find "$parts" -maxdepth 1 -type f \( -name '*.list' -o -name '*.sources' \) | sort
  return 0
}

# Whether apt's sources name SUITE for binary packages, in one-line or deb822
# form, disabled entries not counted. Read from the configuration, not from
# downloaded lists, which may be missing or out of date.
suite_configured() {
  local suite="$1" file
  while IFS= read -r file; do
    case "$file" in
      *.sources)
        awk -v suite="$suite" 'BEGIN { RS = ""; found = 1 }
          {
            types = ""; suites = ""; enabled = "yes"
            n = split($0, lines, "\n")
            for (i = 1; i <= n; i++) {
              line = lines[i]
              if (line ~ /^#/) continue
              key = tolower(line); sub(/:.*/, "", key)
              value = line; sub(/^[^:]*:[ \t]*/, "", value)
              if (key == "types") types = value
              else if (key == "suites") suites = value
              else if (key == "enabled") enabled = tolower(value)
            }
            if (enabled == "no" || (" " types " ") !~ /[ \t]deb[ \t]/) next
            m = split(suites, each, /[ \t]+/)
            for (i = 1; i <= m; i++) if (each[i] == suite) found = 0
          }
          END { exit found }' "$file" && return 0 ;;
      *)
        awk -v suite="$suite" 'BEGIN { found = 1 }
          /^[ \t]*deb[ \t]/ {
            line = $0; sub(/#.*/, "", line); gsub(/\[[^]]*\]/, "", line)
            n = split(line, f, /[ \t]+/); i = (f[1] == "") ? 2 : 1
            if (f[i + 2] == suite) found = 0
          }
          END { exit found }' "$file" && return 0 ;;
    esac
  done < <(apt_source_files)
  return 1
}

# Whether apt's lists of SUITE are less than a day old. Older ones are
# refreshed, so that running a command again installs a newer engine.
suite_lists_fresh() {
  local lists=""
  eval "$(apt-config shell lists Dir::State::lists/d)"
  [ -n "$(find "${lists:-/var/lib/apt/lists/}" -maxdepth 1 -name "*_dists_${1}_*Release" -mmin -1440 2>/dev/null)" ]
}

engine_suite() {
  local VERSION_CODENAME=""
  [ -r /etc/os-release ] && . /etc/os-release
  [ "$VERSION_CODENAME" = bookworm ] && echo bookworm-backports
  return 0
}

# The newest version of the engine that apt knows in SUITE (empty if none).
engine_version_in() {
  apt-cache madison "$ENGINE_PACKAGE" 2>/dev/null |
    awk -F'|' -v suite="$1" '$3 ~ "[ /]" suite "[ /]" { gsub(/ /, "", $2); print $2; exit }'
}

install_engine() {
  local sudo="" suite installed wanted
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  suite="$(engine_suite)"
  installed="$(dpkg-query -W -f='${Version}' "$ENGINE_PACKAGE" 2>/dev/null || true)"
  if [ -z "$suite" ]; then
    if [ -z "$installed" ]; then
      $sudo apt-get update
      $sudo apt-get install -y --no-install-recommends "$ENGINE_PACKAGE"
    fi
    return 0
  fi
  if ! suite_configured "$suite"; then
    if [ "${QUILLOW_KEEP_APT_SOURCES:-0}" = 1 ]; then
      echo "$suite is not in apt's sources and QUILLOW_KEEP_APT_SOURCES=1: using the release's $ENGINE_PACKAGE" >&2
      [ -n "$installed" ] || { $sudo apt-get update; $sudo apt-get install -y --no-install-recommends "$ENGINE_PACKAGE"; }
      return 0
    fi
    # As Debian's backports instructions say: one line in a sources file.
    echo "Adding $suite to apt's sources for $ENGINE_PACKAGE (/etc/apt/sources.list.d/$suite.list)"
    echo "deb http://deb.debian.org/debian $suite main" | $sudo tee "/etc/apt/sources.list.d/$suite.list" >/dev/null
  fi
  wanted="$(engine_version_in "$suite")"
  if [ -z "$wanted" ] || ! suite_lists_fresh "$suite"; then
    $sudo apt-get update || echo "apt-get update failed: going by the lists apt has" >&2
    wanted="$(engine_version_in "$suite")"
  fi
  if [ -z "$wanted" ]; then
    echo "No $ENGINE_PACKAGE in $suite: using the release's own" >&2
    [ -n "$installed" ] || $sudo apt-get install -y --no-install-recommends "$ENGINE_PACKAGE"
    return 0
  fi
  if [ -z "$installed" ] || dpkg --compare-versions "$installed" lt "$wanted"; then
    echo "Installing $ENGINE_PACKAGE $wanted from $suite"
    $sudo apt-get install -y --no-install-recommends "$ENGINE_PACKAGE/$suite"
  fi
}

# Some tests run under an Arabic locale, whose digits are not 0-9, and a
# German one, whose system messages are not English.
TEST_LOCALES="ar_EG.UTF-8 de_DE.UTF-8"
install_locales() {
  local wanted="" name sudo=""
  for name in $TEST_LOCALES; do
    locale -a 2>/dev/null | grep -qx "${name%.UTF-8}.utf8" || wanted="$wanted $name"
  done
  [ -n "$wanted" ] || return 0
  echo "Generating the locales$wanted"
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  for name in $wanted; do
    grep -q "^$name UTF-8" /etc/locale.gen 2>/dev/null \
      || echo "$name UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  done
  $sudo locale-gen
}

# other_engine DIR: the engine version that is not the installed one (Debian
# 12's own when the system has the backports one, or the other way round),
# fetched as a package and unpacked into DIR without installing it. Prints
# the folder that holds its yt_dlp package, for QUILLOW_ENGINE_PATH; prints
# nothing when apt knows no other version.
other_engine() {
  local dir="$1" other target init
  other="$(other_engine_version)"
  [ -n "$other" ] || return 0
  target="$dir/$ENGINE_PACKAGE-${other//:/_}"
  init="$(find "$target" -path '*/yt_dlp/__init__.py' 2>/dev/null | head -n 1 || true)"
  if [ -z "$init" ]; then
    rm -rf "$target" && mkdir -p "$target/deb"
    if ! (cd "$target/deb" && apt-get download "$ENGINE_PACKAGE=$other") >&2; then
      echo "Could not fetch $ENGINE_PACKAGE $other, the other engine version the engine tests run against, with apt-get download (is the network or the package mirror reachable?)" >&2
      return 1
    fi
    if ! dpkg-deb -x "$target"/deb/*.deb "$target/root"; then
      echo "Could not unpack $ENGINE_PACKAGE $other into $target/root" >&2
      return 1
    fi
    init="$(find "$target/root" -path '*/yt_dlp/__init__.py' | head -n 1)"
  fi
  [ -n "$init" ] || { echo "No yt_dlp package inside $ENGINE_PACKAGE $other" >&2; return 1; }
  dirname "$(dirname "$init")"
}

# The version other_engine fetches, from apt's lists alone (empty if none).
other_engine_version() {
  local installed
  installed="$(dpkg-query -W -f='${Version}' "$ENGINE_PACKAGE" 2>/dev/null || true)"
  apt-cache madison "$ENGINE_PACKAGE" 2>/dev/null |
    awk -F'|' -v installed="$installed" '{ gsub(/ /, "", $2) } $2 != installed { print $2; exit }'
}

# Without debug information: the code is the same as with it (-O2 either
# way), the package's program is stripped anyway, and compiling and above all
# linking the tests take much less. As CMake arguments, one a line.
NO_DEBUG_INFO_FLAGS="-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"

# The flags Debian builds its own packages with (hardening: fortified
# functions, stack protector, read-only relocations) but -g, as CMake
# arguments, one a line. Asked for in the repository, so that they are the
# same from wherever a script runs.
package_flags() {
  (cd "$REPO" && export DEB_CXXFLAGS_MAINT_STRIP=-g &&
   echo "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" &&
   echo "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" &&
   echo "$NO_DEBUG_INFO_FLAGS")
}

# build QT_MAJOR BUILD_DIR [extra cmake args...]
build() {
  local qt="$1" dir="$2"
  shift 2
  cmake -S "$REPO" -B "$dir" -DQT_MAJOR="$qt" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j"$(nproc)"
}

# The newest engine Debian has anywhere: the one in trixie-backports, which is
# pure Python and imports on Debian 12's Python. Fetched with a private apt
# state (its own sources list, lists and cache under DIR), so the machine's
# own apt sources are never changed, and unpacked into DIR without installing
# it. Prints the folder that holds its yt_dlp package; fails with a message
# when it cannot be fetched.
NEWEST_ENGINE_SOURCE="deb http://deb.debian.org/debian trixie-backports main"
newest_engine() {
  local dir="$1" apt_dir version target init
  apt_dir="$dir/apt"
  local opts=(-o "Dir::State=$apt_dir/state" -o "Dir::Etc::SourceList=$apt_dir/sources.list"
              -o "Dir::Etc::SourceParts=/dev/null" -o "Dir::Cache=$apt_dir/cache" -o "Debug::NoLocking=1")
  mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
  echo "$NEWEST_ENGINE_SOURCE" > "$apt_dir/sources.list"
  version="$(apt-cache "${opts[@]}" madison "$ENGINE_PACKAGE" 2>/dev/null | awk -F'|' '{ gsub(/ /, "", $2); print $2; exit }')"
  if [ -z "$version" ]; then
    apt-get "${opts[@]}" update >&2 || true
    version="$(apt-cache "${opts[@]}" madison "$ENGINE_PACKAGE" 2>/dev/null | awk -F'|' '{ gsub(/ /, "", $2); print $2; exit }')"
  fi
  if [ -z "$version" ]; then
    echo "Could not fetch the list of $ENGINE_PACKAGE versions from '$NEWEST_ENGINE_SOURCE'" >&2
    return 1
  fi
  target="$dir/$ENGINE_PACKAGE-${version//:/_}"
  init="$(find "$target/root" -path '*/yt_dlp/__init__.py' 2>/dev/null | head -n 1 || true)"
  if [ -z "$init" ]; then
    rm -rf "$target" && mkdir -p "$target/deb"
    if ! (cd "$target/deb" && apt-get "${opts[@]}" download "$ENGINE_PACKAGE=$version") >&2; then
      echo "Could not download $ENGINE_PACKAGE $version from '$NEWEST_ENGINE_SOURCE'" >&2
      return 1
    fi
    dpkg-deb -x "$target"/deb/*.deb "$target/root"
    init="$(find "$target/root" -path '*/yt_dlp/__init__.py' | head -n 1)"
  fi
  [ -n "$init" ] || { echo "No yt_dlp package inside $ENGINE_PACKAGE $version" >&2; return 1; }
  dirname "$(dirname "$init")"
}

# test_deno_zip DIR [DENO]: deno for the engine update's tests, the binary
# DENO or else the one in the npm package @deno/linux-x64-glibc, zipped into
# DIR the way deno's own releases are. Prints the zip's path; fails with a
# message when the package cannot be fetched.
DENO_NPM_PACKAGE=@deno/linux-x64-glibc
test_deno_zip() {
  local dir="$1" bin="${2:-}" zip
  zip="$dir/deno-x86_64-unknown-linux-gnu.zip"
  if [ ! -s "$zip" ]; then
    mkdir -p "$dir"
    [ -n "$bin" ] || bin="$(deno_runtime "$dir/npm")" || return 1
    /usr/bin/python3 - "$bin" "$zip" <<'PYTHON'
import os, sys, zipfile
binary, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out + '.part', 'w', zipfile.ZIP_DEFLATED) as z:
    info = zipfile.ZipInfo.from_file(binary, 'deno')
    info.compress_type = zipfile.ZIP_DEFLATED
    with open(binary, 'rb') as f:
        z.writestr(info, f.read())
os.replace(out + '.part', out)
PYTHON
  fi
  echo "$zip"
}

# deno_runtime DIR: the deno JavaScript runtime the engine tests hand to the
# engine, from the npm package that holds its Linux binary, fetched with npm
# (which checks the package's integrity) and unpacked into DIR once. Prints
# the binary's path; fails with a message when it cannot be fetched.
deno_runtime() {
  local dir="$1" bin="$1/package/deno" tarball
  if [ -x "$bin" ] && "$bin" --version >/dev/null 2>&1; then
    echo "$bin"
    return 0
  fi
  rm -rf "$dir" && mkdir -p "$dir"
  if ! tarball="$(cd "$dir" && npm pack --silent "$DENO_NPM_PACKAGE" 2>/dev/null | tail -n 1)" || [ ! -f "$dir/$tarball" ]; then
    echo "Could not fetch $DENO_NPM_PACKAGE with npm pack (is the npm registry reachable?)" >&2
    return 1
  fi
  tar -xzf "$dir/$tarball" -C "$dir" package/deno
  chmod +x "$bin"
  if ! "$bin" --version >/dev/null 2>&1; then
    echo "The deno in $DENO_NPM_PACKAGE does not run here" >&2
    return 1
  fi
  echo "$bin"
}
