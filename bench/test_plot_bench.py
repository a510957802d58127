#!/usr/bin/python3
"""The bench's plots are drawn from a results.json by their own command, at
their fixed pixel size, whether or not the optional programs and the capture
section were measured; a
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


def capture_cells():
    """Made-up capture runs: the whole run above its render-only floor, near the limit."""
    sizes = {}
    for size in SIZES:
        width, height = (int(n) for n in size.split("x"))
        limit = 0.4 + width * height / 1e6
        run = {"cpu_seconds": 1.0, "peak_kb": 90000, "bytes": 1000}
        sizes[size] = {"limit_frame_ms": limit / 238 * 1e3, "formats": {
            fmt: {"whole": dict(run, seconds=limit * factor),
                  "render_only": dict(run, seconds=limit * 1.05), "limit_seconds": limit}
            for fmt, factor in (("png", 1.2), ("gif", 1.3), ("webp", 2.0))}}
    return {"load_before": 1.0, "load_after": 1.0, "sizes": sizes}


def budget_cells():
    """Made-up runs at three budgets: slower under less memory, one refused."""
    sizes = {}
    for size in ("1920x1080", "3840x2160"):
        formats = {}
        for fmt in ("png", "webp", "mp4"):
            base = 2.0 if size == "1920x1080" else 6.0
            formats[fmt] = {"default": {"seconds": base, "peak_pss_kb": 9e5},
                            "1.5G": {"seconds": base * 1.4, "peak_pss_kb": 1.4e6},
                            "1G": {"seconds": base * 1.9, "peak_pss_kb": 9e5}}
        sizes[size] = formats
    sizes["3840x2160"]["mp4"]["1G"] = {"refused": "logo-capture: a memory budget of ..."}
    return {"default_bytes": 20 * 1024 ** 3, "sizes": sizes}


def results(names, capture=False, budgets=False):
    data = {"sizes": SIZES, "frames": {name: frame_cells(base) for name, base in names.items()}}
    if capture:
        data["capture"] = capture_cells()
    if budgets:
        data["budgets"] = budget_cells()
    return data


class PlotTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The first import of matplotlib on a machine builds its font cache and
        # says so on stderr, which is not the plot command's own output.
        subprocess.run(["/usr/bin/python3", "-c", "import matplotlib.font_manager"],
                       capture_output=True, timeout=300, check=True)

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(dir=OUT_DIR)
        self.addCleanup(self.scratch.cleanup)

    def plot(self, data):
        run = tempfile.mkdtemp(dir=self.scratch.name)
        path = os.path.join(run, "results.json")
        with open(path, "w") as out:
            json.dump(data, out)
        pictures = os.path.join(run, "plots")
        os.makedirs(pictures)
        result = subprocess.run(["/usr/bin/python3", PLOT, path, "--out", pictures],
                                capture_output=True, text=True, timeout=120)
        return result, pictures

    def test_plots_at_their_size(self):
        everything = {"floor": 1.0, "limit": 1.8, "logo": 1.7, "glxgears": 1.5}
        required = {n: everything[n] for n in ("floor", "limit", "logo")}
        cases = [(everything, True, False, ["bench-capture-time.png", "bench-frame-time.png"]),
                 (required, False, False, ["bench-frame-time.png"]),
                 (required, False, True, ["bench-capture-budgets.png", "bench-frame-time.png"])]
        for names, capture, budgets, expected in cases:
            with self.subTest(programs=sorted(names), capture=capture, budgets=budgets):
                result, pictures = self.plot(results(names, capture, budgets))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(sorted(os.listdir(pictures)), expected)
                for name in expected:
                    with Image.open(os.path.join(pictures, name)) as picture:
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
