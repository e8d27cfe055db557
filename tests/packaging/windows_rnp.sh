#!/usr/bin/env bash
# RNP for Windows under wine, as the engine's updater uses it: a program of
# ours, cross-built against the recipe's headers and import library through
# its CMake package, checks detached signatures that gpg makes here with
# throw-away keys of the release key's kind (RSA 4096). A good signature
# verifies, over either SHA-2 digest; a changed file and a signature by
# another key are refused, each for its own reason. The DLLs need nothing
# but Windows' own and the recipe's.
#
#   tests/packaging/windows_rnp.sh [PREFIX]
#
# PREFIX is the recipe's folder (built, or taken from the cache, by
# scripts/windows-rnp.sh when not given). Ends as skipped (77) without wine.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
prefix="${1:-}"

source "$repo/tests/support/skip.sh"
needs wine wine
needs gpg gpg
needs mingw-w64 x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-objdump
needs cmake cmake
needs pkg-config pkg-config
if [ -z "$prefix" ]; then
  source "$repo/scripts/common.sh"
  source "$repo/scripts/windows-rnp.sh"
  set +e
  prefix="$(rnp_for_windows)" || { echo "FAIL: RNP for Windows did not build"; exit 1; }
fi
[ -f "$prefix/bin/librnp.dll" ] || { echo "FAIL: no librnp.dll in $prefix/bin"; exit 1; }

work="$(mktemp -d)"
trap 'gpgconf --homedir "$work/gnupg" --kill all 2>/dev/null; rm -rf "$work"' EXIT
passed=0 failed=0
result() {
  if [ "$1" = 0 ]; then echo "ok   $2"; passed=$((passed + 1)); else echo "FAIL $2"; failed=$((failed + 1)); fi
}

# The checking program, built the way the program finds RNP on Windows:
# the recipe's CMake package, through the program's own cross toolchain.
mkdir -p "$work/app" "$work/project"
cat > "$work/project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(rnpcheck C)
find_package(rnp CONFIG REQUIRED)
add_executable(windows_rnp_verify "$repo/tests/packaging/windows_rnp_verify.c")
target_link_libraries(windows_rnp_verify PRIVATE rnp::librnp)
EOF
if ! cmake -S "$work/project" -B "$work/project/build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
       -DCMAKE_PREFIX_PATH="$prefix" > "$work/cmake.log" 2>&1 ||
   ! cmake --build "$work/project/build" >> "$work/cmake.log" 2>&1; then
  cat "$work/cmake.log"
  echo "FAIL: a program could not be built against the recipe's librnp"
  exit 1
fi
cp "$work/project/build/windows_rnp_verify.exe" "$prefix/bin/librnp.dll" "$work/app/"
result 0 "a program builds against the recipe's CMake package"

# pkg-config's description names the import library alone: what the DLL
# holds is linked already.
libs="$(echo $(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --static --libs librnp 2>&1))"
[ "$libs" = "-L$prefix/lib -lrnp" ]
result $? "pkg-config links librnp alone ($libs)"

# Windows' own DLLs that these may import; anything else would have to ship.
windows_dlls=" advapi32.dll bcrypt.dll kernel32.dll msvcrt.dll user32.dll ws2_32.dll "
for binary in librnp.dll windows_rnp_verify.exe; do
  others=""
  for dll in $(x86_64-w64-mingw32-objdump -p "$work/app/$binary" | awk '/DLL Name:/ { print tolower($3) }'); do
    [[ "$windows_dlls" == *" $dll "* || "$dll" == librnp.dll ]] || others+=" $dll"
  done
  [ -z "$others" ]
  result $? "$binary imports only Windows' DLLs and the recipe's${others:+ (also$others)}"
done

# Two throw-away keys of the release key's kind, and a file of the shape
# the updater checks: the release's list of SHA-256 digests.
export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"
for signer in first other; do
  timeout 120 gpg --batch --quiet --passphrase '' --quick-gen-key "Test $signer <$signer@example.invalid>" \
    rsa4096 sign never 2>/dev/null || { echo "FAIL: gpg could not make a key"; exit 1; }
done
gpg --batch --armor --export first@example.invalid > "$work/first.asc"
for name in yt-dlp yt-dlp.exe yt-dlp_linux yt-dlp_linux_aarch64 yt-dlp_macos yt-dlp_min.exe yt-dlp_x86.exe \
            yt-dlp.tar.gz yt-dlp_win.zip yt-dlp_macos.zip yt-dlp_linux.zip; do
  echo "$(head -c 4096 /dev/urandom | sha256sum | cut -d' ' -f1)  $name"
done > "$work/SHA2-256SUMS"
sign() { # sign KEY DIGEST SIGNATURE
  gpg --batch --yes --quiet --local-user "$1" --digest-algo "$2" --detach-sign -o "$3" "$work/SHA2-256SUMS"
}
sign first@example.invalid SHA512 "$work/sha512.sig" &&
sign first@example.invalid SHA256 "$work/sha256.sig" &&
sign other@example.invalid SHA512 "$work/other.sig" || { echo "FAIL: gpg could not sign"; exit 1; }
sed '1s/^./X/' "$work/SHA2-256SUMS" > "$work/changed"
cp "$repo/resources/engine/yt-dlp-release-key.asc" "$work/release.asc"

export WINEPREFIX="${WINEPREFIX:-$work/wine}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
winpath() { echo "Z:${1//\//\\}"; }
# verify EXPECTED WHAT KEY FILE SIGNATURE: the program's answer, on its
# standard output (wine's own messages go to the log).
verify() {
  local expected="$1" what="$2" out
  out="$(echo | timeout 120 wine "$work/app/windows_rnp_verify.exe" \
           "$(winpath "$work/$3")" "$(winpath "$work/$4")" "$(winpath "$work/$5")" 2>>"$work/wine.log" | tr -d '\r')"
  [ -n "$out" ] || tail -n 5 "$work/wine.log"
  [ "$out" = "$expected" ]
  result $? "$what: $out"
}
verify valid "a SHA-512 signature by the trusted key" first.asc SHA2-256SUMS sha512.sig
verify valid "a SHA-256 signature by the trusted key" first.asc SHA2-256SUMS sha256.sig
verify signature-invalid "a changed file is refused" first.asc changed sha512.sig
verify key-not-found "a signature by another key is refused" first.asc SHA2-256SUMS other.sig
verify key-not-found "yt-dlp's release key is read, and refuses a signature not its own" \
  release.asc SHA2-256SUMS sha512.sig

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
