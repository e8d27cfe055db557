#!/usr/bin/env bash
# windows_installer.sh SETUP: the Windows installer under wine, as a user
# meets it: a silent install per user, the program starting from where it
# was put, an upgrade in place, and the uninstaller, which keeps the user's
# data unless asked. Runs in $WINEPREFIX.
set -uo pipefail
setup="$1"
export WINEPREFIX="${WINEPREFIX:?the wine prefix to install into}" WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset WINEPATH # the program must find all it needs in its own folder
passed=0 failed=0
check() {
  if eval "$2"; then echo "ok   $1"; passed=$((passed + 1)); else echo "FAIL $1"; failed=$((failed + 1)); fi
}
# A Windows folder of the user, as a Linux path.
folder() { winepath -u "$(wine cmd.exe /c "echo %$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null | sed 's:/$::'; }
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillow'
settings='HKCU\Software\Quillow\quillow'
value() { wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }
has_key() { wine reg query "$1" >/dev/null 2>&1; }
run() { wine "$@"; local status=$?; wineserver -w; return $status; }

[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }
local_app_data="$(folder LOCALAPPDATA)"
programs="$local_app_data/Programs/Quillow"
data="$local_app_data/com.quillow_video.Quillow"
shortcut="$(folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Quillow Video Downloader.lnk"
[ -n "$local_app_data" ] || { echo "FAIL no %LOCALAPPDATA% in $WINEPREFIX"; exit 1; }
rm -rf "$programs" "$data"
wine reg delete "$key" /f >/dev/null 2>&1
wine reg delete 'HKCU\Software\Quillow' /f >/dev/null 2>&1

run "$setup" /S
status=$?
check "silent install ends with status 0" '[ $status -eq 0 ]'
check "program, Qt and the platform plugin in %LOCALAPPDATA%\\Programs\\Quillow" \
  '[ -f "$programs/quillow.exe" ] && [ -f "$programs/Qt5Widgets.dll" ] && [ -f "$programs/platforms/qwindows.dll" ]'
check "an uninstaller whose name says so" '[ -f "$programs/uninstall.exe" ]'
check "a Start-menu entry" '[ -f "$shortcut" ]'
check "Apps & Features: name" '[ "$(value DisplayName)" = "Quillow Video Downloader" ]'
check "Apps & Features: version" '[ "$(value DisplayVersion)" = "9.0" ]'
check "Apps & Features: publisher" '[ -n "$(value Publisher)" ]'
check "Apps & Features: icon" '[[ "$(value DisplayIcon)" == *quillow.exe,0 ]]'
check "Apps & Features: uninstaller" '[[ "$(value UninstallString)" == *uninstall.exe* ]]'
output="$(wine "$programs/quillow.exe" --update-engine 2>&1 | tr -d '\r')"
check "the installed program starts from its own folder" '[[ "$output" == *"has no media engine"* ]]'

# The user's own data and settings, then an upgrade over the installed copy.
mkdir -p "$data" && echo '{"version":1,"jobs":[]}' > "$data/jobs.json"
wine reg add "$settings" /v lastFolder /d 'C:\Videos' /f >/dev/null 2>&1
touch "$programs/Qt5Old.dll"
run "$setup" /S
status=$?
check "upgrade in place ends with status 0" '[ $status -eq 0 ] && [ -f "$programs/quillow.exe" ] && [ -f "$programs/uninstall.exe" ]'
check "upgrade leaves no file of the old version" '[ ! -e "$programs/Qt5Old.dll" ]'
check "upgrade keeps the user's data" '[ -f "$data/jobs.json" ]'

run "$programs/uninstall.exe" /S
check "silent uninstall removes the program" '[ ! -e "$programs" ]'
check "and its Start-menu entry" '[ ! -e "$shortcut" ]'
check "and its Apps & Features entry" '! has_key "$key"'
check "and keeps the user's data and settings" '[ -f "$data/jobs.json" ] && has_key "$settings"'

run "$setup" /S
run "$programs/uninstall.exe" /S /REMOVEDATA
check "uninstall with /REMOVEDATA removes data and settings too" '[ ! -e "$data" ] && ! has_key "$settings" && [ ! -e "$programs" ]'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
