"""The README's pictures: the still strip of the flight is made by its command
at the size the README lays out, a failed run leaves an earlier strip as it
was, and the pictures the README shows stay small enough to load quickly.
Run by ctest (label capture):
    test_pictures.py --tool LOGO_CAPTURE --out-dir DIR [unittest args]
"""

import os
import re
import subprocess
import tempfile
import unittest

from PIL import Image

from suite_options import read_suite_options

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FILMSTRIP = os.path.join(ROOT, "scripts", "make-filmstrip.py")
TOOL = None
OUT_DIR = None


def make_strip(tool, out, *args):
    return subprocess.run(["/usr/bin/python3", FILMSTRIP, "--tool", tool, "--out", out, *args],
                          capture_output=True, text=True, timeout=120)


class FilmstripTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(dir=OUT_DIR)
        self.addCleanup(self.scratch.cleanup)
        self.out = os.path.join(self.scratch.name, "strip.png")

    def test_strip_of_seven_steps_at_its_size(self):
        result = make_strip(TOOL, self.out)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Seven 160x120 frames, 4 pixels apart and around, a 22-pixel label band.
        with Image.open(self.out) as strip:
            self.assertEqual((strip.format, strip.size), ("PNG", (1152, 146)))
        self.assertEqual(os.listdir(self.scratch.name), ["strip.png"])

    def test_failed_run_keeps_the_earlier_strip(self):
        with open(self.out, "wb") as earlier:
            earlier.write(b"earlier strip")
        result = make_strip("/bin/false", self.out)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, r"^make-filmstrip: logo-capture --step 0 failed: .+\n$")
        with open(self.out, "rb") as kept:
            self.assertEqual(kept.read(), b"earlier strip")
        self.assertEqual(os.listdir(self.scratch.name), ["strip.png"])


class ReadmePicturesTest(unittest.TestCase):
    def test_shown_pictures_stay_under_two_megabytes(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
            shown = re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", readme.read())
        self.assertTrue(shown, "the README shows no picture")
        sizes = {path: os.path.getsize(os.path.join(ROOT, path)) for path in shown}
        self.assertLess(sum(sizes.values()), 2 * 1024 * 1024, sizes)


def main():
    global TOOL, OUT_DIR
    ours = read_suite_options("--tool", "--out-dir")
    TOOL, OUT_DIR = ours.tool, ours.out_dir
    unittest.main()


if __name__ == "__main__":
    main()
