#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the unit and
# end-to-end suites against an AddressSanitizer and UBSan build, then every
# suite with ctest against the normal build. Extra arguments go to that last ctest.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
# Every package list: the tests use what the program, the tools and the benchmarks use.
"$here/deps.sh" $(cd "$here/packages" && ls *.txt | sed 's/\.txt$//')
"$here/test-sanitize.sh"
logo_use_preset
logo_configure test
logo_build test
logo_ctest "$@"
