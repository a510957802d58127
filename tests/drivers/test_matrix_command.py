"""The matrix report runs and writes its montage at the size its stacks call
for: two stacks (one that draws the logo, one that refuses every path), a table of
two rows that both hold, and a picture of two tiles. Run by ctest (label drivers):
    test_matrix_command.py --logo LOGO --tool LOGO_CAPTURE --out-dir DIR
"""

import argparse
import os
import subprocess
import sys
import unittest

from PIL import Image

import matrix

ARGS = None
STACKS = ["llvmpipe", "zink-device"]


class MatrixCommandTest(unittest.TestCase):
    def test_two_stacks_give_two_rows_and_two_tiles(self):
        os.makedirs(ARGS.out_dir, exist_ok=True)
        montage = os.path.join(ARGS.out_dir, "montage.png")
        if os.path.exists(montage):
            os.remove(montage)
        result = subprocess.run(
            [sys.executable, os.path.join(matrix.stacks.HERE, "matrix.py"), "--logo", ARGS.logo,
             "--tool", ARGS.tool, "--montage", montage, "--stacks", ",".join(STACKS)],
            capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The table's lines less its header and rule.
        rows = [line for line in result.stdout.splitlines() if line.startswith("|")][2:]
        self.assertEqual(len(rows), 2, result.stdout)
        self.assertTrue(all(row.endswith("| yes |") for row in rows), result.stdout)
        with Image.open(montage) as picture:
            self.assertEqual(picture.size, matrix.montage_size(2))
        self.assertEqual(os.listdir(ARGS.out_dir), ["montage.png"], "no debris beside it")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("--logo", "--tool", "--out-dir"):
        parser.add_argument(name, required=True)
    ARGS = parser.parse_args()
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(MatrixCommandTest)
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
