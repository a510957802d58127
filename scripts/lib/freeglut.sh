# freeglut for the Windows build: Debian's own source package of the pinned
# version, fetched through a private apt configuration (the machine's apt
# sources and lists are only read, never changed) and cross-built once into a
# cache folder as a static library with freeglut's CMake package. Sourced by
# scripts/windows.sh after logged.sh and presets.sh.

freeglut_version=3.4.0-1

# freeglut_ready PREFIX: whether PREFIX holds a finished build of the pinned
# version, with the licence notice that must travel with every copy (COPYING).
freeglut_ready() {
    [ "$(cat "$1/debian-version" 2>/dev/null)" = "$freeglut_version" ] &&
        [ -f "$1/lib/cmake/FreeGLUT/FreeGLUTConfig.cmake" ] && [ -f "$1/lib/libglut.a" ] &&
        [ -s "$1/COPYING" ]
}

# freeglut_mirror: the Debian archive this machine's apt sources name for bookworm.
freeglut_mirror() {
    apt-get indextargets --format '$(REPO_URI)' 'Release: bookworm' 'Identifier: Packages' |
        head -n 1
}

# freeglut_fetch DIR: Debian's freeglut source package, unpacked into DIR/source.
# apt-get checks the download against the archive's signed index.
freeglut_fetch() {
    local dir=$1 mirror
    mirror=$(freeglut_mirror)
    if [ -z "$mirror" ]; then
        echo "windows: this machine's apt sources name no bookworm archive to fetch freeglut's source from" >&2
        exit 1
    fi
    mkdir -p "$dir/apt/parts" "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial" "$dir/source"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm main" \
        >"$dir/apt/sources.list"
    # apt downloads as its own unprivileged user where it may write the folder.
    if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
        chown _apt "$dir/source"
    fi
    local apt=(apt-get -q -o "Dir::Etc::sourcelist=$dir/apt/sources.list"
               -o "Dir::Etc::sourceparts=$dir/apt/parts" -o "Dir::State::Lists=$dir/apt/lists"
               -o "Dir::Cache=$dir/apt/cache")
    logged_step windows "$log_dir/freeglut-fetch.log" "fetching the index of Debian's sources" \
        "${apt[@]}" update
    logged_step windows "$log_dir/freeglut-fetch.log" "fetching freeglut $freeglut_version's source" \
        env -C "$dir/source" "${apt[@]}" source "freeglut=$freeglut_version"
    local version
    version=$(dpkg-parsechangelog -l "$dir/source/freeglut-${freeglut_version%-*}/debian/changelog" -S Version)
    if [ "$version" != "$freeglut_version" ]; then
        echo "windows: the freeglut source fetched is version $version, not $freeglut_version" >&2
        exit 1
    fi
}

# freeglut_build DIR PREFIX: cross-builds DIR/source into PREFIX, with its
# licence notice. The build folder's name leaves the objects, so every cache
# gives the same library.
freeglut_build() {
    local dir=$1 prefix=$2 source
    source="$dir/source/freeglut-${freeglut_version%-*}"
    # CMAKE_C_FLAGS reaches the compiler through a shell, so the path is quoted
    # for it (freeglut_cached has refused what quotes cannot carry).
    logged_step windows "$log_dir/freeglut-build.log" "configuring freeglut" \
        cmake -S "$source" -B "$dir/build" -G Ninja \
        -D "CMAKE_TOOLCHAIN_FILE=$logo_root/cmake/ToolchainMingw64.cmake" \
        -D CMAKE_BUILD_TYPE=Release -D "CMAKE_INSTALL_PREFIX=$prefix" \
        -D "CMAKE_C_FLAGS=-ffile-prefix-map=\"$dir\"=." \
        -D FREEGLUT_BUILD_DEMOS=OFF -D FREEGLUT_BUILD_SHARED_LIBS=OFF \
        -D FREEGLUT_BUILD_STATIC_LIBS=ON -D FREEGLUT_REPLACE_GLUT=ON \
        -D FREEGLUT_PRINT_WARNINGS=OFF
    logged_step windows "$log_dir/freeglut-build.log" "building freeglut" \
        cmake --build "$dir/build"
    logged_step windows "$log_dir/freeglut-build.log" "installing freeglut" \
        cmake --install "$dir/build"
    cp "$source/COPYING" "$prefix/COPYING"
    echo "$freeglut_version" >"$prefix/debian-version"
}

# freeglut_cached CACHE: makes CACHE/freeglut unless it already holds the pinned
# version. The work happens in a folder of its own that a failure or an
# interruption removes; the finished prefix replaces the old one at the end.
freeglut_cached() {
    local cache=$1
    freeglut_ready "$cache/freeglut" && return 0
    # Its path goes into a compiler flag in double quotes (freeglut_build): a
    # space is fine, these characters are not. Refused before anything is made.
    case "$cache" in
        *[\\\"\$\`]*)
            echo "windows: the freeglut cache's path $cache holds a character (\\ \" \$ \`) that a compiler flag cannot carry; choose another with LOGO_WINDOWS_CACHE" >&2
            exit 1 ;;
    esac
    mkdir -p "$cache"
    freeglut_work=$(mktemp -d "$cache/freeglut-work.XXXXXX")
    trap 'rm -rf "$freeglut_work"' EXIT
    echo "windows: building freeglut $freeglut_version from Debian's source (once; log in $log_dir/)"
    logged_quiet=1
    freeglut_fetch "$freeglut_work"
    freeglut_build "$freeglut_work" "$freeglut_work/prefix"
    logged_quiet=0
    [ ! -e "$cache/freeglut" ] || mv "$cache/freeglut" "$freeglut_work/old"
    mv "$freeglut_work/prefix" "$cache/freeglut"
    rm -rf "$freeglut_work"
    trap - EXIT
}
