#!/usr/bin/env bash
# Installs what is missing, builds the program and makes its Debian package,
# build/package/quillow_<version>_<arch>.deb, with CPack.
#   package.sh [TREE]   from the Qt 5 build tree TREE (scripts/test.sh gives
#                       its own), else from a tree of its own, build/package/tree
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing

out="$REPO/build/package"
tree="${1:-$out/tree}"
extra=()
[ -n "${1:-}" ] || extra=(-DQUILLOW_BUILD_TESTS=OFF -DQUILLOW_BUILD_BENCH=OFF)
# Built with the hardening flags Debian gives its own packages: a tree built
# with them already is only brought up to date.
mapfile -t flags < <(package_flags)
build 5 "$tree" "${extra[@]}" "${flags[@]}"

rm -rf "$out"/quillow_*.deb "$out/_CPack_Packages"
cpack --config "$tree/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"
ls "$out"/quillow_*.deb
