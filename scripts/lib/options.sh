# What every script shares before it does any work: its --help, the one-line
# refusal of a bad argument, and whether it runs under CI. Sourced first, so a
# script answers --help or refuses an option before installing or building.

# logo_ci: true when CI is set as CI systems set it, that is non-empty and not
# one of the words that mean no ("0", "false", "no", "off", in any case), so
# CI=0 or CI=off picks the everyday build.
logo_ci() {
    case "${CI:-}" in
        '' | 0 | [Ff][Aa][Ll][Ss][Ee] | [Nn][Oo] | [Oo][Ff][Ff]) return 1 ;;
        *) return 0 ;;
    esac
}

# logo_help: prints the calling script's head comment, which says what it does
# and how it is called, without the comment marks.
logo_help() {
    sed -n '2,/^[^#]/{/^#/!d;s/^# \{0,1\}//;p}' "$0"
}

# logo_refuse MESSAGE: the script's one-line refusal of its arguments, exit 2.
logo_refuse() {
    echo "$(basename "$0"): $* (see $(basename "$0") --help)" >&2
    exit 2
}

# logo_words_only ARG...: answers --help (-h) and refuses any other option,
# for the scripts whose arguments are names (targets, package groups).
logo_words_only() {
    local arg
    for arg in "$@"; do
        case "$arg" in
            -h | --help) logo_help; exit 0 ;;
            -*) logo_refuse "unknown option '$arg'" ;;
        esac
    done
}

# logo_no_options ARG...: answers --help (-h) and refuses anything else, for
# the scripts that take no arguments.
logo_no_options() {
    local arg
    for arg in "$@"; do
        case "$arg" in
            -h | --help) logo_help; exit 0 ;;
            *) logo_refuse "takes no arguments, not '$arg'" ;;
        esac
    done
}

# logo_ctest_arguments ARG...: checks the arguments of a script that hands them
# to ctest, which would ignore an option it does not know and run everything.
# Accepted: the ctest options that choose and show tests (the values of -L, -R,
# -E and -LE are regular expressions), and anything after "--", unchecked. Sets
# logo_ctest_passed to what goes to ctest.
logo_ctest_arguments() {
    logo_ctest_passed=()
    while [ $# -gt 0 ]; do
        case "$1" in
            -h | --help) logo_help; exit 0 ;;
            --) shift; logo_ctest_passed+=("$@"); return 0 ;;
            -L | -LE | -R | -E | --label-regex | --label-exclude | --tests-regex | \
                --exclude-regex | -I | --tests-information | --repeat | --timeout)
                [ $# -ge 2 ] || logo_refuse "$1 needs a value"
                logo_ctest_passed+=("$1" "$2"); shift 2; continue ;;
            --label-regex=* | --label-exclude=* | --tests-regex=* | --exclude-regex=* | \
                --tests-information=* | --repeat=* | --timeout=*) ;;
            -j | --parallel)
                case "${2:-}" in
                    '' | *[!0-9]*) logo_refuse "$1 takes a number of jobs, not '${2:-}'" ;;
                esac
                logo_ctest_passed+=("$1" "$2"); shift 2; continue ;;
            -j*) case "${1#-j}" in *[!0-9]*) logo_refuse "-j takes a number of jobs, not '${1#-j}'" ;; esac ;;
            --parallel=*) case "${1#*=}" in '' | *[!0-9]*) logo_refuse "--parallel takes a number of jobs, not '${1#*=}'" ;; esac ;;
            --output-on-failure | -V | --verbose | -VV | --extra-verbose | -N | --show-only | \
                --show-only=* | --rerun-failed | --stop-on-failure | -Q | --quiet | \
                --schedule-random | --print-labels | --no-tests=*) ;;
            -*) logo_refuse "unknown option '$1' (ctest's -L, -R, -E, -j, --repeat, --output-on-failure and the like, or any after --)" ;;
            *) logo_refuse "unexpected argument '$1' (a label goes after -L, a test name after -R)" ;;
        esac
        logo_ctest_passed+=("$1")
        shift
    done
}
