#!/usr/bin/env bash
# Removes what this tree made: the build folders (build/, build-ci/,
# build-sanitize/, build-web/, build-windows/ with its freeglut cache,
# build-arm64/, and
# LOGO_BUILD_DIR or LOGO_WEB_BUILD_DIR when CMake configured them from this
# tree), out/ and Python's __pycache__ folders. With --all also the fresh
# tests' cache of a minimal Debian root and its packages (LOGO_FRESH_CACHE,
# default /var/cache/logo-fresh) and the arm64 build's roots (LOGO_ARM64_CACHE,
# default /var/cache/logo-arm64), which every clone on the machine shares and
# the next run makes again; they are root's, so --all runs as root (with
# sudo where there is sudo). The packages installed by scripts/deps.sh and the
# caches of other programs (matplotlib's, Mesa's, chromium's) stay: see the
# README.
# Usage: scripts/clean.sh [--all] [--dry-run]
#   --all          the shared fresh and arm64 caches too
#   --dry-run, -n  only say what would go
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
dry=0
all=0
for arg in "$@"; do
    case "$arg" in
        -h | --help) logo_help; exit 0 ;;
        -n | --dry-run) dry=1 ;;
        --all) all=1 ;;
        *) logo_refuse "unknown argument '$arg'" ;;
    esac
done
root=$(cd "$here/.." && pwd)

# remove PATH...: removes each existing path, saying so with its size.
remove() {
    local path verb=removing
    [ "$dry" = 0 ] || verb="would remove"
    for path in "$@"; do
        [ -e "$path" ] || continue
        echo "clean: $verb $path ($(du -sh "$path" 2>/dev/null | cut -f1))"
        [ "$dry" = 1 ] || rm -rf --one-file-system -- "$path"
    done
}

# A moved build folder goes only when CMake configured it from this tree (its
# cache names this tree's source folder), never a folder of the user's that
# only happens to hold a CMakeCache.txt.
moved=()
built_here() {
    [ -n "$1" ] && [ -d "$1" ] && [ ! -L "$1" ] &&
        grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$2" "$1/CMakeCache.txt" 2>/dev/null
}
if built_here "${LOGO_BUILD_DIR:-}" "$root"; then moved+=("$LOGO_BUILD_DIR"); fi
if built_here "${LOGO_WEB_BUILD_DIR:-}" "$root/web"; then moved+=("$LOGO_WEB_BUILD_DIR"); fi
remove "$root"/build "$root"/build-ci "$root"/build-sanitize "$root"/build-web "$root"/build-windows \
    "$root"/build-arm64 "${moved[@]}" "$root"/out
mapfile -t caches < <(find "$root" -path "$root/.git" -prune -o -type d -name __pycache__ -print -prune)
remove "${caches[@]}"

# The arm64 roots that scripts/arm64.sh keeps for every clone here: with
# --all, and only while none is being made.
arm64_cache=${LOGO_ARM64_CACHE:-/var/cache/logo-arm64}
if [ -d "$arm64_cache" ]; then
    if [ "$all" = 0 ]; then
        echo "clean: kept $arm64_cache, the arm64 roots that every clone here shares (--all removes it)"
    elif [ "$dry" = 1 ]; then
        remove "$arm64_cache"
    elif [ ! -w "$arm64_cache" ]; then
        echo "clean: $arm64_cache is root's to remove (as root: scripts/clean.sh --all)" >&2
        exit 1
    else
        exec 8>>"$arm64_cache/lock"
        flock -n 8 || { echo "clean: an arm64 root is being made ($arm64_cache/lock); run again when it ends" >&2; exit 1; }
        remove "$arm64_cache"
    fi
fi

# The fresh cache: only the entries the fresh tests make, and only while no
# fresh run holds its lock, so a run in progress keeps its root.
cache=${LOGO_FRESH_CACHE:-/var/cache/logo-fresh}
[ -d "$cache" ] || exit 0
if [ "$all" = 0 ]; then
    echo "clean: kept $cache, the fresh tests' cache that every clone here shares (--all removes it)"
    exit 0
fi
if [ ! -w "$cache" ]; then
    as_root="as root: scripts/clean.sh --all"
    ! command -v sudo >/dev/null || as_root="sudo scripts/clean.sh --all"
    echo "clean: $cache is root's to remove ($as_root)" >&2
    exit 1
fi
if [ "$dry" = 1 ]; then
    remove "$cache"/bookworm-minbase "$cache"/archives "$cache"/build.*
    exit 0
fi
exec 9>>"$cache/lock"
flock -n 9 || { echo "clean: a fresh test run holds $cache/lock; run again when it ends" >&2; exit 1; }
remove "$cache"/bookworm-minbase "$cache"/archives "$cache"/build.*
rm -f "$cache/lock"
rmdir "$cache" 2>/dev/null || true
