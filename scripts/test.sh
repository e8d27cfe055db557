#!/usr/bin/env bash
# Installs what is missing, builds with Qt 5 and Qt 6 and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing
install_locales

echo "=== Qt 5 build ==="
build 5 "$REPO/build/qt5"
echo "=== Qt 5 tests ==="
(cd "$REPO/build/qt5" && ctest --output-on-failure -j2 --timeout 600)

echo "=== Debian package ==="
bash "$REPO/scripts/package.sh"
bash "$REPO/tests/packaging/check_package.sh"

echo "=== Qt 6 build ==="
build 6 "$REPO/build/qt6"
echo "=== Qt 6 tests ==="
(cd "$REPO/build/qt6" && ctest --output-on-failure -j2 --timeout 600)
