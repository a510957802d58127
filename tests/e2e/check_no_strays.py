"""Fails when a process started by the end-to-end suite is still running.

Usage: check_no_strays.py OUTPUT_DIR
Every server and program the suite starts inherits LOGO_E2E_MARK=OUTPUT_DIR, so
this finds them by their environment, whatever their name. Runs after the suite.
"""

import os
import sys

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    mark = f"LOGO_E2E_MARK={os.path.abspath(sys.argv[1])}".encode()
    strays = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if mark not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
            strays.append(f"{pid}: {command}")
        except OSError:
            continue  # ended meanwhile, or not ours to read
    if strays:
        sys.exit("still running after the end-to-end suite:\n" + "\n".join(strays))
    print("no process of the end-to-end suite is left")
