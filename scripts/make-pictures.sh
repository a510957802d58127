#!/usr/bin/env bash
# Remakes the README's pictures with logo-capture: the assembled logo as
# docs/logo.png and the whole flight as docs/flight.gif, both 300x225.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" build capture
"$root/scripts/build.sh" >/dev/null
tool="${LOGO_BUILD_DIR:-$root/build}/logo-capture"
"$tool" --size 300x225 --out "$root/docs/logo.png"
"$tool" --size 300x225 --animate --out "$root/docs/flight.gif"
echo "wrote $root/docs/logo.png and $root/docs/flight.gif"
