"""The command line of the capture suites' files: each takes its own required
options (--tool, --out-dir, ...) and hands the rest to unittest. Imported by
every test_*.py of this folder.
"""

import argparse
import os
import sys


def read_suite_options(*names):
    """Reads the required options names from the command line and leaves the
    rest in sys.argv for unittest; makes the --out-dir folder. Returns them."""
    parser = argparse.ArgumentParser()
    for name in names:
        parser.add_argument(name, required=True)
    ours, rest = parser.parse_known_args()
    sys.argv[1:] = rest
    os.makedirs(ours.out_dir, exist_ok=True)
    return ours
