#!/usr/bin/env bash
# Static checks of the project's own C++ code, one mode per ctest case:
#   lint.sh format   SOURCE_DIR CLANG_FORMAT            - formatting drift
#   lint.sh tidy     SOURCE_DIR CLANG_TIDY BUILD_DIR    - clang-tidy findings
#   lint.sh cppcheck SOURCE_DIR CPPCHECK                - cppcheck findings
# Files are listed when the test runs, so new sources are covered at once.
set -euo pipefail
mode=$1
root=$2
tool=$3
[ -x "$tool" ] || { echo "lint: $mode: tool not found ($tool); scripts/deps.sh lint installs it" >&2; exit 1; }
jobs=$(nproc)

case "$mode" in
format)
    # Our C++ sources in every directory that holds them; build trees excluded.
    mapfile -t files < <(cd "$root" && find src tools bench tests support web packaging -type f \
        \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
    [ ${#files[@]} -gt 0 ] || { echo "lint: no sources found under $root" >&2; exit 1; }
    cd "$root"
    # --Werror makes each file that would change a failure; the output names
    # the file and line of every difference.
    printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 8 "$tool" --dry-run --Werror
    ;;
tidy)
    build=$4
    db="$build/compile_commands.json"
    [ -f "$db" ] || { echo "lint: no $db; configure with CMAKE_EXPORT_COMPILE_COMMANDS ON" >&2; exit 1; }
    # Only the translation units of the program and its tools that this build
    # compiles: tools needing a missing library are not in the database.
    mapfile -t files < <(/usr/bin/python3 - "$db" "$root" <<'PY'
import json, os, sys
db, root = sys.argv[1], os.path.realpath(sys.argv[2])
seen = set()
for entry in json.load(open(db)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel.split(os.sep)[0] in ("src", "tools") and rel not in seen:
        seen.add(rel)
        print(path)
PY
)
    [ ${#files[@]} -gt 0 ] || { echo "lint: no src/ or tools/ sources in $db" >&2; exit 1; }
    # One clang-tidy per file, in parallel: the slow step of the lint suite.
    echo "lint: clang-tidy over ${#files[@]} files (about 40 s on 2 cores)"
    printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 1 "$tool" -p "$build" --quiet
    ;;
cppcheck)
    cd "$root"
    # warning, style, performance and portability; not "information" (it only
    # reports system headers it was not given) and not "unusedFunction" (the
    # callbacks and drawers are reached through GLUT and the tests). The
    # native GL headers only: LOGO_GL_HEADER is the web build's, which names it.
    "$tool" --error-exitcode=1 --quiet --std=c++17 --language=c++ \
        --enable=warning,style,performance,portability --inline-suppr \
        --suppressions-list=tests/lint/cppcheck-suppressions.txt \
        -U LOGO_GL_HEADER -j "$jobs" -I src src
    ;;
*)
    echo "lint: unknown mode $mode" >&2
    exit 2
    ;;
esac
