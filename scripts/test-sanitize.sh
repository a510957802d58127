#!/usr/bin/env bash
# Builds the program and its unit and end-to-end tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (the sanitize preset, build-sanitize/) and runs
# those two suites there; the sanitizers' options, suppressions and driver
# preload are the tests' own properties, so `ctest --preset sanitize` is the same
# run. Called by scripts/test.sh.
# Usage: scripts/test-sanitize.sh [CTEST-OPTION...] [-- CTEST-ARGUMENT...]
# (they go to ctest, checked as scripts/test.sh checks them)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
logo_ctest_arguments "$@"
source "$here/lib/signals.sh"
logo_supervise "$@"
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
# What the build and the two suites need, when this runs on its own.
"$here/deps.sh" build capture test e2e
logo_use_preset sanitize
logo_configure test-sanitize
logo_build test-sanitize
logo_ctest "${logo_ctest_passed[@]}"
