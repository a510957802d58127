#!/usr/bin/env bash
# Runs the full performance bench: installs what it needs, builds, then measures the
# program against its floor and its limit and prints the tables and a one-line
# summary, one line per phase as it goes, and draws the plots (a few minutes).
# Extra arguments go to bench/run_bench.py (--plots docs: the plots into docs/).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" build run test bench
"$root/scripts/build.sh"
build="${LOGO_BUILD_DIR:-$root/build}"
PYTHONPATH="$root/support/harness" exec /usr/bin/python3 "$root/bench/run_bench.py" --targets "$build/bench/bench_targets.json" \
    --work "$build/bench/runs" "$@"
