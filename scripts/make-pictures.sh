#!/usr/bin/env bash
# Remakes the README's pictures with logo-capture: the assembled logo as
# docs/logo.png and the whole flight as docs/flight.gif, both 300x225, and a
# still strip of the flight as docs/flight-strip.png. A picture whose pixels
# did not change keeps its file, so an unchanged tree stays unchanged in git.
# Usage: scripts/make-pictures.sh (no arguments)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
logo_no_options "$@"
source "$here/lib/signals.sh"
logo_supervise "$@"
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
"$here/deps.sh" build capture pictures
logo_use_preset
logged_quiet=1
logo_configure make-pictures
logo_build make-pictures logo-capture
tool="$logo_build_dir/logo-capture"
docs="$logo_root/docs"
# Each picture is made in a scratch folder beside its place and moved there
# only when its pixels changed, so a failure keeps the old file.
new=$(mktemp -d "$docs/.new.XXXXXX")
trap 'rm -rf "$new"' EXIT
"$tool" --size 300x225 --out "$new/logo.png"
"$tool" --size 300x225 --animate --out "$new/flight.gif"
/usr/bin/python3 "$logo_root/scripts/make-filmstrip.py" --tool "$tool" --out "$new/flight-strip.png"
for name in logo.png flight.gif flight-strip.png; do
    /usr/bin/python3 "$logo_root/support/harness/picture_files.py" "$new/$name" "$docs/$name"
done
