#!/usr/bin/env bash
# Runs the full performance bench: installs what it needs, builds, then measures the
# program against its floor and its limit and prints the tables and a one-line
# summary, one line per phase as it goes, and draws the plots (a few minutes).
# Usage: scripts/bench.sh [OPTION...]
#   --plots DIR          the plots into DIR (--plots docs: the README's and the
#                        notes' plots); default: the run's folder
#   --capture-only       only the capture section (a few minutes)
#   --pictures-only      only the pictures section: logo-capture's GIF, WebP
#                        and videos against other encoders (about 10 minutes)
#   --budgets-only       only logo-capture's whole flight, every format at
#                        1920x1080 and 3840x2160, at the default memory budget,
#                        1.5G and 1G: time, peak Pss and its plot (about 10
#                        minutes)
#   --smoke              a short run with sanity checks (what ctest -L bench runs)
#   --strict             exit status 1 when the summary says a goal was MISSED
#   --rounds N           interleaved rounds of frame timing (default 5)
#   --startup-runs N     start-up runs (default 20)
#   --memory-seconds S   length of the resident-memory run (default 60)
# Logs, results.md and results.json go to a new folder under the build's bench/runs/.
# A goal MISSED on a loaded machine (the summary gives the load average) may be
# the load's doing rather than the code's: the goals are ratios to programs
# measured in the same rounds, which other work disturbs unevenly. Run again
# on a quiet machine before taking it as a regression; without --strict a miss
# is reported and the exit status stays 0.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
arguments=("$@")
# Checked before anything is installed or built; bench/run_bench.py reads them.
passed=()
while [ $# -gt 0 ]; do
    option=${1%%=*}
    case "$1" in
        -h | --help) logo_help; exit 0 ;;
        --capture-only | --pictures-only | --budgets-only | --smoke | --strict)
            passed+=("$1"); shift; continue ;;
        --plots | --rounds | --startup-runs | --memory-seconds) ;;
        --plots=* | --rounds=* | --startup-runs=* | --memory-seconds=*) set -- "$option" "${1#*=}" "${@:2}" ;;
        *) logo_refuse "unknown option '$1'" ;;
    esac
    [ $# -ge 2 ] || logo_refuse "$option needs a value"
    case "$option:$2" in
        --rounds:*[!0-9]* | --rounds: | --startup-runs:*[!0-9]* | --startup-runs:)
            logo_refuse "$option takes a whole number, not '$2'" ;;
        --memory-seconds:*[!0-9.]* | --memory-seconds:)
            logo_refuse "$option takes a number of seconds, not '$2'" ;;
    esac
    passed+=("$option" "$2")
    shift 2
done
source "$here/lib/signals.sh"
logo_supervise "${arguments[@]}"
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
"$here/deps.sh" build run test bench
"$here/build.sh"
logo_use_preset
build=$logo_build_dir
PYTHONPATH="$logo_root/support/harness" exec /usr/bin/python3 "$logo_root/bench/run_bench.py" \
    --targets "$build/bench/bench_targets.json" --work "$build/bench/runs" "${passed[@]}"
