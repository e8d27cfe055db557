#!/usr/bin/env bash
# wine_test.sh QT_BIN PLUGINS PROGRAM [ARGS...]: runs a Windows test program
# under wine as the tests need it, with Qt from QT_BIN and the plugins of the
# build in PLUGINS (CTest starts every Windows test through this).
# - Wine keeps the QT_* variables of the Linux side from the Windows one:
#   they reach it as WINEQT_*, and QtTest prints only with
#   QT_FORCE_STDERR_LOGGING.
# - Qt's DLLs and the compiler's come from PATH.
# - Standard input is a pipe, never the terminal.
set -euo pipefail
qt_bin="$1" plugins="$2"
shift 2
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quillow/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
while IFS='=' read -r name _; do
  case "$name" in
    QT_*) export "WINE$name=${!name}" ;;
  esac
done < <(env)
# Wine's drive Z: is the Linux root.
windows_path() { local p="Z:$1"; echo "${p//\//\\}"; }
export WINEQT_FORCE_STDERR_LOGGING=1
# Qt's plugins, and the fonts of the offscreen platform, from the Qt prefix.
export WINEQT_PLUGIN_PATH="$(windows_path "$plugins");$(windows_path "${qt_bin%/bin}/plugins")"
export WINEQT_QPA_FONTDIR="$(windows_path "${qt_bin%/bin}/lib/fonts")"
gcc_dlls="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
export WINEPATH="$(windows_path "$qt_bin");$(windows_path "$gcc_dlls");$(windows_path /usr/x86_64-w64-mingw32/lib)${WINEPATH:+;$WINEPATH}"
: | exec wine "$@"
