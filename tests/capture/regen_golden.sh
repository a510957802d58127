#!/usr/bin/env bash
# Remakes the golden frames of the capture tests with logo-capture. Run it after
# a deliberate change to the picture, look at every file it wrote, then commit.
# A frame whose pixels did not change keeps its file, so git shows only real
# changes.
# usage: tests/capture/regen_golden.sh [path/to/logo-capture]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
case "${1:-}" in
    -h | --help) sed -n '2,/^[^#]/{/^#/!d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    -*) echo "regen_golden.sh: unknown option '$1' (see regen_golden.sh --help)" >&2; exit 2 ;;
esac
tool="${1:-$here/../../build/logo-capture}"
golden="$here/golden"
mkdir -p "$golden"
new=$(mktemp -d "$golden/.new.XXXXXX")
trap 'rm -rf "$new"' EXIT
# frame ARGUMENTS... NAME: renders one golden and keeps it only if its pixels changed.
frame() {
    local name=${*: -1}
    "$tool" "${@:1:$#-1}" --out "$new/$name"
    /usr/bin/python3 "$here/../../support/harness/picture_files.py" "$new/$name" "$golden/$name"
}
for step in 0 60 120 200 237; do
    frame --step "$step" "$(printf 'step-%04d.png' "$step")"
done
frame --restarts 1 --step 0 restart1-step-0000.png
