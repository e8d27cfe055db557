#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what the desktop
# reads from it: the menu entry, the AppStream data and the theme icons.
# Usage: installed_files.sh BUILD_DIR APP_ID VERSION LICENSE_FILE
set -euo pipefail
build="$1" id="$2" version="$3" licence="$4"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$desktop" ] || fail "no desktop entry $desktop"
[ -f "$metainfo" ] || fail "no AppStream data $metainfo"
[ -x "$prefix/bin/quillow" ] || fail "no program in bin"

# Hints (such as two main categories, network and video) are allowed;
# errors and warnings are not.
report="$(desktop-file-validate "$desktop")" || fail "desktop-file-validate: $report"
if grep -E ': (error|warning):' <<<"$report"; then fail "desktop-file-validate complains"; fi
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

grep -qx 'Name=Quillow Video Downloader' "$desktop" || fail "Name"
grep -qx 'Exec=quillow %U' "$desktop" || fail "Exec"
grep -qx "Icon=$id" "$desktop" || fail "Icon"
grep -q "<id>$id</id>" "$metainfo" || fail "AppStream id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "launchable"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" || fail "release $version"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || fail "metadata licence"

for size in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no $size px icon"
  got="$(identify -format '%wx%h %[channels]' "$icon")"
  [ "$got" = "${size}x${size} srgba" ] || fail "$icon is $got"
done

cmp -s "$licence" "$prefix/share/doc/quillow/copyright" || fail "licence not installed"
zcat "$prefix/share/doc/quillow/changelog.gz" | head -1 | grep -q "^quillow ($version)" || fail "changelog"
echo "installed files ok: $id $version"
