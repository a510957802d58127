# in_emulated_root COMMAND...: runs COMMAND in new user, mount and pid
# namespaces of its own, where every user and group id maps to itself and
# binfmt_misc is a private instance that runs arm64 executables through
# qemu-aarch64-static: a chroot into an arm64 root then works as on a board,
# and the machine's own binfmt settings are neither read nor changed. The
# instance, and every mount COMMAND makes, go away with it. Needs root and a
# kernel with binfmt_misc per user namespace (Linux 6.7 on). Sourced by
# scripts/arm64.sh and the arm64 tests.
in_emulated_root() {
    local qemu fifo pid own status=0
    qemu=$(command -v qemu-aarch64-static) ||
        { echo "arm64: qemu-aarch64-static not found (scripts/deps.sh arm64)" >&2; return 1; }
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/logo-emulated.XXXXXX")
    mkfifo -m 600 "$fifo" || { echo "arm64: cannot make the fifo $fifo" >&2; return 1; }
    # The child waits on the fifo until its id maps are written; F opens the
    # emulator now, so it need not exist inside the root.
    unshare --user --mount --propagation private --pid --fork -- bash -c '
        read -r go < "$1" && [ "$go" = go ] || exit 1
        mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || exit 1
        printf ":qemu-aarch64:M::%s:%s:%s:F" "$2" "$3" "$4" > /proc/sys/fs/binfmt_misc/register || exit 1
        shift 4
        exec "$@"' bash "$fifo" \
        '\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00' \
        '\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff' \
        "$qemu" "$@" &
    pid=$!
    own=$(readlink /proc/self/ns/user)
    # unshare has made its namespace once /proc/PID/ns/user differs from ours.
    # A link that cannot be read means unshare has already ended: it failed
    # (a zombie, not yet waited for, still answers kill -0).
    local tries=0 ns
    while ns=$(readlink "/proc/$pid/ns/user" 2>/dev/null) || ns=; [ -z "$ns" ] || [ "$ns" = "$own" ]; do
        tries=$((tries + 1))
        if [ -z "$ns" ] || ! kill -0 "$pid" 2>/dev/null; then
            # unshare said why on standard error (in a chroot: not permitted).
            rm -f "$fifo"
            wait "$pid" 2>/dev/null || true
            echo "arm64: no user namespace to be had (unshare --user failed)" >&2
            return 1
        fi
        if [ "$tries" -gt 200 ]; then
            kill "$pid" 2>/dev/null || true
            rm -f "$fifo"
            echo "arm64: no user namespace within 10 s (unshare --user)" >&2
            return 1
        fi
        sleep 0.05
    done
    if ! echo '0 0 4294967295' > "/proc/$pid/uid_map" ||
        ! echo '0 0 4294967295' > "/proc/$pid/gid_map"; then
        kill "$pid" 2>/dev/null || true
        rm -f "$fifo"
        echo "arm64: cannot map the ids of a user namespace (needs root)" >&2
        return 1
    fi
    echo go > "$fifo"
    rm -f "$fifo"
    wait "$pid" || status=$?
    return "$status"
}
