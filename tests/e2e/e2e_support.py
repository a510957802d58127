"""Shared pieces of the end-to-end tests: where the program and the output
directory are, a test base class that starts private X servers and the program
and proves they are gone afterwards, and the pixel probes.
"""

import os
import signal
import time
import unittest

import numpy as np

import projection
import xharness

BINARY = None   # the program under test, set by run_suite.py
OUT = None      # directory for screenshots and diff images of failures
MARK = "LOGO_E2E_MARK"  # environment variable every process started by the suite inherits

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden", "assembled.png")


def configure(binary, out):
    global BINARY, OUT
    BINARY = os.path.abspath(binary)
    OUT = os.path.abspath(out)
    os.makedirs(OUT, exist_ok=True)
    # Children inherit this, so the final check can find anything left behind.
    os.environ[MARK] = OUT


def _material_range():
    """Per-channel bounds of a lit front face, from the light and material constants.

    The darkest a lit face gets is ambient only (global 0.2 plus light 0.3, times the
    material); the brightest adds full diffuse (0.8) and full specular (0.174).
    """
    material = np.array([0.425, 0.57, 0.664])
    low = material * (0.2 + 0.3) * 255
    high = np.minimum((material * (0.2 + 0.3 + 0.8) + 0.174) * 255, 255)
    return low, high


LIT_LOW, LIT_HIGH = _material_range()
TOLERANCE = 3  # levels per channel allowed around an expected value


class E2ETest(unittest.TestCase):
    """Starts servers and programs through the harness; all of them end with the test."""

    def setUp(self):
        self._started = []
        # Registered first, so it runs last: every process the test started has ended.
        self.addCleanup(self._check_all_ended)

    def _check_all_ended(self):
        alive = [p.args for p in self._started if p.poll() is None]
        for proc in self._started:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait(10)
        self.assertEqual(alive, [], "processes left running after the test")

    def server(self, **kwargs):
        server = self.enterContext(xharness.XServer(**kwargs))
        self._started.append(server.proc)
        return server

    def program(self, server, binary=None, args=()):
        """Starts the program (or a wrapper such as apitrace) and waits for its window."""
        program = xharness.Program(server, binary or BINARY, args=args)
        self._started.append(program.proc)
        self.addCleanup(program.kill)
        program.window = program.wait_window()
        return program

    def save(self, picture, name):
        path = os.path.join(OUT, f"{self.id()}.{name}.png")
        xharness.save_png(picture, path)
        return path

    def assert_probes(self, picture, width=300, height=225):
        """Lit probes show the material, dark probes are black; all named points at once."""
        failures = []
        for name, (piece, point) in projection.LIT.items():
            col, row = projection.to_pixel(piece, point, width, height)
            seen = picture[row, col].astype(int)
            lit = np.all(seen >= LIT_LOW - TOLERANCE) and np.all(seen <= LIT_HIGH + TOLERANCE) \
                and seen[0] <= seen[1] + TOLERANCE and seen[1] <= seen[2] + TOLERANCE
            if not lit:
                failures.append(f"{name} at ({col}, {row}): expected lit, r g b from "
                                f"{LIT_LOW.round().astype(int)} to {LIT_HIGH.round().astype(int)}"
                                f" with r <= g <= b, observed {seen}")
        for name, (piece, point) in projection.DARK.items():
            col, row = projection.to_pixel(piece, point, width, height)
            seen = picture[row, col].astype(int)
            if seen.max() > TOLERANCE:
                failures.append(f"{name} at ({col}, {row}): expected black (0 0 0 +-{TOLERANCE}),"
                                f" observed {seen}")
        if failures:
            path = self.save(picture, "probes")
            self.fail("\n".join(failures) + f"\npicture: {path}")

    def assert_black_outside(self, picture, width=300, height=225, margin=2):
        """Nothing lights the window outside the pieces' projected boxes."""
        outside = np.ones(picture.shape[:2], dtype=bool)
        for piece in projection.PIECES:
            c0, r0, c1, r1 = projection.extent_box(piece, width, height)
            outside[max(r0 - margin, 0):r1 + margin + 1, max(c0 - margin, 0):c1 + margin + 1] = False
        brightest = picture[outside].max(axis=1)
        if brightest.size and brightest.max() > TOLERANCE:
            rows, cols = np.nonzero(outside & (picture.max(axis=2) > TOLERANCE))
            path = self.save(picture, "background")
            self.fail(f"{len(rows)} pixels lit outside the logo, first at ({cols[0]}, {rows[0]}) "
                      f"= {picture[rows[0], cols[0]]}; picture: {path}")


def catch(program, condition, timeout=20.0):
    """Lets a stopped program run in short bursts until condition(screenshot) holds.

    Leaves the program stopped on the picture that satisfied the condition, so a
    moment of a flight can be looked at however fast the program draws.
    """
    def burst():
        program.cont()
        time.sleep(0.002)  # the length of one burst, about a frame; the poll bounds the wait
        program.stop()
        shot = program.screenshot()
        return shot if condition(shot) else None
    return xharness.poll(burst, timeout, interval=0.002, what="the awaited picture")


def wait_for(program, condition, what, timeout=20.0):
    """The first screenshot for which condition holds; a bounded poll."""
    return xharness.poll(lambda: (lambda shot: shot if condition(shot) else None)(
        program.screenshot()), timeout, interval=0.05, what=what)


def wait_assembled(program, timeout=30.0):
    """The assembled picture: lit, and unchanged while the program draws on."""
    return program.wait_still(timeout, lit=True)

