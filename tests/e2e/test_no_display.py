"""Without a usable display the program ends at once, non-zero, with the
windowing library's message, instead of hanging."""

import os
import subprocess
import unittest

import e2e_support
import xharness


class NoDisplayTest(unittest.TestCase):
    def run_without(self, display):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        if display is not None:
            env["DISPLAY"] = display
        result = subprocess.run([e2e_support.BINARY], env=env, capture_output=True, text=True,
                                timeout=20)
        return result.returncode, result.stderr

    def test_fails_with_the_library_message(self):
        for name, display in (("unset", None), ("unserved", xharness.free_display())):
            with self.subTest(display=name):
                code, stderr = self.run_without(display)
                self.assertNotEqual(code, 0)
                self.assertIn("freeglut", stderr)
                self.assertIn("failed to open display", stderr)
