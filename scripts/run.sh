#!/usr/bin/env bash
# Installs what is missing, builds, and runs the logo in a window. Where no
# display can be opened, renders the logo and its flight offscreen instead.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" build run capture
"$root/scripts/build.sh" >/dev/null
build="${LOGO_BUILD_DIR:-$root/build}"
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    out="$root/out"
    mkdir -p "$out"
    "$build/logo-capture" --out "$out/logo.png"
    "$build/logo-capture" --animate --out "$out/flight.gif"
    echo "run: no display can be opened (DISPLAY='${DISPLAY:-}'), so no window; rendered offscreen instead:"
    echo "run: the assembled logo is $out/logo.png, the flight $out/flight.gif"
    exit 0
fi
exec "$build/logo"
