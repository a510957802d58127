"""The browser build in headless chromium: the page against the desktop's pictures.

The assembled page against the window's golden, frozen steps against the
capture tool's frames, space and Esc through the DevTools protocol, and a
console free of faults. Run by ctest (label web), one test class per entry:
    test_page.py --page DIR --chromium PATH --capture LOGO_CAPTURE --out-dir DIR [unittest args]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

import headless
import logo_page
import xharness

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
WINDOW_GOLDEN = os.path.join(TESTS, "e2e", "golden", "assembled.png")
CAPTURE_GOLDEN = os.path.join(TESTS, "capture", "golden")
PAGE = None
CHROMIUM = None
CAPTURE = None  # logo-capture, which draws the reference for sizes without a golden
OUT_DIR = None

# Another rasteriser: at most 1% of pixels more than 16 levels off on a
# channel, and the lit area within 2% (a black canvas also matches 99% of a
# mostly black picture).
CHANNEL_THRESHOLD = 16
MAX_FRACTION = 0.01
LIT_TOLERANCE = 0.02
FLIGHT = 237  # steps from a scatter to the assembled logo


class PageCase(unittest.TestCase):
    """One browser and one server for the class; every test ends with a clean console."""

    BROWSER_ARGS = ()

    @classmethod
    def setUpClass(cls):
        cls.server = headless.PageServer(PAGE).__enter__()
        try:
            cls.browser = headless.Chromium(CHROMIUM, extra_args=cls.BROWSER_ARGS).__enter__()
        except BaseException:
            cls.server.__exit__(None, None, None)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.server.__exit__(None, None, None)

    def tearDown(self):
        faults = logo_page.faults(self.browser.console)
        self.assertEqual(faults, [], "the page's console shows faults")

    def open(self, query=""):
        logo_page.open_page(self.browser, self.server, query)

    def assert_like(self, picture, expected, name):
        """The window's tolerance for another rasteriser, in pixels and in lit area."""
        xharness.assert_pictures_match(picture, expected, name, OUT_DIR, CHANNEL_THRESHOLD,
                                       MAX_FRACTION)
        lit, expected_lit = logo_page.lit_pixels(picture), logo_page.lit_pixels(expected)
        self.assertLessEqual(abs(lit - expected_lit), LIT_TOLERANCE * expected_lit,
                             f"{name}: {lit} lit pixels against {expected_lit}")

    def press(self, name):
        self.browser.key(*KEYS[name])
        return self.browser.evaluate("Module.steps")


# key, code and Windows key code of each key the tests press, as a keyboard sends them.
KEYS = {"space": (" ", "Space", 32), "Esc": ("Escape", "Escape", 27), "a": ("a", "KeyA", 65),
        "Enter": ("Enter", "Enter", 13), "ArrowLeft": ("ArrowLeft", "ArrowLeft", 37),
        "F1": ("F1", "F1", 112)}


def capture(*args):
    """logo-capture's picture for args."""
    with tempfile.TemporaryDirectory(dir=OUT_DIR) as scratch:
        path = os.path.join(scratch, "picture.png")
        result = subprocess.run([CAPTURE, *args, "--out", path], capture_output=True, text=True,
                                timeout=60)
        if result.returncode != 0:
            raise AssertionError(f"logo-capture {args}: {result.stderr.strip()}")
        return xharness.load_png(path)


