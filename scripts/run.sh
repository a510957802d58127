#!/usr/bin/env bash
# Installs what running needs, builds the program and the capture tool, and runs
# the logo in a window. Where no display can be opened, renders the logo and its
# flight offscreen instead, into out/logo.png and out/flight.gif.
# Usage: scripts/run.sh (no arguments)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
logo_no_options "$@"
source "$here/lib/signals.sh"
logo_supervise "$@"
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
"$here/deps.sh" build run capture
logo_use_preset
echo "run: building the logo (log in $logo_build_dir/logs/)"
logged_quiet=1
logo_configure run
logo_build run logo logo-capture
build=$logo_build_dir

# A display that accepts the connection but never answers would hang xdpyinfo.
if [ -z "${DISPLAY:-}" ] || ! timeout 10 xdpyinfo >/dev/null 2>&1; then
    out="$logo_root/out"
    mkdir -p "$out"
    "$build/logo-capture" --out "$out/logo.png"
    "$build/logo-capture" --animate --out "$out/flight.gif"
    echo "run: no display can be opened (DISPLAY='${DISPLAY:-}'), so no window; rendered offscreen instead:"
    echo "run: the assembled logo is $out/logo.png, the flight $out/flight.gif"
    exit 0
fi
exec "$build/logo"
