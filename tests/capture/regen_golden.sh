#!/usr/bin/env bash
# Remakes the golden frames of the capture tests with logo-capture. Run it after
# a deliberate change to the picture, look at every file it wrote, then commit.
# usage: tests/capture/regen_golden.sh [path/to/logo-capture]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tool="${1:-$here/../../build/logo-capture}"
golden="$here/golden"
mkdir -p "$golden"
for step in 0 60 120 200 237; do
    "$tool" --step "$step" --out "$golden/$(printf 'step-%04d.png' "$step")"
done
"$tool" --restarts 1 --step 0 --out "$golden/restart1-step-0000.png"
echo "golden frames written to $golden"
