"""The driver matrix: the program's window, logo-capture's picture and its
--check (offscreen and through a window) on one GL stack of this machine, each
against the golden of the stack's kind or the refusal the stack must give (the
table in stacks.py). Run by ctest (label drivers), one
entry per stack:
    test_drivers.py --logo LOGO --tool LOGO_CAPTURE --out-dir DIR STACK
"""

import argparse
import os
import re
import sys
import unittest

import stacks
import xharness

ARGS = None


class StackTest(unittest.TestCase):
    stack = None

    def setUp(self):
        self.scratch = self.enterContext(stacks.scratch_dir())
        self.out_dir = os.path.join(ARGS.out_dir, self.stack.name)

    def keep(self, outcome, path_name):
        """Keeps the picture of a failed path for a look, beside the golden's name."""
        if outcome.picture is not None:
            os.makedirs(self.out_dir, exist_ok=True)
            xharness.save_png(outcome.picture, os.path.join(self.out_dir, path_name + ".png"))

    def check(self, outcome, expect, path_name):
        problem = stacks.judge(outcome, expect)
        if problem:
            self.keep(outcome, path_name)
            self.fail(f"{self.stack.name}, {path_name}: {problem}")

    def test_window(self):
        with xharness.XServer() as server:
            outcome = stacks.run_window(server, ARGS.logo, self.stack, self.scratch)
        expect = self.stack.window
        self.check(outcome, expect, "window")
        if expect.outcome == "picture":
            fault = self.stack.exit_fault
            if fault and outcome.exit_status == 1 and re.match(fault, outcome.stderr):
                print(f"the driver's own fault at exit: {outcome.stderr.strip()!r}",
                      file=sys.stderr)
                return
            self.assertEqual(outcome.exit_status, 0, f"Esc: {outcome.stderr.strip()!r}")
            self.assertEqual(outcome.stderr, "", "the program writes nothing while it draws")
        if expect.outcome == "black":
            print(f"expected failure: {expect.message}", file=sys.stderr)
        if self.stack.window == stacks.refused(stacks.NO_FIXED_FUNCTION):
            self.assertEqual(outcome.exit_status, 1)

    def test_check(self):
        self.check_verdict(window=False)

    def test_check_window(self):
        self.check_verdict(window=True)

    def check_verdict(self, window):
        expect = self.stack.check_expect(window)
        path_name = "check-window" if window else "check"
        if window:
            with xharness.XServer() as server:
                outcome = stacks.run_check(ARGS.tool, self.stack, self.scratch, server.display)
        else:
            outcome = stacks.run_check(ARGS.tool, self.stack, self.scratch)
        problem = stacks.judge_check(outcome, expect)
        if problem:
            self.keep(outcome, path_name + "-diff")
            self.fail(f"{self.stack.name}, {path_name}: {problem}")
        if expect.outcome == "refused":
            self.assertEqual(outcome.exit_status, 1, "a check that cannot run exits with 1")

    def test_capture(self):
        outcome = stacks.run_capture(ARGS.tool, self.stack, self.scratch)
        self.check(outcome, self.stack.capture, "capture")
        if self.stack.capture.outcome == "refused":
            self.assertEqual(outcome.exit_status, 1, "a runtime failure exits with 1")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--logo", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("stack", choices=sorted(stacks.BY_NAME))
    ARGS = parser.parse_args()
    ARGS.logo, ARGS.tool = os.path.abspath(ARGS.logo), os.path.abspath(ARGS.tool)
    StackTest.stack = stacks.BY_NAME[ARGS.stack]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(StackTest)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
