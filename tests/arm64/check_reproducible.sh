#!/usr/bin/env bash
# Builds the arm64 package a second time, from nothing in another folder
# against the same cached root, and compares it byte for byte with the first.
# usage: check_reproducible.sh SOURCE_DIR FIRST_DEB AGAIN_DIR
set -euo pipefail
source_dir=$1 first=$2 again=$3
rm -rf "$again"
LOGO_BUILD_DIR=$again "$source_dir/scripts/arm64.sh"
cmp "$first" "$again/$(basename "$first")"
echo "arm64: two builds, the same bytes: $(sha256sum < "$first" | cut -d' ' -f1)"
