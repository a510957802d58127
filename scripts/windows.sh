#!/usr/bin/env bash
# Builds the program for 64-bit Windows and packs it: installs the cross
# compiler (scripts/packages/windows.txt), cross-builds Debian's freeglut once
# into the build folder's cache/ (scripts/lib/freeglut.sh), cross-builds the
# program with the windows preset and makes build-windows/logo-opengl-VERSION-win64.zip
# with cpack. LOGO_BUILD_DIR moves the build folder; LOGO_WINDOWS_CACHE the
# freeglut cache, which several build folders may share. Under CI every
# warning is an error. Logs in the build folder's logs/.
# Usage: scripts/windows.sh (no arguments)
set -euo pipefail
case "${1:-}" in
    '') ;;
    -h | --help) sed -n '2,/^set -euo/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "windows: unknown argument '$1': the script takes none (--help says what it does)" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/signals.sh"
logo_supervise "$@"
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
source "$here/lib/freeglut.sh"
"$here/deps.sh" build windows
logo_use_preset windows
log_dir=$logo_build_dir/logs
cache=$(realpath -m "${LOGO_WINDOWS_CACHE:-$logo_build_dir/cache}")
freeglut_cached "$cache"

echo "windows: building the program (log in $log_dir/)"
logo_cross_build windows -D "FreeGLUT_DIR=$cache/freeglut/lib/cmake/FreeGLUT"
logo_pack windows zip
