#!/usr/bin/env python3
"""Two logo-capture commands against each other, interleaved: for each size
and format, A then B, round after round, so that a shared machine's load
falls on both alike; prints the median wall seconds of each and B/A.

    capture_ab.py --a "OLD/logo-capture" --b "env LOGO_CAPTURE_PROCESSES=3 NEW/logo-capture"
                  [--rounds 4] [--sizes 300x225,1920x1080,3840x2160] [--formats png,gif,webp]
                  [--work DIR]

Each command is split as a shell would split it (no shell runs it) and gets
the run's own arguments after it: `--quiet --size WxH` and `--steps 0:237
--out DIR` for png, `--animate --out DIR/f.FORMAT` otherwise, the flight the
capture bench times. The output is removed after every run.
"""

import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import tempfile
import time


def timed_run(command, size, fmt, work):
    """Wall seconds of one run of command; a failed run ends the comparison."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    if fmt == "png":
        target = ["--steps", "0:237", "--out", work]
    else:
        target = ["--animate", "--out", os.path.join(work, f"f.{fmt}")]
    began = time.monotonic()
    run = [*command, "--quiet", "--size", size, *target]
    status = subprocess.run(run).returncode
    seconds = time.monotonic() - began
    if status != 0:
        raise SystemExit(f"capture_ab: {shlex.join(run)} exited with status {status}")
    shutil.rmtree(work)
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--a", required=True, help="the first command (the one compared against)")
    parser.add_argument("--b", required=True, help="the second command")
    parser.add_argument("--rounds", type=int, default=4)
    parser.add_argument("--sizes", default="300x225,1920x1080,3840x2160")
    parser.add_argument("--formats", default="png,gif,webp")
    parser.add_argument("--work", help="scratch directory (default: a new temporary one)")
    args = parser.parse_args()
    commands = (shlex.split(args.a), shlex.split(args.b))
    scratch = args.work or tempfile.mkdtemp(prefix="capture-ab-")
    try:
        for size in args.sizes.split(","):
            for fmt in args.formats.split(","):
                times = ([], [])
                for _ in range(args.rounds):
                    for side, command in enumerate(commands):
                        times[side].append(timed_run(command, size, fmt,
                                                     os.path.join(scratch, "out")))
                a, b = (statistics.median(side) for side in times)
                print(f"{size:>9} {fmt:4} A {a:6.2f} s  B {b:6.2f} s  B/A {b / a:5.3f}", flush=True)
    finally:
        if not args.work:
            shutil.rmtree(scratch, ignore_errors=True)
    print("load average (1, 5, 15 min): %.1f %.1f %.1f" % os.getloadavg())


if __name__ == "__main__":
    main()
