#!/usr/bin/env bash
# Measures the driver matrix: the program and logo-capture on every GL stack of
# this machine (llvmpipe and its variants, softpipe, zink on lavapipe, the GL
# version overrides), one stack after another, each with freeglut's frame rate.
# Prints the Markdown table of docs/drivers.md and writes the montage of every
# stack's render, name and verdict to docs/drivers-montage.png (or the file
# given as the first argument). Exit status 1 when a stack does not give what
# the matrix expects of it. About a minute and a half.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" build capture test e2e drivers
"$root/scripts/build.sh" >/dev/null
build="${LOGO_BUILD_DIR:-$root/build}"
montage="${1:-$root/docs/drivers-montage.png}"
echo "drivers: every stack in turn, about a minute and a half" >&2
PYTHONPATH="$root/support/harness" PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 "$root/tests/drivers/matrix.py" \
    --logo "$build/logo" --tool "$build/logo-capture" --montage "$montage"
