#!/usr/bin/env bash
# Installs what is missing, builds the program and makes its Debian package,
# build/package/quillow_<version>_<arch>.deb, with CPack.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing

out="$REPO/build/package"
tree="$out/tree"
# Built apart from the other trees, with the hardening flags Debian gives
# its own packages.
build 5 "$tree" -DQUILLOW_BUILD_TESTS=OFF -DQUILLOW_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"

rm -rf "$out"/quillow_*.deb "$out/_CPack_Packages"
cpack --config "$tree/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"
ls "$out"/quillow_*.deb
