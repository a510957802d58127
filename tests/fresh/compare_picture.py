"""Compares one picture with a golden as the picture suites do (16 levels per
channel, at most 0.5% of pixels), for the fresh-machine check.
usage: compare_picture.py ACTUAL GOLDEN DIFF_OUT; exit 0 when they match."""

import sys

import xharness


def main(actual_path, golden_path, diff_path):
    actual = xharness.load_png(actual_path)
    golden = xharness.load_png(golden_path)
    matches, fraction, diff = xharness.compare(actual, golden)
    if matches:
        return 0
    if diff is not None:
        xharness.save_png(diff, diff_path)
    print(f"{actual_path}: {fraction:.3%} of pixels differ from {golden_path} by more than 16 "
          f"levels (allowed 0.5%), sizes {actual.shape} and {golden.shape}; diff in {diff_path}")
    return 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
