"""Builds the Windows zip a second time, from nothing but the cached freeglut,
in another folder, and fails unless it has the same bytes as the first.

Usage: check_reproducible.py WINDOWS_SH FIRST_ZIP SECOND_BUILD_DIR FREEGLUT_CACHE
The second build folder is removed afterwards; on a difference the message
names the zip entries that differ.
"""

import hashlib
import os
import shutil
import subprocess
import sys
import zipfile


def entry_digests(path):
    with zipfile.ZipFile(path) as archive:
        return {info.filename: (info.date_time, hashlib.sha256(archive.read(info)).hexdigest())
                for info in archive.infolist()}


def main(script, first, again, cache):
    shutil.rmtree(again, ignore_errors=True)
    try:
        subprocess.run([script], check=True,
                       env=dict(os.environ, LOGO_BUILD_DIR=again, LOGO_WINDOWS_CACHE=cache))
        second = os.path.join(again, os.path.basename(first))
        with open(first, "rb") as a, open(second, "rb") as b:
            if a.read() == b.read():
                print(f"two builds give the same {os.path.basename(first)}")
                return 0
        one, two = entry_digests(first), entry_digests(second)
        differing = sorted(name for name in one.keys() | two.keys() if one.get(name) != two.get(name))
        print(f"two builds give different zips; entries that differ: {differing or 'none'}"
              " (else the zip's own headers)", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(again, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
