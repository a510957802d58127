#!/usr/bin/env bash
# Remakes the README's pictures with logo-capture: the assembled logo as
# docs/logo.png and the whole flight as docs/flight.gif, both 300x225, and a
# still strip of the flight as docs/flight-strip.png.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
"$here/deps.sh" build capture pictures
logo_use_preset
logged_quiet=1
logo_configure make-pictures
logo_build make-pictures logo-capture
tool="$logo_build_dir/logo-capture"
# The tool writes each file whole or not at all, so a failure keeps the old one.
"$tool" --size 300x225 --out "$logo_root/docs/logo.png"
"$tool" --size 300x225 --animate --out "$logo_root/docs/flight.gif"
/usr/bin/python3 "$logo_root/scripts/make-filmstrip.py" --tool "$tool" --out "$logo_root/docs/flight-strip.png"
echo "wrote $logo_root/docs/logo.png, $logo_root/docs/flight.gif and $logo_root/docs/flight-strip.png"
