# logged_step: runs one step of a script (a configure, a build, an install)
# with its whole output kept in a log, and on failure prints the step, the last
# lines of the log and where the whole log is, then exits with the step's status.
# Sourced by the scripts; set logged_quiet=1 to keep the output off the terminal.

# logged_step NAME LOG DESCRIPTION COMMAND...
logged_step() {
    local name=$1 log=$2 what=$3
    shift 3
    mkdir -p "$(dirname "$log")"
    local status=0
    if [ "${logged_quiet:-0}" = 1 ]; then
        "$@" >"$log" 2>&1 || status=$?
    else
        # The command's own status, not tee's (set -e does not act inside an || list).
        { "$@" 2>&1 | tee "$log"; status=${PIPESTATUS[0]}; } || true
    fi
    [ "$status" -eq 0 ] && return 0
    {
        echo "$name: $what failed (exit $status): $*"
        echo "$name: last lines of its log:"
        tail -n 25 "$log" | sed 's/^/    /'
        echo "$name: the whole log is $log"
    } >&2
    exit "$status"
}
