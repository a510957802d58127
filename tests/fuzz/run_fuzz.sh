#!/bin/sh
# One fuzz target for a bounded time from the committed corpus; the inputs it
# finds go into a folder of the build tree made anew, the corpus is only read.
# A crash, a leak, a failed check or an input slower than 10 s fails the run
# and leaves the input in the build tree, named by libFuzzer.
#   run_fuzz.sh TARGET SECONDS CORPUS FOUND
set -eu
if [ "$#" -ne 4 ]; then
    echo "usage: run_fuzz.sh TARGET SECONDS CORPUS FOUND" >&2
    exit 2
fi
target=$1 seconds=$2 corpus=$3 found=$4
rm -rf "$found"
mkdir -p "$found"
cd "$found"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
    "$found" "$corpus"
