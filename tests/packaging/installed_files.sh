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

# Hints are allowed; errors and warnings are not.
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
grep -q '<developer id="[^"]*">' "$metainfo" || fail "developer"
! grep -q '<developer_name>' "$metainfo" || fail "the deprecated developer_name"
# One main category, so the menu lists the program once (Audio and Video go
# with AudioVideo, as the desktop menu rules ask, and count with it).
main_categories="AudioVideo Development Education Game Graphics Network Office Science Settings System Utility"
categories="$(sed -n 's/^Categories=//p' "$desktop")"
count=0
for c in ${categories//;/ }; do [[ " $main_categories " == *" $c "* ]] && count=$((count + 1)); done
[ "$count" = 1 ] || fail "$count main categories in '$categories'"
# The screenshot is the real window, shipped with the program.
grep -q '<screenshot type="default">' "$metainfo" || fail "no screenshot"
shot="$prefix/share/quillow/screenshots/main-window.png"
[ -f "$shot" ] || fail "screenshot not installed"
[ "$(identify -format '%wx%h' "$shot")" = 1200x800 ] || fail "screenshot is not the 1200x800 window"

for size in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no $size px icon"
  got="$(identify -format '%wx%h %[channels]' "$icon")"
  [ "$got" = "${size}x${size} srgba" ] || fail "$icon is $got"
done

cmp -s "$licence" "$prefix/share/doc/quillow/copyright" || fail "licence not installed"
zcat "$prefix/share/doc/quillow/changelog.gz" | head -1 | grep -q "^quillow ($version)" || fail "changelog"
echo "installed files ok: $id $version"
