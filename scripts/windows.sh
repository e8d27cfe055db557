#!/usr/bin/env bash
# The Windows program: installs what is missing, builds Qt for Windows once
# (into a cache outside the clone, see scripts/windows_qt.sh), cross-builds
# the program and its tests with mingw-w64, runs the tests under wine, and
# makes the portable zip and the installer in build/windows.
#
#   scripts/windows.sh            all of it
#   QUILLOW_CACHE=DIR             where Qt for Windows is kept (/var/cache/quillow)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$REPO/scripts/windows_qt.sh"

out="$REPO/build/windows"
tree="$out/tree"

# One apt at a time on a machine that runs several.
with_apt_lock() {
  exec 8>/tmp/apt.lock
  flock 8
  "$@"
  flock -u 8
}

echo "=== Windows: install ==="
with_apt_lock install_missing windows
with_apt_lock ensure_deb_src

echo "=== Windows: Qt and libwebp ==="
qt="$(qt_for_windows)"
webp="$(webp_for_windows)"
echo "Qt for Windows: $qt; libwebp: $webp"

echo "=== Windows: build ==="
version="$(sed -n 's/^project(Quillow VERSION \([0-9.]*\).*/\1/p' "$REPO/CMakeLists.txt")"
zip="$out/quillow-$version-win64.zip"
setup="$out/quillow-$version-win64-setup.exe"
cmake -S "$REPO" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$REPO/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$qt;$webp" -DCMAKE_BUILD_TYPE=Release -DQUILLOW_BUILD_TESTS=ON -DQUILLOW_BUILD_BENCH=OFF \
  -DQUILLOW_WINDOWS_SETUP="$setup"
cmake --build "$tree" -j"$(nproc)"

echo "=== Windows: zip and installer ==="
# The program folder: the program, the Qt it needs and the compiler's
# runtime, beside it where Windows looks first.
stage="$out/stage/Quillow"
rm -rf "$out/stage" && mkdir -p "$stage"/{platforms,styles,imageformats}
cp "$tree/src/quillow.exe" "$stage/"
x86_64-w64-mingw32-strip "$stage/quillow.exe"
for module in Core Gui Widgets Network; do cp "$qt/bin/Qt5$module.dll" "$stage/"; done
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$qt"/plugins/imageformats/*.dll "$tree/plugins/imageformats/quillow_webp.dll" "$stage/imageformats/"
gcc_dlls="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
cp "$gcc_dlls/libstdc++-6.dll" "$gcc_dlls/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$stage/"
cp "$REPO/LICENSE" "$stage/LICENSE.txt"
rm -f "$zip" && (cd "$out/stage" && zip -qr9 "$zip" Quillow)
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DICON="$tree/packaging/windows/quillow.ico" \
  -DLICENSE="$stage/LICENSE.txt" -DOUTFILE="$setup" "$REPO/packaging/windows/installer.nsi"
ls -l "$zip" "$setup"

echo "=== Windows: tests under wine ==="
# A wine prefix of this tree's own, made before the tests start in parallel.
export WINEPREFIX="$out/wine"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
wineserver -w
jobs=$(n=$(nproc); echo $((n < 2 ? 2 : n > 8 ? 8 : n)))
(cd "$tree" && ctest --output-on-failure -j"$jobs" --timeout 300)
