"""logo-capture --check ends with its verdict line on standard output in
every case, and waits for no display longer than a few seconds: a display
whose socket accepts and never answers, a server without GLX, a 16-bit
display whose window the references cannot judge, a driver that
prints on standard output, and a check with nothing it can check. Run by
ctest (label drivers):
    test_verdict_line.py --tool LOGO_CAPTURE --bent LIBBENT_GL
"""

import contextlib
import os
import socket
import time
import unittest

import stacks
import xharness

ARGS = None
PLAIN = stacks.Stack("plain", "llvmpipe", {}, stacks.picture(), stacks.picture())
# The check's own bound on a silent display, and what the test allows beyond it.
ANSWER_SECONDS = 5
SLACK_SECONDS = 15


@contextlib.contextmanager
def silent_display():
    """A display whose socket accepts connections and never answers: the
    first display number from 2000 whose socket this process can claim."""
    os.makedirs("/tmp/.X11-unix", exist_ok=True)
    for number in range(2000, 3000):
        path = f"/tmp/.X11-unix/X{number}"
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        abstract = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            abstract.bind("\0" + path)
            listener.bind(path)
        except OSError:
            listener.close()
            abstract.close()
            continue
        try:
            listener.listen(16)
            abstract.listen(16)
            yield f":{number}"
        finally:
            listener.close()
            abstract.close()
            os.unlink(path)
        return
    raise RuntimeError("no free display number from 2000 to 2999")


class VerdictLineTest(unittest.TestCase):
    def setUp(self):
        self.scratch = self.enterContext(stacks.scratch_dir())

    def run_check(self, args, display, env=None):
        stack = stacks.Stack(PLAIN.name, PLAIN.label, env or {}, PLAIN.window, PLAIN.capture)
        start = time.monotonic()
        result = stacks.run_tool(ARGS.tool, stack, self.scratch, args, display)
        return result, time.monotonic() - start

    def assert_one_line(self, result, start):
        """The one line on standard output, which starts with start."""
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 1, f"one line on standard output: {result.stdout!r}")
        self.assertTrue(lines[0].startswith(start), lines[0])
        return lines[0]

    def test_a_display_that_cannot_be_used_leaves_the_offscreen_verdict(self):
        # A 16-bit display rounds a correct window's picture by up to 8 levels
        # a channel, past what the references allow: not judged, never "differs".
        cases = [("silent", silent_display, "display '{}' did not answer in 5 s"),
                 ("no GLX", lambda: xharness.XServer(extra_args=["-extension", "GLX"]),
                  "display '{}' has no GLX"),
                 ("depth 16", lambda: xharness.XServer(640, 480, depth=16),
                  "the window has 5, 6 and 5 bits a channel; the references are for 8")]
        for what, display, why in cases:
            with self.subTest(what), display() as server:
                name = server if isinstance(server, str) else server.display
                why = why.format(name)
                result, took = self.run_check(["--check"], name)
                line = self.assert_one_line(result, "matches the reference: offscreen matches (")
                self.assertIn(f"window not checked ({why})", line)
                self.assertEqual(result.returncode, 0, line)
                result, took_window = self.run_check(["--check", "--window"], name)
                self.assertEqual(self.assert_one_line(result, "cannot check: "),
                                 f"cannot check: {why}")
                self.assertEqual(result.returncode, 1)
                self.assertLess(max(took, took_window), ANSWER_SECONDS + SLACK_SECONDS)

    def test_a_drivers_own_lines_stay_off_standard_output(self):
        env = {"LD_PRELOAD": ARGS.bent, "LOGO_BENT_CALL": "chatter"}
        with xharness.XServer() as server:
            result, _ = self.run_check(["--check"], server.display, env)
        self.assert_one_line(result, "matches the reference: offscreen matches (")
        self.assertIn("bent_gl: a driver's own warning", result.stderr)
        self.assertEqual(result.returncode, 0)


if __name__ == "__main__":
    ARGS = stacks.tool_arguments()
    stacks.run_suite(VerdictLineTest)
