#!/usr/bin/env bash
# Installs the arm64 package with dpkg -i into a throwaway copy of the arm64
# root (an overlay on it: the cached root itself stays as it was), then runs
# the installed capture tool there: --version, a picture and --check. Every
# command in the root runs through in_emulated_root (scripts/lib/emulated.sh),
# whose private binfmt instance runs the root's arm64 programs through qemu.
# The mounts are made in a private mount namespace and go away with it. Run by
# test_package.py, as root.
# usage: install_in_root.sh SOURCE_DIR SYSROOT DEB WORK   (the picture lands in WORK/logo.png)
set -euo pipefail
if [ -z "${LOGO_ARM64_PRIVATE_MOUNTS:-}" ]; then
    LOGO_ARM64_PRIVATE_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
source_dir=$1 sysroot=$2 deb=$3 work=$4
source "$source_dir/scripts/lib/emulated.sh"
root=$work/root
mkdir -p "$work/upper" "$work/scratch" "$root"
# dpkg renames directories that the root already has, which an overlay allows
# only with redirect_dir; without an overlay, a copy.
if ! mount -t overlay overlay \
    -o "lowerdir=$sysroot,upperdir=$work/upper,workdir=$work/scratch,redirect_dir=on" "$root"; then
    cp -a --reflink=auto "$sysroot/." "$root/"
fi
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/package.deb"
in_root() {
    in_emulated_root chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        GALLIUM_DRIVER=softpipe "$@"
}
echo "== dpkg -i"
in_root dpkg -i /tmp/package.deb
echo "== logo-capture --version"
in_root logo-capture --version
echo "== logo-capture --out"
in_root logo-capture --out /tmp/logo.png
cp "$root/tmp/logo.png" "$work/logo.png"
echo "== logo-capture --check"
in_root logo-capture --check
