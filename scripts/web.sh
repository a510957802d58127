#!/usr/bin/env bash
# Builds the program for the browser into build-web/ (or $LOGO_WEB_BUILD_DIR):
# index.html, logo.js and logo.wasm, installing what is missing first.
# Usage:
#   scripts/web.sh            build
#   scripts/web.sh --serve    build, then serve the page on 127.0.0.1, port 8000
#                             (or $LOGO_WEB_PORT; 0 lets the system pick), until Ctrl-C,
#                             gzipped to browsers that accept it
#   scripts/web.sh --figures  build, then measure the page in headless chromium
#   scripts/web.sh --help     this text
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/options.sh"
mode=build
for arg in "$@"; do
    case "$arg" in
        -h | --help) logo_help; exit 0 ;;
        --serve | --figures)
            [ "$mode" = build ] || logo_refuse "takes --serve or --figures, not both"
            mode=$arg ;;
        *) logo_refuse "unknown argument '$arg' (none, --serve or --figures)" ;;
    esac
done
build="${LOGO_WEB_BUILD_DIR:-$root/build-web}"
port="${LOGO_WEB_PORT:-8000}"
case "$port" in
    ''|*[!0-9]*) logo_refuse "LOGO_WEB_PORT must be a port number, not '$port'" ;;
esac
source "$root/scripts/lib/signals.sh"
logo_supervise "$@"
source "$root/scripts/lib/logged.sh"

"$root/scripts/deps.sh" web
# The GL fixes (web/gl_fixes.cpp) correct the GL emulation of the emscripten
# the page is tested with; another one may need other fixes.
tested_emscripten=3.1.6
command -v emcc >/dev/null || { echo "web.sh: emcc not found after installing emscripten (scripts/deps.sh web)" >&2; exit 1; }
found_emscripten=$(emcc --version 2>/dev/null | sed -n '1s/.*) \([0-9][0-9.]*\).*/\1/p' || true)
if [ "$found_emscripten" != "$tested_emscripten" ]; then
    echo "web.sh: note: emscripten ${found_emscripten:-of unknown version} found; the page is tested with $tested_emscripten, whose GL emulation web/gl_fixes.cpp corrects" >&2
fi
werror=OFF
logo_ci && werror=ON
# Configured once, and afresh under CI; logs in the build folder's logs/.
if [ ! -f "$build/CMakeCache.txt" ] || logo_ci; then
    logged_step web "$build/logs/configure.log" "configuring web/ with emscripten" \
        emcmake cmake -S "$root/web" -B "$build" -G Ninja -DLOGO_WARNINGS_AS_ERRORS=$werror
fi
logged_step web "$build/logs/build.log" "building the page" cmake --build "$build"

case "$mode" in
--serve)
    exec /usr/bin/python3 "$root/web/serve.py" "$build" "$port"
    ;;
--figures)
    PYTHONPATH="$root/support/harness" PYTHONDONTWRITEBYTECODE=1 \
        exec /usr/bin/python3 "$root/tests/web/figures.py" --page "$build"
    ;;
esac
