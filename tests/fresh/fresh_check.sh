#!/usr/bin/env bash
# The README's promises on a machine that nobody prepared. In a clean copy of
# a minimal Debian 12 root, scripts/run.sh of a clone of the commit under test
# renders out/logo.png with no display; in a second clean copy, the Debian
# package built from this build tree installs with apt-get and its capture tool
# renders too. Both pictures must match the golden. Run by ctest (label fresh).
#
# The minimal root is made once by debootstrap and kept in $LOGO_FRESH_CACHE
# (default /var/cache/logo-fresh), made again when older than a week; Debian's
# downloaded packages are kept beside it, so later runs download only what is new.
#
# usage: fresh_check.sh --source DIR --build DIR --cpack CPACK --work DIR
#                       --golden PNG --compare "COMMAND"
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

while [ $# -gt 0 ]; do
    case "$1" in
        --source) source_dir=$2 ;;
        --build) build_dir=$2 ;;
        --cpack) cpack=$2 ;;
        --work) work=$2 ;;
        --golden) golden=$2 ;;
        --compare) compare=$2 ;;
        *) echo "fresh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift 2
done
source "$source_dir/scripts/lib/logged.sh"
logged_quiet=1

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh: chroot and mounts need root; skipped"
    exit 77
fi
# In a private mount namespace every mount made here goes away with this
# process, even when it is killed; the trap below unmounts on every other path.
# Inside a chroot, whose root is no mount point, there is none to be had.
if [ -z "${LOGO_FRESH_NAMESPACE:-}" ] && unshare --mount --propagation private true 2>/dev/null; then
    LOGO_FRESH_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" \
        --source "$source_dir" --build "$build_dir" --cpack "$cpack" --work "$work" \
        --golden "$golden" --compare "$compare"
fi

