#!/usr/bin/env bash
# Installs what is missing, builds, and runs the logo in a window.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" build run
"$root/scripts/build.sh" >/dev/null
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    echo "run: no display can be opened (DISPLAY='${DISPLAY:-}'); the logo needs an X display to show its window." >&2
    exit 1
fi
exec "$root/build/logo"
