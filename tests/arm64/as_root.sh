#!/bin/sh
# Runs its arguments as a command when root, else says why not and exits 77,
# which ctest counts as skipped: making the arm64 root needs debootstrap,
# chroot and namespaces.
if [ "$(id -u)" -ne 0 ]; then
    echo "arm64: the arm64 build and its root need root; skipped"
    exit 77
fi
exec "$@"
