#!/usr/bin/env bash
# Runs its arguments as a command where the arm64 tests can run, else says
# why not and exits 77, which ctest counts as skipped: making the arm64 root
# and running its programs in a chroot need root, and a user namespace with
# its own binfmt_misc (scripts/lib/emulated.sh), which a chroot or an older
# kernel cannot give.
# usage: skip_unless_possible.sh SOURCE_DIR COMMAND...
set -euo pipefail
source_dir=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    echo "arm64: the arm64 build and its root need root; skipped"
    exit 77
fi
source "$source_dir/scripts/lib/emulated.sh"
if ! reason=$(in_emulated_root true 2>&1); then
    echo "arm64: no emulated root can be had here (${reason:-unshare failed}); skipped"
    exit 77
fi
exec "$@"
