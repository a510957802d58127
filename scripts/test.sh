#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the unit and
# end-to-end suites against an AddressSanitizer and UBSan build, then every
# suite with ctest against the normal build. Extra arguments go to that last ctest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Every package list: the tests use what the program, the tools and the benchmarks use.
"$root/scripts/deps.sh" $(cd "$root/scripts/packages" && ls *.txt | sed 's/\.txt$//')
"$root/scripts/test-sanitize.sh"
"$root/scripts/build.sh"
cd "${LOGO_BUILD_DIR:-$root/build}"
exec ctest --output-on-failure -j "$(nproc)" "$@"
