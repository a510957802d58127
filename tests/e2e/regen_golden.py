#!/usr/bin/python3
"""Remakes the golden picture of the assembled logo from a build of the program.

Usage: scripts/regen-goldens.sh e2e, which runs
    PYTHONPATH=support/harness tests/e2e/regen_golden.py PROGRAM
Writes tests/e2e/golden/assembled.png when its pixels changed. Look at the
picture before keeping it: the test trusts whatever it shows.
"""

import sys

import e2e_support
import picture_files
import xharness

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with xharness.XServer() as server, xharness.Program(server, sys.argv[1]) as program:
        picture = e2e_support.wait_assembled(program)
    if not picture_files.save_png_if_changed(picture, e2e_support.GOLDEN):
        print(f"{e2e_support.GOLDEN}: pixels unchanged, file kept")
        sys.exit(0)
    print(f"wrote {e2e_support.GOLDEN} ({picture.shape[1]}x{picture.shape[0]}).")
    print("Look at it now: the whole logo, assembled, facing the viewer, on black.")
