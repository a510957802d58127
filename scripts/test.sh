#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the unit and
# end-to-end suites against an AddressSanitizer and UBSan build, then every
# suite with ctest against the normal build.
# Usage: scripts/test.sh [CTEST-OPTION...] [-- CTEST-ARGUMENT...]
# The options go to ctest and choose what it runs (scripts/test.sh -L unit):
# the normal build's run alone, without the sanitizer pass, which
# scripts/test-sanitize.sh runs with the same options. Taken: -L, -LE, -R, -E
# (each with its regular expression), -j N, --repeat MODE:N, --timeout S,
# -I, --output-on-failure, -V, -VV, -N, --rerun-failed, --stop-on-failure and
# -Q; anything else after "--" goes to ctest unchecked. A signal (TERM, INT,
# HUP) stops everything the run started, test servers included.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
logo_ctest_arguments "$@"
source "$here/lib/signals.sh"
logo_supervise "$@"
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
# Every package list: the tests use what the program, the tools and the benchmarks use.
"$here/deps.sh" $(cd "$here/packages" && ls *.txt | sed 's/\.txt$//')
[ $# -gt 0 ] || "$here/test-sanitize.sh"
logo_use_preset
logo_configure test
logo_build test
logo_ctest "${logo_ctest_passed[@]}"
