#!/usr/bin/env bash
# Runs the full performance bench: installs what it needs, builds, then measures the
# program against its floor and its limit and prints the tables and a one-line
# summary, one line per phase as it goes, and draws the plots (a few minutes).
# Extra arguments go to bench/run_bench.py (--plots docs: the plots into docs/).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
"$here/deps.sh" build run test bench
"$here/build.sh"
logo_use_preset
build=$logo_build_dir
PYTHONPATH="$logo_root/support/harness" exec /usr/bin/python3 "$logo_root/bench/run_bench.py" \
    --targets "$build/bench/bench_targets.json" --work "$build/bench/runs" "$@"