cache=${LOGO_FRESH_CACHE:-/var/cache/logo-fresh}
image=$cache/bookworm-minbase
archives=$cache/archives
jobs=$(nproc)
start=$(date +%s)
mounts=()
cleanup() {
    local i
    if [ -n "${root:-}" ]; then
        keep_downloads
        # The logs that scripts/run.sh names live inside the root: keep a copy.
        [ ! -d "$root/root/logo/build/logs" ] || cp -r "$root/root/logo/build/logs" "$work/logs/run-build"
    fi
    root=
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
    done
    mounts=()
    # --one-file-system: never into anything still mounted below.
    rm -rf --one-file-system "$work/roots" "$cache"/build.$$.* 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

note() { echo "fresh: [$(($(date +%s) - start)) s] $*"; }

# The mirror the host's own apt uses for bookworm, so the root reaches the same archive.
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Codename: bookworm' 'Created-By: Packages' \
    2>/dev/null | sort -u | head -n 1)

image_is_fresh() {
    [ -f "$image/made" ] && [ -z "$(find "$image/made" -mmin +$((7 * 24 * 60)))" ]
}

# Makes the minimal root into a private folder, then renames it into place, so
# an interrupted or concurrent build never leaves a half-made image in use.
make_image() {
    local tmp
    tmp=$(mktemp -d "$cache/build.$$.XXXXXX")
    note "making a minimal Debian 12 root with debootstrap (once a week)"
    logged_step fresh "$work/logs/debootstrap.log" "debootstrap" \
        debootstrap --variant=minbase bookworm "$tmp/root" ${mirror:+"$mirror"}
    # The same package sources as this machine: updates and security fixes too.
    rm -f "$tmp/root/etc/apt/sources.list"
    cp -L /etc/apt/sources.list "$tmp/root/etc/apt/" 2>/dev/null || true
    cp -L /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
        "$tmp/root/etc/apt/sources.list.d/" 2>/dev/null || true
    touch "$tmp/made"
    if [ -e "$image" ]; then
        mv "$image" "$cache/build.$$.old"
    fi
    mv "$tmp" "$image"
}

# Readers hold the lock shared for the whole run; a rebuild takes it alone.
# Mounts that a killed run outside a private namespace left behind.
{ findmnt -rn -o TARGET | grep -F "$work/roots/" || true; } | sort -r | while read -r left; do
    umount -l "$left" || true
done
rm -rf --one-file-system "$work/roots" "$work/logs"
mkdir -p "$cache" "$archives" "$work/logs"
exec 9>"$cache/lock"
lock() { flock "$1" -w 900 9 || { echo "fresh: $cache/lock still held after 900 s" >&2; exit 1; }; }
lock -s
if ! image_is_fresh; then
    flock -u 9
    lock -x
    # Debris of builds that were killed.
    rm -rf --one-file-system "$cache"/build.*
    image_is_fresh || make_image
    lock -s
fi

# new_root NAME: a clean copy of the image (an overlay, or a copy where the
# file system takes no overlay) with /proc and /dev, name resolution and the
# cached Debian packages. Sets root.
new_root() {
    local dir=$work/roots/$1
    root=$dir/root
    mkdir -p "$dir/upper" "$dir/scratch" "$root"
    if mount -t overlay overlay \
        -o "lowerdir=$image/root,upperdir=$dir/upper,workdir=$dir/scratch" "$root" 2>/dev/null; then
        mounts+=("$root")
    else
        cp -a --reflink=auto "$image/root/." "$root/"
    fi
    mount -t proc proc "$root/proc" && mounts+=("$root/proc")
    mount --bind /dev "$root/dev" && mounts+=("$root/dev")
    mount --bind /dev/pts "$root/dev/pts" && mounts+=("$root/dev/pts")
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
    find "$archives" -maxdepth 1 -name '*.deb' -exec cp --reflink=auto -t "$root/var/cache/apt/archives/" {} +
}

# keep_downloads: adds the packages the root downloaded to the cache, each
# file renamed into place whole.
keep_downloads() {
    local deb name
    for deb in "$root"/var/cache/apt/archives/*.deb; do
        [ -e "$deb" ] || continue
        name=$(basename "$deb")
        [ -e "$archives/$name" ] && continue
        cp "$deb" "$archives/.$name.$$" && mv "$archives/.$name.$$" "$archives/$name"
    done
}

# in_root LOG DESCRIPTION COMMAND: runs a shell command inside the root as a
# new user's login would, with no display and nothing from this environment.
in_root() {
    logged_step fresh "$1" "$2" chroot "$root" /usr/bin/env -i \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LANG=C.UTF-8 CMAKE_BUILD_PARALLEL_LEVEL="$jobs" /bin/bash -c "$3" </dev/null
}

# check_picture PICTURE NAME: the picture against the golden.
check_picture() {
    if ! $compare "$1" "$golden" "$work/logs/$2-diff.png" >"$work/logs/$2-compare.log" 2>&1; then
        echo "fresh: $2: the picture does not match the golden (logs in $work/logs):" >&2
        sed 's/^/    /' "$work/logs/$2-compare.log" >&2
        exit 1
    fi
}

# 1. The run command, from a clone of the commit under test.
commit=$(git -C "$source_dir" rev-parse HEAD)
new_root run
note "cloning $commit into a clean root"
logged_step fresh "$work/logs/clone.log" "cloning the commit under test" \
    git clone -q --no-hardlinks "$source_dir" "$root/root/logo"
git -C "$root/root/logo" checkout -q --detach "$commit"
note "scripts/run.sh with no display"
in_root "$work/logs/run.log" "scripts/run.sh in a clean root" "cd /root/logo && scripts/run.sh"
mkdir -p "$work/pictures"
cp "$root/root/logo/out/logo.png" "$work/pictures/run-logo.png"
[ "$(head -c 6 "$root/root/logo/out/flight.gif")" = GIF89a ] || {
    echo "fresh: scripts/run.sh wrote no GIF at out/flight.gif" >&2
    exit 1
}
check_picture "$work/pictures/run-logo.png" run
cleanup

# 2. The Debian package built from this tree, installed as a user would.
note "building the Debian package"
rm -rf "$work/deb"
logged_step fresh "$work/logs/cpack.log" "building the package with cpack" \
    env -C "$build_dir" "$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/deb"
debs=("$work"/deb/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
    echo "fresh: cpack made ${debs[*]} instead of one package" >&2
    exit 1
}
deb=${debs[0]}
# The capture tool by what the package installs, whatever its name.
tool=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed -n 's|^\./usr/bin/\([^/]*capture[^/]*\)$|/usr/bin/\1|p')
[ -n "$tool" ] || {
    echo "fresh: $(basename "$deb") installs no capture tool in /usr/bin" >&2
    exit 1
}
new_root package
cp "$deb" "$root/tmp/"
note "apt-get install ./$(basename "$deb") in a clean root"
in_root "$work/logs/install.log" "installing the package" \
    "cd /tmp && export DEBIAN_FRONTEND=noninteractive && apt-get update -qq && apt-get install -y -qq ./$(basename "$deb")"
in_root "$work/logs/capture.log" "the installed $tool with no display" "$tool --out /tmp/logo.png"
cp "$root/tmp/logo.png" "$work/pictures/package-logo.png"
check_picture "$work/pictures/package-logo.png" package
note "both pictures match the golden"
