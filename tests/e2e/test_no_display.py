"""Without a usable display the program ends at once, non-zero, with the
windowing library's message, instead of hanging."""

import os
import random
import subprocess
import unittest

import e2e_support


def served_displays():
    """Display numbers some X server listens on here (socket file or abstract socket)."""
    numbers = set()
    if os.path.isdir("/tmp/.X11-unix"):
        numbers.update(int(name[1:]) for name in os.listdir("/tmp/.X11-unix")
                       if name[:1] == "X" and name[1:].isdigit())
    with open("/proc/net/unix") as table:
        for line in table:
            path = line.split()[-1]
            for prefix in ("@/tmp/.X11-unix/X", "/tmp/.X11-unix/X"):
                if path.startswith(prefix) and path[len(prefix):].isdigit():
                    numbers.add(int(path[len(prefix):]))
    return numbers


def free_display():
    """A display number with no server, no socket and no lock file."""
    taken = served_displays()
    for number in random.sample(range(2000, 60000), 200):
        if number not in taken and not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise RuntimeError("no free display number found")


class NoDisplayTest(unittest.TestCase):
    def run_without(self, display):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        if display is not None:
            env["DISPLAY"] = display
        result = subprocess.run([e2e_support.BINARY], env=env, capture_output=True, text=True,
                                timeout=20)
        return result.returncode, result.stderr

    def test_fails_with_the_library_message(self):
        for name, display in (("unset", None), ("unserved", free_display())):
            with self.subTest(display=name):
                code, stderr = self.run_without(display)
                self.assertNotEqual(code, 0)
                self.assertIn("freeglut", stderr)
                self.assertIn("failed to open display", stderr)
