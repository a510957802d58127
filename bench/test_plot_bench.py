#!/usr/bin/python3
"""The bench's plots are drawn from a results.json by their own command, at
their fixed pixel size, whether or not the optional programs were measured; a
results file that lacks a measurement fails with one line and leaves no
picture. Run by ctest (label bench):
    test_plot_bench.py --out-dir DIR [unittest args]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
PLOT = os.path.join(HERE, "plot_bench.py")
OUT_DIR = None

SIZES = ["300x225", "640x480", "3840x2160"]


def frame_cells(base_ms):
    """Made-up but plausible cells: the frame time grows with the pixel count."""
    cells = {}
    for size in SIZES:
        width, height = (int(n) for n in size.split("x"))
        ms = base_ms + width * height / 3e5
        cells[size] = {"median": ms * 1e6, "p99": ms * 1.5e6, "frames": 700,
                       "rounds": [ms * 0.9e6, ms * 1e6, ms * 1.1e6]}
    return cells


def results(names):
    return {"sizes": SIZES, "frames": {name: frame_cells(base) for name, base in names.items()}}


class PlotTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(dir=OUT_DIR)
        self.addCleanup(self.scratch.cleanup)

    def plot(self, data):
        path = os.path.join(self.scratch.name, "results.json")
        with open(path, "w") as out:
            json.dump(data, out)
        pictures = os.path.join(self.scratch.name, "plots")
        os.makedirs(pictures, exist_ok=True)
        result = subprocess.run(["/usr/bin/python3", PLOT, path, "--out", pictures],
                                capture_output=True, text=True, timeout=120)
        return result, pictures

    def test_frame_time_plot_at_its_size(self):
        everything = {"floor": 1.0, "limit": 1.8, "logo": 1.7, "glxgears": 1.5}
        for names in (everything, {n: everything[n] for n in ("floor", "limit", "logo")}):
            with self.subTest(programs=sorted(names)):
                result, pictures = self.plot(results(names))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(os.listdir(pictures), ["bench-frame-time.png"])
                with Image.open(os.path.join(pictures, "bench-frame-time.png")) as picture:
                    self.assertEqual((picture.format, picture.size), ("PNG", (800, 450)))

    def test_missing_size_fails_in_one_line_without_debris(self):
        data = results({"floor": 1.0, "limit": 1.8, "logo": 1.7})
        del data["frames"]["logo"]["640x480"]
        result, pictures = self.plot(data)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, r"^plot_bench: cannot plot .*'640x480'.*\n$")
        self.assertEqual(os.listdir(pictures), [])


def main():
    global OUT_DIR
    parser = argparse.ArgumentParser()
    parser.add_argument("--out-dir", required=True)
    args, rest = parser.parse_known_args()
    OUT_DIR = args.out_dir
    os.makedirs(OUT_DIR, exist_ok=True)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
