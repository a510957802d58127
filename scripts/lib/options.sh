# What every script shares before it does any work: its --help, the one-line
# refusal of a bad argument, and whether it runs under CI. Sourced first, so a
# script answers --help or refuses an option before installing or building.

# logo_ci: true when CI is set as CI systems set it, that is non-empty and not
# "0" or "false" (in any case), so CI=0 or CI=false picks the everyday build.
logo_ci() {
    case "${CI:-}" in
        '' | 0 | [Ff][Aa][Ll][Ss][Ee]) return 1 ;;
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
