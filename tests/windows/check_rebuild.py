"""Builds the Windows zip again, from a copy of the checkout whose path holds a
space and from nothing but the cached freeglut, and fails unless it has the
same bytes as the first and the build left no folder of its own work behind.
Then a packing that fails must leave that zip as it was, and no staging folder,
and a freeglut cache whose path a compiler flag cannot carry (a double quote)
must be refused in one line before anything is made.

Usage: check_rebuild.py CHECKOUT FIRST_ZIP SCRATCH_DIR FREEGLUT_CACHE
SCRATCH_DIR (made afresh, removed afterwards) receives the copy; on a
difference the message names the zip entries that differ.
"""

import glob
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import zipfile


def entry_digests(path):
    with zipfile.ZipFile(path) as archive:
        return {info.filename: (info.date_time, hashlib.sha256(archive.read(info)).hexdigest())
                for info in archive.infolist()}


def copy_checkout(checkout, destination):
    """The files git knows, as a fresh clone would have them, without build folders."""
    names = subprocess.run(["git", "-C", checkout, "ls-files", "-z", "--cached", "--others",
                            "--exclude-standard"], capture_output=True, check=True).stdout
    os.makedirs(destination)
    for name in filter(None, names.decode().split("\0")):
        source = os.path.join(checkout, name)
        if os.path.lexists(source):
            target = os.path.join(destination, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(source, target, follow_symlinks=False)


def debris(build, cache):
    """Work folders of windows.sh (the zip's staging) and of the freeglut cache."""
    return sorted(glob.glob(os.path.join(glob.escape(build), "package.*")) +
                  glob.glob(os.path.join(glob.escape(cache), "freeglut-work.*")))


def build(checkout, cache, path=None):
    env = dict(os.environ, LOGO_WINDOWS_CACHE=cache)
    env.pop("LOGO_BUILD_DIR", None)
    if path:
        env["PATH"] = path + os.pathsep + env["PATH"]
    return subprocess.run([os.path.join(checkout, "scripts", "windows.sh")], env=env,
                          capture_output=True, text=True)


def failing_cpack(folder):
    """A cpack that starts its work in the staging folder it is given, then fails."""
    os.makedirs(folder)
    script = os.path.join(folder, "cpack")
    with open(script, "w") as out:
        out.write('#!/bin/sh\nwhile [ "$1" != -B ]; do shift; done\n'
                  'echo partial >"$2/logo-opengl-partial.zip"\necho "cpack: failed" >&2\nexit 1\n')
    os.chmod(script, stat.S_IRWXU)
    return folder


def main(checkout, first, scratch, cache):
    shutil.rmtree(scratch, ignore_errors=True)
    copy = os.path.join(scratch, "checkout copy")
    try:
        copy_checkout(checkout, copy)
        run = build(copy, cache)
        if run.returncode != 0:
            print(f"windows.sh failed in {copy!r} ({run.returncode}):\n{run.stderr}",
                  file=sys.stderr)
            return 1
        second_build = os.path.join(copy, "build-windows")
        second = os.path.join(second_build, os.path.basename(first))
        left = debris(second_build, cache)
        if left:
            print(f"windows.sh left its work behind: {left}", file=sys.stderr)
            return 1
        with open(first, "rb") as a, open(second, "rb") as b:
            if a.read() != b.read():
                one, two = entry_digests(first), entry_digests(second)
                differing = sorted(name for name in one.keys() | two.keys()
                                   if one.get(name) != two.get(name))
                print(f"two builds give different zips; entries that differ: "
                      f"{differing or 'none'} (else the zip's own headers)", file=sys.stderr)
                return 1
        print(f"a build from {copy!r} gives the same {os.path.basename(first)}")

        with open(second, "rb") as zip_file:
            before = zip_file.read()
        run = build(copy, cache, path=failing_cpack(os.path.join(scratch, "bin")))
        with open(second, "rb") as zip_file:
            after = zip_file.read()
        left = debris(second_build, cache)
        problems = [problem for problem, found in (
            ("it exited with status 0", run.returncode == 0),
            ("the earlier zip changed", after != before),
            (f"it left {left}", left),
            (f"its message does not name the failed step: {run.stderr!r}",
             "packing the zip" not in run.stderr)) if found]
        if problems:
            print("a build whose packing fails: " + "; ".join(problems), file=sys.stderr)
            return 1
        print("a build whose packing fails keeps the earlier zip and leaves no staging folder")

        quoted = os.path.join(scratch, 'freeglut "cache"')
        run = build(copy, quoted)
        if run.returncode != 1 or "cannot carry" not in run.stderr or os.path.lexists(quoted):
            print(f"a cache path with a double quote: status {run.returncode}, "
                  f"made: {os.path.lexists(quoted)}, said: {run.stderr!r}", file=sys.stderr)
            return 1
        print("a freeglut cache path with a double quote is refused before anything is made")
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
