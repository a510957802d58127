"""The exit status of logo-capture --check is its verdict's even where the
driver crashes in its exit handlers, as zink did: bent_gl's abort-at-exit
makes every process it is preloaded into abort as it exits. Run by ctest
(label drivers):
    test_exit_status.py --tool LOGO_CAPTURE --bent LIBBENT_GL
"""

import os
import signal
import unittest

import stacks
import xharness

ARGS = None
ABORTS = stacks.Stack("abort-at-exit", "a driver that aborts at exit", {},
                      stacks.picture(), stacks.picture())


class ExitStatusTest(unittest.TestCase):
    def setUp(self):
        self.scratch = self.enterContext(stacks.scratch_dir())
        self.env = {"LD_PRELOAD": ARGS.bent, "LOGO_BENT_CALL": "abort-at-exit"}

    def run_bent(self, args, display=None):
        stack = stacks.Stack(ABORTS.name, ABORTS.label, self.env, ABORTS.window, ABORTS.capture)
        return stacks.run_tool(ARGS.tool, stack, self.scratch, args, display)

    def test_the_bend_aborts_a_process_that_runs_its_exit_handlers(self):
        result = self.run_bent(["--out", os.path.join(self.scratch, "logo.png")])
        self.assertEqual(result.returncode, -signal.SIGABRT, result.stderr)

    def test_the_check_exits_with_its_verdict(self):
        for args in (["--check"], ["--check", "--window"]):
            with self.subTest(args=args), xharness.XServer() as server:
                result = self.run_bent(args, server.display)
                self.assertTrue(result.stdout.startswith("matches the reference: "),
                                result.stdout + result.stderr)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    ARGS = stacks.tool_arguments()
    stacks.run_suite(ExitStatusTest)
