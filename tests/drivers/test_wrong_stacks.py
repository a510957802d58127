"""logo-capture --check on a GL stack bent on purpose (the tables WRONG_STACKS
and RIGHT_STACKS in stacks.py): with a display it checks offscreen and in a
window, and each path the bend reaches must give the row's verdict, "differs"
(the whole verdict exit 1, with the difference picture written) or "matches"
(exit 0). Run by ctest (label drivers), one entry per stack:
    test_wrong_stacks.py --tool LOGO_CAPTURE --bent LIBBENT_GL --out-dir DIR STACK
"""

import argparse
import os
import shutil
import sys
import unittest

import stacks
import xharness

ARGS = None


class WrongStackTest(unittest.TestCase):
    stack = None

    def test_check_gives_the_verdict_on_every_path_the_bend_reaches(self):
        wrong = self.stack
        with xharness.XServer() as server:
            for driver in wrong.drivers:
                with self.subTest(driver=driver):
                    self.check_verdict(wrong, driver, server.display)

    def check_verdict(self, wrong, driver, display):
        scratch = self.enterContext(stacks.scratch_dir())
        diff = os.path.join(scratch, "check-diff.png")
        bent = stacks.Stack(wrong.name, wrong.what, wrong.environment(ARGS.bent, driver),
                            stacks.picture(), stacks.picture())
        result = stacks.run_tool(ARGS.tool, bent, scratch, ["--check", "--out", diff], display)
        lines = result.stdout.strip().splitlines()
        line = lines[-1] if lines else ""
        verdicts = stacks.path_verdicts(line)
        try:
            self.assertTrue(line.startswith(f"{wrong.verdict} "),
                            f"{wrong.what} on {driver}: {line!r} {result.stderr.strip()!r}")
            self.assertEqual(result.returncode, 1 if wrong.verdict == "differs" else 0, line)
            for path in wrong.paths:
                self.assertIn(path, verdicts, line)
                self.assertEqual(verdicts[path][0], wrong.verdict,
                                 f"{wrong.what} on {driver}, {path}: {line}")
            self.assertTrue(os.path.exists(diff), "the difference picture is written")
        except AssertionError:
            if os.path.exists(diff):
                os.makedirs(ARGS.out_dir, exist_ok=True)
                shutil.copy(diff, os.path.join(ARGS.out_dir, f"{wrong.name}-{driver}-diff.png"))
            raise


def main():
    global ARGS
    by_name = {stack.name: stack for stack in stacks.WRONG_STACKS + stacks.RIGHT_STACKS}
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--bent", required=True)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("stack", choices=sorted(by_name))
    ARGS = parser.parse_args()
    ARGS.tool, ARGS.bent = os.path.abspath(ARGS.tool), os.path.abspath(ARGS.bent)
    WrongStackTest.stack = by_name[ARGS.stack]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(WrongStackTest)
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)


if __name__ == "__main__":
    main()
