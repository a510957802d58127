#!/usr/bin/env bash
# Configures (once) and builds the project into build/ (or $LOGO_BUILD_DIR).
# Warnings are errors when CI is set. Extra arguments go to the configure step.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${LOGO_BUILD_DIR:-$root/build}"
# Configuring the whole project needs the program's and the capture tool's
# libraries, whichever script asked for the build.
"$root/scripts/deps.sh" build capture
werror=OFF
[ -n "${CI:-}" ] && werror=ON
if [ ! -f "$build/CMakeCache.txt" ] || [ $# -gt 0 ] || [ -n "${CI:-}" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DLOGO_WARNINGS_AS_ERRORS=$werror "$@" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
