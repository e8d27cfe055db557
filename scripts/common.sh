# Shared by the entry scripts: installs what is missing and builds.
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  build-essential cmake pkg-config libxcb1-dev
  qtbase5-dev qtbase5-dev-tools qt5-image-formats-plugins
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl-dev
  python3 python3-dev python3-pyflakes pybind11-dev ffmpeg
  fonts-crosextra-carlito fonts-dejavu-core fonts-wqy-microhei
  xvfb xauth imagemagick xdotool xclip
  microsocks tinyproxy
  locales
  dpkg-dev file lintian desktop-file-utils appstream
  dbus
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  install_engine
}

# The engine: the newest yt-dlp that Debian offers for this release. Sites
# change every few weeks and an old engine stops working on them. On Debian 12
# that is the one in bookworm-backports; only yt-dlp is taken from there (the
# suite is not pinned, so nothing else moves to it), everything else stays
# with the release. Elsewhere the release's own yt-dlp.
ENGINE_PACKAGE=yt-dlp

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
  if ! apt-get indextargets --format '$(RELEASE)' | grep -qx "$suite"; then
    # As Debian's backports instructions say: one line in a sources file.
    echo "Adding $suite to apt's sources for $ENGINE_PACKAGE"
    echo "deb http://deb.debian.org/debian $suite main" | $sudo tee "/etc/apt/sources.list.d/$suite.list" >/dev/null
  fi
  wanted="$(engine_version_in "$suite")"
  if [ -z "$wanted" ]; then
    $sudo apt-get update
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

# Some tests run under an Arabic locale, whose digits are not 0-9.
install_locales() {
  locale -a 2>/dev/null | grep -qx 'ar_EG.utf8' && return 0
  echo "Generating the locale ar_EG.UTF-8"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  grep -q '^ar_EG.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null \
    || echo 'ar_EG.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen
}

# other_engine DIR: the engine version that is not the installed one (Debian
# 12's own when the system has the backports one, or the other way round),
# fetched as a package and unpacked into DIR without installing it. Prints
# the folder that holds its yt_dlp package, for QUILLOW_ENGINE_PATH; prints
# nothing when apt knows no other version.
other_engine() {
  local dir="$1" installed other target init
  installed="$(dpkg-query -W -f='${Version}' "$ENGINE_PACKAGE" 2>/dev/null || true)"
  other="$(apt-cache madison "$ENGINE_PACKAGE" 2>/dev/null |
    awk -F'|' -v installed="$installed" '{ gsub(/ /, "", $2) } $2 != installed { print $2; exit }')"
  [ -n "$other" ] || return 0
  target="$dir/$ENGINE_PACKAGE-${other//:/_}"
  init="$(find "$target" -path '*/yt_dlp/__init__.py' 2>/dev/null | head -n 1 || true)"
  if [ -z "$init" ]; then
    rm -rf "$target" && mkdir -p "$target/deb"
    (cd "$target/deb" && apt-get download "$ENGINE_PACKAGE=$other") >&2
    dpkg-deb -x "$target"/deb/*.deb "$target/root"
    init="$(find "$target/root" -path '*/yt_dlp/__init__.py' | head -n 1)"
  fi
  [ -n "$init" ] && dirname "$(dirname "$init")"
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
