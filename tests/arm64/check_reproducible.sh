#!/usr/bin/env bash
# Builds the arm64 package a second time, from nothing in another folder
# against the same cached root, and compares it byte for byte with the first.
# usage: check_reproducible.sh SOURCE_DIR FIRST_DEB AGAIN_DIR
set -euo pipefail
source_dir=$1 first=$2 again=$3
if [ "$(id -u)" -ne 0 ]; then
    echo "arm64: the arm64 build and its root need root; skipped"
    exit 77
fi
rm -rf "$again"
LOGO_BUILD_DIR=$again "$source_dir/scripts/arm64.sh"
cmp "$first" "$again/$(basename "$first")"
echo "arm64: two builds, the same bytes: $(sha256sum < "$first" | cut -d' ' -f1)"
