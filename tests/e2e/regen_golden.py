"""Remakes the golden picture of the assembled logo from a build of the program.

Usage: PYTHONPATH=support/harness python3 tests/e2e/regen_golden.py PROGRAM
Writes tests/e2e/golden/assembled.png. Look at the picture before keeping it:
the test trusts whatever it shows.
"""

import sys

import e2e_support
import xharness

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with xharness.XServer() as server, xharness.Program(server, sys.argv[1]) as program:
        picture = e2e_support.wait_assembled(program)
    xharness.save_png(picture, e2e_support.GOLDEN)
    print(f"wrote {e2e_support.GOLDEN} ({picture.shape[1]}x{picture.shape[0]}).")
    print("Look at it now: the whole logo, assembled, facing the viewer, on black.")