class FlightTest(PageCase):
    """The running page: the flight ends in the window's picture, and again after space."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        logo_page.open_page(cls.browser, cls.server)
        # A frame after the last step shows the assembled logo.
        logo_page.wait_steps(cls.browser, FLIGHT + 2)
        cls.assembled = logo_page.canvas_picture(cls.browser)

    def test_assembled_page_matches_the_window(self):
        self.assert_like(self.assembled, xharness.load_png(WINDOW_GOLDEN), "assembled")

    def test_space_scatters_and_the_pieces_reassemble(self):
        pressed = self.press("space")
        logo_page.wait_steps(self.browser, pressed + 1)
        scattered = logo_page.canvas_picture(self.browser)
        self.assertGreater(xharness.differing_fraction(scattered, self.assembled), 0.1,
                           "space left the logo assembled")
        logo_page.wait_steps(self.browser, pressed + FLIGHT + 2)
        self.assert_like(logo_page.canvas_picture(self.browser), self.assembled, "reassembled")


class FrozenStepTest(PageCase):
    """?step=N shows step N of the flight, as the capture tool draws it, and stays there."""

    def test_frozen_steps_match_the_capture_tool(self):
        for step in (0, 120):
            with self.subTest(step=step):
                self.open(f"?step={step}")
                before, after = logo_page.browser_frames(self.browser, 5)
                self.assertGreater(after, before, "the frozen page stopped drawing")
                self.assertEqual(self.browser.evaluate("Module.steps"), step)
                golden = xharness.load_png(os.path.join(CAPTURE_GOLDEN, f"step-{step:04d}.png"))
                self.assert_like(logo_page.canvas_picture(self.browser), golden,
                                 f"step-{step:04d}")

    def test_other_keys_change_nothing(self):
        self.open("?step=120")
        before = logo_page.canvas_picture(self.browser)
        for name in ("a", "Enter", "ArrowLeft", "F1"):
            self.press(name)
        logo_page.browser_frames(self.browser, 3)
        self.assertEqual(self.browser.evaluate("Module.steps"), 120)
        self.assertEqual(xharness.differing_fraction(logo_page.canvas_picture(self.browser),
                                                     before, 0), 0.0, "a key changed the picture")

    def test_a_resized_canvas_stretches_the_picture(self):
        # The drawing buffer follows the canvas, and the program's reshape the buffer.
        logo_page.open_page(self.browser, self.server, "?step=237", width=400, height=200)
        self.assert_like(logo_page.canvas_picture(self.browser),
                         capture("--step", "237", "--size", "400x200"), "stretched-400x200")

    def test_space_on_a_frozen_page_shows_the_second_scatter(self):
        self.open("?step=0")
        self.press("space")
        logo_page.browser_frames(self.browser, 2)
        golden = xharness.load_png(os.path.join(CAPTURE_GOLDEN, "restart1-step-0000.png"))
        self.assert_like(logo_page.canvas_picture(self.browser), golden, "restart1-step-0000")


class EndTest(PageCase):
    """Esc stops the loop mid-flight: the last frame stays and the page says so."""

    def test_escape_stops_the_loop_and_the_page_says_it_ended(self):
        self.open()
        logo_page.wait_steps(self.browser, 30)
        self.press("Esc")
        self.assertIn("Ended", self.browser.evaluate(
            "document.getElementById('status').textContent"))
        last = logo_page.canvas_picture(self.browser)
        self.assertGreater(logo_page.lit_pixels(last), 1000, "the last frame did not stay")
        before, after = logo_page.browser_frames(self.browser, 10)
        self.assertEqual(after, before, "frames were drawn after Esc")
        steps = self.press("space")
        self.assertEqual(logo_page.browser_frames(self.browser, 5), [before, before],
                         "space drew frames after Esc")
        self.assertEqual(self.browser.evaluate("Module.steps"), steps)
        self.assertEqual(xharness.differing_fraction(logo_page.canvas_picture(self.browser), last,
                                                     0), 0.0, "the last frame changed")


class NoWebGLTest(PageCase):
    """A browser without WebGL: the page says why nothing is drawn."""

    BROWSER_ARGS = ("--disable-webgl",)

    def test_the_page_says_there_is_no_webgl(self):
        self.browser.navigate(self.server.address + "index.html")
        text = self.browser.wait_for(
            "typeof Module == 'object' && Module.calledRun"
            " && document.getElementById('status').textContent", "the program to run")
        self.assertIn("no WebGL", text)
        self.assertIsNone(self.browser.evaluate("Module.frames"), "frames without WebGL")


def main():
    global PAGE, CHROMIUM, CAPTURE, OUT_DIR
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="folder with index.html, logo.js, logo.wasm")
    parser.add_argument("--chromium", default=headless.find_chromium())
    parser.add_argument("--capture", required=True, help="logo-capture")
    parser.add_argument("--out-dir", required=True)
    args, rest = parser.parse_known_args()
    if not args.chromium:
        parser.error("no chromium on PATH; name one with --chromium or LOGO_CHROMIUM")
    PAGE, CHROMIUM, CAPTURE = args.page, args.chromium, args.capture
    OUT_DIR = os.path.abspath(args.out_dir)
    os.makedirs(OUT_DIR, exist_ok=True)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
