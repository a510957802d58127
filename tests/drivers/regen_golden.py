#!/usr/bin/python3
"""Remakes the single-sampled golden of the assembled logo: the real window on
softpipe, which offers no multisampled visual, so every edge is stair-stepped;
then the reference pictures of logo-capture --check (make_references.py),
with the logo-capture and the test preload built beside PROGRAM.

Usage: scripts/regen-goldens.sh drivers, which runs
    PYTHONPATH=support/harness tests/drivers/regen_golden.py PROGRAM
Writes tests/drivers/golden/assembled-1-sample.png and reference-*.png when
their pixels changed. Look at the pictures before keeping them: the tests
trust whatever they show.
"""

import os
import subprocess
import sys

import picture_files
import stacks
import xharness

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    softpipe = stacks.BY_NAME["softpipe"]
    with xharness.XServer() as server, stacks.scratch_dir() as scratch:
        outcome = stacks.run_window(server, sys.argv[1], softpipe, scratch)
    if outcome.outcome != "picture":
        sys.exit(f"softpipe gave no picture: {outcome.outcome}, {outcome.stderr.strip()}")
    path = stacks.GOLDENS["1 sample"]
    if not picture_files.save_png_if_changed(outcome.picture, path):
        print(f"{path}: pixels unchanged, file kept")
    else:
        against = stacks.off_fraction(outcome.picture, "4 samples")
        print(f"wrote {path}; {against:.2%} of its pixels are off against the 4-sample golden.")
        print("Look at it now: the whole logo, assembled, facing the viewer, on black, "
              "with stair-stepped edges.")
    build = os.path.dirname(os.path.abspath(sys.argv[1]))
    subprocess.run([sys.executable, os.path.join(stacks.HERE, "make_references.py"),
                    "--tool", os.path.join(build, "logo-capture"),
                    "--bent", os.path.join(build, "tests", "drivers", "libbent_gl.so")],
                   check=True)
