# logo_supervise ARG...: makes the calling script end everything it started
# when it gets SIGTERM, SIGINT or SIGHUP (a CI timeout, Ctrl-C, a closed
# terminal). Called once the arguments are checked, with the script's own
# arguments: the script runs again as a child, marked by LOGO_RUN_MARK in its
# environment, and this process only waits for it. On a signal it stops every
# process that carries the mark, whatever its process group or session (the
# tests start Xvfb and the program in sessions of their own, and a process
# whose parent died is adopted by PID 1), and then ends by that signal.
# A script already under a supervisor runs as it is.
logo_supervise() {
    if [ -n "${LOGO_RUN_MARK:-}" ]; then
        # A signal ends the run through exit, so that the script's EXIT trap
        # removes what it made; bash runs it once the running command ends,
        # which the supervisor's sweep sees to.
        trap 'exit 129' HUP
        trap 'exit 130' INT
        trap 'exit 143' TERM
        return 0
    fi
    LOGO_RUN_MARK="$(basename "$0").$$.$(date +%s%N)"
    export LOGO_RUN_MARK
    local signal
    for signal in TERM INT HUP; do
        trap "logo_sweep $signal" "$signal"
    done
    # A command run in the background starts with SIGINT ignored, and so
    # would every test under it (Ctrl-C reaches them all); env gives it back.
    env --default-signal=INT,QUIT "$BASH" "$0" "$@" <&0 &
    local child=$! status=0
    # wait returns early when a trapped signal arrives; the trap ends the script.
    wait "$child" || status=$?
    exit "$status"
}

# logo_marked: the process ids that carry this run's mark, other than this
# shell and the subshell that looks.
logo_marked() {
    local entry pid
    for entry in /proc/[0-9]*/environ; do
        pid=${entry#/proc/}
        pid=${pid%/environ}
        [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] || continue
        grep -qzxF "LOGO_RUN_MARK=$LOGO_RUN_MARK" "$entry" 2>/dev/null && echo "$pid"
    done
}

# logo_signal_marked SIGNAL TRIES: sends SIGNAL (and SIGCONT, which a stopped
# process needs to act on it) to the marked processes, then looks every tenth
# of a second, TRIES times at most, until none is left.
logo_signal_marked() {
    local pids try
    mapfile -t pids < <(logo_marked)
    [ ${#pids[@]} -gt 0 ] || return 0
    kill "-$1" "${pids[@]}" 2>/dev/null || true
    kill -CONT "${pids[@]}" 2>/dev/null || true
    for ((try = 0; try < $2; try++)); do
        mapfile -t pids < <(logo_marked)
        [ ${#pids[@]} -gt 0 ] || return 0
        sleep 0.1
    done
    return 1
}

# logo_sweep SIGNAL: stops every marked process, with SIGTERM for up to ten
# seconds (the tests stop their servers on it) and then SIGKILL, and ends this
# shell by SIGNAL.
logo_sweep() {
    trap '' TERM INT HUP
    echo "$(basename "$0"): got SIG$1: stopping what it started" >&2
    logo_signal_marked TERM 100 || logo_signal_marked KILL 50 ||
        echo "$(basename "$0"): still running after SIGKILL: $(logo_marked | tr '\n' ' ')" >&2
    trap - "$1"
    kill "-$1" $$
}
