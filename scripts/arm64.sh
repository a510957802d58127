#!/usr/bin/env bash
# Builds the program and the capture tool for 64-bit ARM Linux (arm64 Debian
# 12, 64-bit Raspberry Pi OS) and packs them: installs the cross compiler and
# the emulator (scripts/packages/arm64.txt), makes an arm64 Debian root once
# (scripts/lib/arm64-sysroot.sh; kept in LOGO_ARM64_CACHE, by default
# /var/cache/logo-arm64), cross-builds with the arm64 preset against it and
# makes build-arm64/logo-opengl_VERSION_arm64.deb with cpack. Making the root
# needs root (debootstrap, and a user namespace for its second stage under
# qemu). LOGO_BUILD_DIR moves the build folder. Under CI every warning is an
# error. Logs in the build folder's logs/.
# Usage: scripts/arm64.sh (no arguments)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
logo_no_options "$@"
source "$here/lib/signals.sh"
logo_supervise "$@"
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
source "$here/lib/arm64-sysroot.sh"
"$here/deps.sh" build packaging arm64
sysroot=$(arm64_sysroot)
logo_use_preset arm64
log_dir=$logo_build_dir/logs

echo "arm64: building against $sysroot (log in $log_dir/)"
# Configured from nothing each time: what an earlier configure found in
# another root (an older package list's) would otherwise stay in its cache.
logo_cross_build arm64 --fresh -D "LOGO_ARM64_SYSROOT=$sysroot"
logo_pack arm64 deb
