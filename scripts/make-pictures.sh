#!/usr/bin/env bash
# Remakes the README's pictures with logo-capture: the assembled logo as
# docs/logo.png and the whole flight as docs/flight.gif, both 300x225, and a
# still strip of the flight as docs/flight-strip.png.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" build capture pictures
"$root/scripts/build.sh" >/dev/null
tool="${LOGO_BUILD_DIR:-$root/build}/logo-capture"
"$tool" --size 300x225 --out "$root/docs/logo.png"
"$tool" --size 300x225 --animate --out "$root/docs/flight.gif"
/usr/bin/python3 "$root/scripts/make-filmstrip.py" --tool "$tool" --out "$root/docs/flight-strip.png"
echo "wrote $root/docs/logo.png, $root/docs/flight.gif and $root/docs/flight-strip.png"
