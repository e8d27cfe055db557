# Shared by the entry scripts: installs what is missing and builds.
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools qt5-image-formats-plugins
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl-dev
  python3 python3-dev pybind11-dev yt-dlp ffmpeg
  fonts-crosextra-carlito fonts-dejavu-core
  xvfb xauth imagemagick xdotool xclip
  microsocks tinyproxy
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
}

# build QT_MAJOR BUILD_DIR [extra cmake args...]
build() {
  local qt="$1" dir="$2"
  shift 2
  cmake -S "$REPO" -B "$dir" -DQT_MAJOR="$qt" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j"$(nproc)"
}
