#!/usr/bin/env bash
# Builds the program and its unit and end-to-end tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (the sanitize preset, build-sanitize/) and runs
# those two suites there; the sanitizers' options, suppressions and driver
# preload are the tests' own properties, so `ctest --preset sanitize` is the same
# run. Called by scripts/test.sh.
# Usage: scripts/test-sanitize.sh [CTEST-ARGUMENT...]   (they go to ctest)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
case "${1:-}" in -h | --help) logo_help; exit 0 ;; esac
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
# What the build and the two suites need, when this runs on its own.
"$here/deps.sh" build capture test e2e
logo_use_preset sanitize
logo_configure test-sanitize
logo_build test-sanitize
logo_ctest "$@"
