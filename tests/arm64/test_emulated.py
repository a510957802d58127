"""The arm64 build's programs run on this machine under qemu-aarch64-static,
with the arm64 sysroot as their root: the capture tool's pictures against the
amd64 tool's, the window program as an arm64 client of a private X server,
and --check's verdict.

Usage: test_emulated.py ARM64_BUILD_DIR AMD64_LOGO_CAPTURE OUTPUT_DIR

Mesa's llvmpipe crashes under this qemu, so the emulated programs draw with
softpipe, the other software rasterizer of the same Mesa, which has one
sample per pixel. Their pictures are compared with the amd64 tool drawing
the same step with softpipe, and with the single-sampled golden: measured
identical, pixel for pixel, so any difference at all fails.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import e2e_support  # noqa: E402
import test_keys  # noqa: E402
import xharness  # noqa: E402
from e2e_support import wait_assembled  # noqa: E402

BUILD = SYSROOT = AMD64_CAPTURE = OUT = None
SOFTPIPE = {"GALLIUM_DRIVER": "softpipe"}
ONE_SAMPLE_GOLDEN = os.path.join(ROOT, "tests", "drivers", "golden", "assembled-1-sample.png")
# The steps drawn: the assembled logo and one in mid-flight, where the pieces
# still turn and move.
STEPS = (237, 120)


def built_against(build):
    """The sysroot an arm64 build folder was configured with."""
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        return re.search(r"^LOGO_ARM64_SYSROOT:\w+=(.*)$", cache.read(), re.M).group(1)


def emulated(program):
    """The command line that runs one of the arm64 build's programs here."""
    return ["qemu-aarch64-static", "-L", SYSROOT, "-E", "GALLIUM_DRIVER=softpipe",
            os.path.join(BUILD, program)]


def capture(command, out, *args, env=None):
    subprocess.run([*command, "--out", out, *args], check=True, capture_output=True,
                   timeout=120, env=env)
    return xharness.load_png(out)


class CaptureTest(unittest.TestCase):
    def test_offscreen_steps_are_amd64s_pictures(self):
        with tempfile.TemporaryDirectory() as scratch:
            for step in STEPS:
                with self.subTest(step=step):
                    arm64 = capture(emulated("logo-capture"), f"{scratch}/arm64-{step}.png",
                                    "--step", str(step))
                    amd64 = capture([AMD64_CAPTURE], f"{scratch}/amd64-{step}.png",
                                    "--step", str(step), env={**os.environ, **SOFTPIPE})
                    self.assertEqual(arm64.shape, (225, 300, 3))
                    xharness.assert_pictures_match(arm64, amd64, f"capture-step-{step}", OUT,
                                                   0, 0.0)

    def test_assembled_is_the_single_sampled_golden(self):
        with tempfile.TemporaryDirectory() as scratch:
            picture = capture(emulated("logo-capture"), f"{scratch}/logo.png")
        xharness.assert_pictures_match(picture, xharness.load_png(ONE_SAMPLE_GOLDEN),
                                       "capture-golden", OUT, 0, 0.0)

    def test_check_matches(self):
        result = subprocess.run([*emulated("logo-capture"), "--check"], capture_output=True,
                                text=True, timeout=120, env={**os.environ, "DISPLAY": ""})
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r"^matches the reference: offscreen matches .*softpipe")


class Emulated:
    """Runs an end-to-end test's body against the arm64 program under qemu."""

    def program(self, server, binary=None, args=()):
        command = emulated("logo")
        program = xharness.Program(server, command[0], args=[*command[1:], *args],
                                   window_timeout=60.0)
        self._started.append(program.proc)
        self.addCleanup(program.kill)
        program.window = program.wait_window()
        return program


class WindowTest(Emulated, e2e_support.E2ETest):
    def test_title_size_and_settled_picture(self):
        server = self.server()
        program = self.program(server)
        info = server.run("xwininfo", "-id", program.window)
        self.assertRegex(info, r'xwininfo: Window id: 0x[0-9a-f]+ "Logo OpenGL"\n')
        self.assertEqual(program.geometry(), (200, 0, 300, 225))
        picture = wait_assembled(program, timeout=60.0)
        xharness.assert_pictures_match(picture, xharness.load_png(ONE_SAMPLE_GOLDEN),
                                       f"{self.id()}.golden", OUT, 0, 0.0)


# Esc in flight and assembled exits 0 with nothing on standard error; space
# scatters and reassembles the same picture.
class EscapeTest(Emulated, test_keys.EscapeTest):
    pass


class SpaceTest(Emulated, test_keys.SpaceTest):
    pass


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    BUILD, AMD64_CAPTURE, OUT = (os.path.abspath(path) for path in sys.argv[1:])
    SYSROOT = built_against(BUILD)
    e2e_support.configure(os.path.join(BUILD, "logo"), OUT)
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
