#!/usr/bin/env bash
# Builds the program and its unit and end-to-end tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $LOGO_ASAN_BUILD_DIR) and runs
# those two suites there. Called by scripts/test.sh; extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${LOGO_ASAN_BUILD_DIR:-$root/build-asan}"
# What the build and the two suites need, when this runs on its own.
"$root/scripts/deps.sh" build capture test e2e
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DLOGO_SANITIZE=ON -DLOGO_WARNINGS_AS_ERRORS=$werror \
    >/dev/null
cmake --build "$build" -j "$(nproc)"

# Mesa unloads its driver at exit, before LeakSanitizer looks; a leak stack in
# an unloaded module has no name to suppress. Preloading the driver into the
# program (only the program: the harness passes this on) keeps it mapped.
driver="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"
[ -f "$driver" ] || { echo "test-sanitize: no Mesa driver at $driver" >&2; exit 2; }
export LOGO_PROGRAM_PRELOAD="$driver"
# The preload comes before the sanitizer runtime in the library list, which
# ASan would refuse by default; the driver defines no allocator, so that is safe.
asan="detect_leaks=1:halt_on_error=1:verify_asan_link_order=0:strict_string_checks=1"
export ASAN_OPTIONS="$asan:check_initialization_order=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/reliability/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cd "$build"
exec ctest --output-on-failure -j "$(nproc)" -L 'unit|e2e' "$@"
