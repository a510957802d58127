#!/bin/sh
# dpkg-shlibdeps for a package built against another architecture's root
# (the arm64 preset's sysroot): the libraries the executables need are looked
# for in the root, their packages and symbols files in the root's own package
# database, and objdump is the target's. CPack's DEB generator runs this in
# place of dpkg-shlibdeps (LogoCrossPackage.cmake).
# usage: dpkg-shlibdeps-sysroot.sh SYSROOT ARCH GNU-TYPE DPKG-SHLIBDEPS-ARGUMENT...
set -eu
sysroot=$1 arch=$2 gnu_type=$3
shift 3
[ -d "$sysroot/var/lib/dpkg/info" ] || { echo "no package database in $sysroot" >&2; exit 2; }
export DEB_HOST_ARCH="$arch" DEB_HOST_GNU_TYPE="$gnu_type" DEB_HOST_MULTIARCH="$gnu_type"
# dpkg-shlibdeps finds libraries on its library path, which LD_LIBRARY_PATH
# extends (nothing here runs a program that could load them: they are
# another architecture's).
LD_LIBRARY_PATH="$sysroot/lib/$gnu_type:$sysroot/usr/lib/$gnu_type"
export LD_LIBRARY_PATH
# It asks dpkg-query --search which package holds each library it found:
# the root's paths are asked without the root's prefix, and answered with it.
query=$(mktemp -d "${TMPDIR:-/tmp}/logo-shlibdeps.XXXXXX")
trap 'rm -rf "$query"' EXIT
cat > "$query/dpkg-query" <<QUERY
#!/bin/sh
if [ "\${1:-}" = --search ]; then
    shift
    [ "\${1:-}" != -- ] || shift
    for path in "\$@"; do printf '%s\n' "\${path#"$sysroot"}"; done |
        xargs -d '\n' /usr/bin/dpkg-query --search -- | sed 's|: /|: $sysroot/|'
else
    exec /usr/bin/dpkg-query "\$@"
fi
QUERY
chmod +x "$query/dpkg-query"
PATH="$query:$PATH" dpkg-shlibdeps "--admindir=$sysroot/var/lib/dpkg" "$@"
