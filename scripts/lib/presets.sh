# The CMake preset that the scripts configure, build and test with, and its
# folder: "dev" (build/), or "ci" (warnings are errors, every optional part
# required) under CI (logo_ci: CI set, and not 0 or false); LOGO_BUILD_DIR
# moves that folder elsewhere. Builds and ctest runs use
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, every core when they are
# unset. Sourced by the scripts after logged.sh.
source "$(dirname "${BASH_SOURCE[0]}")/options.sh"

logo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

# logo_use_preset [NAME]: chooses the preset (default dev, or ci under CI) and
# sets logo_preset and logo_build_dir. Needs cmake (scripts/deps.sh build).
logo_use_preset() {
    logo_preset=${1:-dev}
    [ $# -eq 0 ] && logo_ci && logo_preset=ci
    logo_moved_dir=
    if [ "$logo_preset" != sanitize ] && [ -n "${LOGO_BUILD_DIR:-}" ]; then
        logo_moved_dir=$(realpath -m "$LOGO_BUILD_DIR")
        logo_build_dir=$logo_moved_dir
    else
        logo_build_dir=$(cmake -D "SOURCE_DIR=$logo_root" -D "PRESET=$logo_preset" \
            -P "$logo_root/cmake/PresetBinaryDir.cmake")
    fi
}

# logo_configure NAME [CMAKE_ARG...]: configures the preset's folder when it is
# new, under CI (a clean, strict configure), when Debian packages were
# installed or removed since its last configure (the optional parts it skipped
# may be there now: scripts/run.sh configures before the test packages are
# installed), or always with FORCE=1; the arguments go to cmake after the
# preset. A folder configured from another tree (a scratch copy that reuses
# this build) is never configured from this one.
logo_configure() {
    local cache=$logo_build_dir/CMakeCache.txt
    if [ -f "$cache" ] && ! logo_ci && [ "${FORCE:-0}" != 1 ]; then
        if ! [ /var/lib/dpkg/status -nt "$cache" ] ||
            ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$logo_root" "$cache"; then
            return 0
        fi
    fi
    local name=$1
    shift
    local moved=()
    [ -z "$logo_moved_dir" ] || moved=(-B "$logo_moved_dir")
    logged_step "$name" "$logo_build_dir/logs/configure.log" "configuring ($logo_preset preset)" \
        env -C "$logo_root" cmake --preset "$logo_preset" "${moved[@]}" "$@"
}

# logo_build NAME [TARGET...]: builds the given targets, or everything.
logo_build() {
    local name=$1
    shift
    local where=(--preset "$logo_preset")
    [ -z "$logo_moved_dir" ] || where=("$logo_moved_dir")
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    logged_step "$name" "$logo_build_dir/logs/build.log" "building${1:+ $*}" \
        env -C "$logo_root" cmake --build "${where[@]}" "${targets[@]}"
}

# logo_ctest ARGS...: runs ctest with the preset's test settings on its folder.
logo_ctest() {
    cd "$logo_root"
    ctest --preset "$logo_preset" --test-dir "$logo_build_dir" "$@"
}

# logo_cross_build NAME [CMAKE_ARG...]: configures the chosen preset always
# (what a cross build is made against may have moved since), with every
# warning an error under CI, and builds everything, quietly into the logs.
logo_cross_build() {
    local name=$1
    shift
    local strict=()
    ! logo_ci || strict=(-D LOGO_WARNINGS_AS_ERRORS=ON)
    logged_quiet=1
    FORCE=1 logo_configure "$name" "$@" "${strict[@]}"
    logo_build "$name"
}

# logo_pack NAME KIND: cpack makes the package in a folder of its own, and
# only a finished one (the one file ending in .KIND) replaces the earlier
# one in the build folder. A zip holds local times: in UTC, the changelog's
# time is the same bytes in every time zone.
logo_pack() {
    local name=$1 kind=$2 staging made
    staging=$(mktemp -d "$logo_build_dir/package.XXXXXX")
    # The status of a failed step survives the clean-up.
    trap 'status=$?; rm -rf "$staging"; exit $status' EXIT
    logged_step "$name" "$logo_build_dir/logs/package.log" "packing the $kind" \
        env TZ=UTC0 cpack --config "$logo_build_dir/CPackConfig.cmake" -B "$staging"
    made=("$staging"/*."$kind")
    mv "${made[0]}" "$logo_build_dir/"
    rm -rf "$staging"
    trap - EXIT
    echo "$name: $logo_build_dir/$(basename "${made[0]}")"
}
