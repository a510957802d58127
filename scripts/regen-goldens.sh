#!/usr/bin/env bash
# Remakes the tests' golden pictures (the pictures a test compares with) after
# a deliberate change to the picture: e2e, the real window's assembled logo;
# capture, logo-capture's frames of the flight; drivers, the single-sampled
# window on softpipe, also installed as logo-capture --check's reference for
# such stacks. A golden whose pixels did not change keeps its file. Look at
# every picture it wrote before committing: the tests trust whatever they show.
# Runs the system's Python (/usr/bin/python3, with numpy and PIL), whatever
# python3 comes first on PATH.
# Usage: scripts/regen-goldens.sh [e2e] [capture] [drivers]   (none: all three)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
kinds=()
for arg in "$@"; do
    case "$arg" in
        -h | --help) logo_help; exit 0 ;;
        e2e | capture | drivers) kinds+=("$arg") ;;
        *) logo_refuse "unknown argument '$arg' (e2e, capture or drivers)" ;;
    esac
done
[ ${#kinds[@]} -gt 0 ] || kinds=(e2e capture drivers)
source "$here/lib/signals.sh"
logo_supervise "$@"
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
"$here/deps.sh" build capture test e2e drivers
logo_use_preset
logged_quiet=1
logo_configure regen-goldens
logo_build regen-goldens logo logo-capture bent_gl
export PYTHONPATH="$logo_root/support/harness" PYTHONDONTWRITEBYTECODE=1
for kind in "${kinds[@]}"; do
    case "$kind" in
        capture) "$logo_root/tests/capture/regen_golden.sh" "$logo_build_dir/logo-capture" ;;
        *) /usr/bin/python3 "$logo_root/tests/$kind/regen_golden.py" "$logo_build_dir/logo" ;;
    esac
done
