"""Fails when a process started by the end-to-end suite is still running.

Usage: check_no_strays.py OUTPUT_DIR
Every server and program the suite starts inherits LOGO_E2E_MARK=OUTPUT_DIR, so
this finds them by their environment, whatever their name. Runs after the suite.
"""

import os
import sys

import xharness

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    strays = xharness.marked_processes("LOGO_E2E_MARK", os.path.abspath(sys.argv[1]))
    if strays:
        sys.exit("still running after the end-to-end suite:\n" + "\n".join(strays))
    print("no process of the end-to-end suite is left")
