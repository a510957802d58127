#!/usr/bin/env bash
# Removes what the project made, in its tree and outside it: the build folders
# (build/, build-ci/, build-sanitize/, build-web/, build-windows/ with its
# freeglut cache, and LOGO_BUILD_DIR or LOGO_WEB_BUILD_DIR when they hold a
# CMake build), out/, Python's __pycache__ folders, and the fresh tests' cache of a minimal Debian root and its
# packages (LOGO_FRESH_CACHE, default /var/cache/logo-fresh; made again by the
# next fresh run). The packages installed by scripts/deps.sh and the caches of
# other programs (matplotlib's, Mesa's, chromium's) stay: see the README.
# Usage: scripts/clean.sh [--dry-run]   (--dry-run, -n: only say what would go)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
dry=0
for arg in "$@"; do
    case "$arg" in
        -h | --help) logo_help; exit 0 ;;
        -n | --dry-run) dry=1 ;;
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

# A moved build folder goes only when CMake made it, never a folder of the user's.
moved=()
for dir in "${LOGO_BUILD_DIR:-}" "${LOGO_WEB_BUILD_DIR:-}"; do
    [ -n "$dir" ] && [ -f "$dir/CMakeCache.txt" ] && moved+=("$dir")
done
remove "$root"/build "$root"/build-ci "$root"/build-sanitize "$root"/build-web "$root"/build-windows \
    "${moved[@]}" "$root"/out
mapfile -t caches < <(find "$root" -path "$root/.git" -prune -o -type d -name __pycache__ -print -prune)
remove "${caches[@]}"

# The fresh cache: only the entries the fresh tests make, and only while no
# fresh run holds its lock, so a run in progress keeps its root.
cache=${LOGO_FRESH_CACHE:-/var/cache/logo-fresh}
[ -d "$cache" ] || exit 0
[ -w "$cache" ] || { echo "clean: $cache needs root to remove (sudo scripts/clean.sh)" >&2; exit 1; }
if [ "$dry" = 1 ]; then
    remove "$cache"/bookworm-minbase "$cache"/archives "$cache"/build.*
    exit 0
fi
exec 9>>"$cache/lock"
flock -n 9 || { echo "clean: a fresh test run holds $cache/lock; run again when it ends" >&2; exit 1; }
remove "$cache"/bookworm-minbase "$cache"/archives "$cache"/build.*
rm -f "$cache/lock"
rmdir "$cache" 2>/dev/null || true
