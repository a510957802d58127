#!/usr/bin/env bash
# The long reliability runs, outside ctest's time limits: a soak of 200,000
# frames (or ten minutes), memcheck over 1000 frames, a 20,000-key storm and a
# 1000-size resize storm up to 32767 by 32700 pixels.
# Usage: scripts/soak.sh [soak] [memcheck] [key_storm] [resize_storm] [--seed N]
# (no names: all four). Builds first, as scripts/build.sh does.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
arguments=("$@")
names=()
extra=()
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) logo_help; exit 0 ;;
        --seed=*) set -- --seed "${1#*=}" "${@:2}"; continue ;;
        --seed)
            [ $# -ge 2 ] || logo_refuse "--seed needs a value (the seed a storm printed)"
            case "$2" in
                '' | *[!0-9]*) logo_refuse "--seed takes a whole number, not '$2'" ;;
            esac
            extra+=(--seed "$2"); shift 2 ;;
        soak|memcheck|key_storm|resize_storm) names+=("$1"); shift ;;
        *) echo "soak: unknown argument $1" >&2; exit 2 ;;
    esac
done
source "$here/lib/signals.sh"
logo_supervise "${arguments[@]}"
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
root=$logo_root
[ ${#names[@]} -gt 0 ] || names=(soak memcheck key_storm resize_storm)

"$root/scripts/deps.sh" build capture run test reliability
logo_use_preset
build=$logo_build_dir
logged_quiet=1
logo_configure soak
logo_build soak

# Nothing written into the source tree.
export PYTHONDONTWRITEBYTECODE=1
# The harness's import path, as ctest gives it to the same command.
export PYTHONPATH="$root/support/harness"
status=0
for name in "${names[@]}"; do
    # The command ctest would run, with the paths CMake put in it, plus --long.
    mapfile -d '' command < <(cd "$build" && ctest --show-only=json-v1 -R "^reliability\.$name\$" |
        /usr/bin/python3 -c 'import json, sys
tests = json.load(sys.stdin)["tests"]
sys.stdout.write("".join(part + "\0" for part in (tests[0]["command"] if tests else [])))')
    [ ${#command[@]} -gt 0 ] || { echo "soak: no test reliability.$name in $build" >&2; exit 2; }
    # Expected durations on 2 cores, from the figures in docs/reliability.md.
    case "$name" in
        soak) expected="at most 10 min" ;;
        memcheck) expected="about 3 min" ;;
        *) expected="about 1 min" ;;
    esac
    echo "== $name (long; expected: $expected)"
    start=$(date +%s)
    if "${command[@]}" --long "${extra[@]}"; then result=passed; else result=FAILED; status=1; fi
    echo "== $name: $result in $(( $(date +%s) - start )) s"
done
exit $status
