#!/usr/bin/env bash
# Measures the driver matrix: the program and logo-capture on every GL stack of
# this machine (llvmpipe and its variants, softpipe, zink on lavapipe, the GL
# version overrides), one stack after another, each with freeglut's frame rate.
# Prints the Markdown table of docs/drivers.md and writes the montage of every
# stack's render, name and verdict to docs/drivers-montage.png (or the file
# given as the first argument). Exit status 1 when a stack does not give what
# the matrix expects of it. About a minute and a half.
# Usage: scripts/drivers.sh [MONTAGE.png]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
case "${1:-}" in
    -h | --help) logo_help; exit 0 ;;
    -*) logo_refuse "unknown option '$1'" ;;
esac
[ $# -le 1 ] || logo_refuse "takes one montage file at most, not $# arguments"
case "${1:-x.png}" in
    *.png) ;;
    *) logo_refuse "the montage is a PNG file (FILE.png), not '$1'" ;;
esac
source "$here/lib/signals.sh"
logo_supervise "$@"
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
"$here/deps.sh" build capture test e2e drivers
logo_use_preset
logged_quiet=1
logo_configure drivers
logo_build drivers logo logo-capture
montage="${1:-$logo_root/docs/drivers-montage.png}"
echo "drivers: every stack in turn, about a minute and a half" >&2
PYTHONPATH="$logo_root/support/harness" PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 "$logo_root/tests/drivers/matrix.py" \
    --logo "$logo_build_dir/logo" --tool "$logo_build_dir/logo-capture" --montage "$montage"
