# The arm64 Debian 12 root that the arm64 build compiles against and whose
# libraries its programs run with under qemu: made by debootstrap from the
# build's and the capture tool's package lists, kept in a machine-level cache
# ($LOGO_ARM64_CACHE, default /var/cache/logo-arm64) so that fresh clones and
# other build folders reuse it. Each list of packages gets its own folder,
# named by its hash, made in a temporary folder and renamed into place whole,
# then never changed: a killed run leaves the earlier roots as they were, and
# a build reading one root is never disturbed by another list's. Sourced by
# scripts/arm64.sh after logged.sh and emulated.sh.

# Bumped when the way the root is made changes, which makes every root anew.
arm64_sysroot_recipe=1

# arm64_sysroot_packages: the root's packages, one a line: the libraries and
# headers of the build's and the capture tool's lists (without the tools that
# run on this machine) and GoogleTest for the unit tests.
arm64_sysroot_packages() {
    local lists=$logo_root/scripts/packages
    {
        sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$lists/build.txt" "$lists/capture.txt" |
            awk '{print $1}' | grep -vxE 'cmake|ninja-build|g\+\+|pkg-config'
        echo libgtest-dev
    } | sort -u
}

# arm64_relative_links ROOT: the root's absolute symbolic links (libz.so to
# /lib/aarch64-linux-gnu/libz.so.1, say) made relative, so that they lead into
# the root rather than into this machine's /lib when the root is a sysroot.
arm64_relative_links() {
    local root=$1 link target
    find "$root/usr" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
        target=$(readlink "$link")
        ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$target")" "$link"
    done
}

# arm64_make_sysroot DIR LOG...: debootstrap's first stage downloads and
# unpacks the packages; the second, in an emulated chroot, configures them as
# on a board, which leaves a package database for dpkg-shlibdeps and dpkg -i.
arm64_make_sysroot() {
    local dir=$1 log=$2 mirror packages logged_quiet=1
    mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Release: bookworm' 'Identifier: Packages' |
        head -n 1)
    [ -n "$mirror" ] || { echo "arm64: this machine's apt sources name no bookworm archive" >&2; exit 1; }
    packages=$(arm64_sysroot_packages | paste -sd,)
    logged_step arm64 "$log" "debootstrap's first stage (downloads and unpacks the arm64 packages)" \
        debootstrap --foreign --arch=arm64 --variant=minbase --include="$packages" \
        bookworm "$dir/root" "$mirror"
    # container=lxc: debootstrap skips its device-node test, which a user
    # namespace fails; the devices were made by the first stage.
    logged_step arm64 "$log.second" "debootstrap's second stage under emulation" \
        env container=lxc bash -c "source '$logo_root/scripts/lib/emulated.sh' &&
            in_emulated_root chroot '$dir/root' /debootstrap/debootstrap --second-stage"
    rm -f "$dir/root"/var/cache/apt/archives/*.deb
    arm64_relative_links "$dir/root"
    arm64_sysroot_packages > "$dir/packages"
}

# arm64_sysroot: prints the root for the current list, made first when
# missing. Concurrent runs wait for one another's making.
arm64_sysroot() {
    local cache id dir tmp
    cache=$(realpath -m "${LOGO_ARM64_CACHE:-/var/cache/logo-arm64}")
    id=$({ echo "bookworm arm64 minbase $arm64_sysroot_recipe"; arm64_sysroot_packages; } |
        sha256sum | cut -c1-16)
    dir=$cache/root-$id
    if [ ! -f "$dir/packages" ]; then
        mkdir -p "$cache"
        exec 8>"$cache/lock"
        flock -w 1800 8 || { echo "arm64: $cache/lock still held after 1800 s" >&2; exit 1; }
        if [ ! -f "$dir/packages" ]; then
            # Holding the lock, every build.* is debris of a killed run.
            rm -rf --one-file-system "$cache"/build.*
            tmp=$(mktemp -d "$cache/build.XXXXXX")
            trap 'rm -rf --one-file-system "$tmp"' EXIT
            echo "arm64: making the arm64 sysroot in $dir (once; logs in $cache/logs/)" >&2
            arm64_make_sysroot "$tmp" "$cache/logs/debootstrap.log"
            mv "$tmp" "$dir"
            trap - EXIT
        fi
        exec 8>&-
    fi
    echo "$dir/root"
}
