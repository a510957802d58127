"""The browser build in headless chromium: the page against the desktop's pictures.

The assembled page against the window's golden, frozen steps against the
capture tool's frames, space and Esc through the DevTools protocol, and a
console free of faults. Run by ctest (label web), one test class per entry:
    test_page.py --page DIR --chromium PATH --capture LOGO_CAPTURE --out-dir DIR [unittest args]
"""

import argparse
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.request

import headless
import logo_page
import xharness

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
WINDOW_GOLDEN = os.path.join(TESTS, "e2e", "golden", "assembled.png")
CAPTURE_GOLDEN = os.path.join(TESTS, "capture", "golden")
WEB_SOURCES = os.path.join(os.path.dirname(TESTS), "web")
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

    def scatter(self, way):
        """Space, a click or a tap in the canvas's middle; returns the step count after it."""
        if way == "space":
            return self.press("space")
        # A tap's click may arrive after the touch events are answered: counted
        # by a listener behind the page's own, it has been handled once counted.
        clicks = self.browser.evaluate(
            "(function () { var c = document.getElementById('canvas'); if (c.clicks === undefined)"
            " { c.clicks = 0; c.addEventListener('click', function () { c.clicks++; }); }"
            " return c.clicks; })()")
        x, y, width, height = logo_page.canvas_box(self.browser)
        getattr(self.browser, way)(x + width / 2, y + height / 2)
        self.browser.wait_for(f"document.getElementById('canvas').clicks > {clicks}",
                              f"the {way} to reach the canvas")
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
        cls.rested_after = logo_page.wait_at_rest(cls.browser)
        cls.assembled = logo_page.canvas_picture(cls.browser)

    def test_assembled_page_matches_the_window(self):
        self.assert_like(self.assembled, xharness.load_png(WINDOW_GOLDEN), "assembled")

    def test_saved_image_is_the_one_shown(self):
        saved = logo_page.saved_picture(self.browser)
        self.assert_like(saved, xharness.load_png(WINDOW_GOLDEN), "saved")
        self.assertEqual(xharness.differing_fraction(saved, self.assembled, 0), 0.0,
                         "the saved image differs from the canvas shown")

    def test_space_scatters_and_the_pieces_reassemble(self):
        # A click takes the same way (FrozenStepTest shows the same scatter).
        pressed = self.press("space")
        logo_page.wait_steps(self.browser, pressed + 1)
        scattered = logo_page.canvas_picture(self.browser)
        self.assertGreater(xharness.differing_fraction(scattered, self.assembled), 0.1,
                           "space left the logo assembled")
        logo_page.wait_at_rest(self.browser)
        self.assert_like(logo_page.canvas_picture(self.browser), self.assembled, "reassembled")


class FrozenStepTest(PageCase):
    """?step=N shows step N of the flight, as the capture tool draws it, and stays there."""

    def test_frozen_steps_match_the_capture_tool(self):
        # (step, the capture tool's golden frame): the largest step the page
        # takes (its message says 999999) shows the assembled logo.
        for step, frame in ((0, 0), (120, 120), (999999, 237)):
            with self.subTest(step=step):
                self.open(f"?step={step}")
                before, after = logo_page.browser_frames(self.browser, 5)
                self.assertEqual(after, before, "the frozen page draws the same picture again")
                self.assertEqual(self.browser.evaluate("Module.steps"), step)
                golden = xharness.load_png(os.path.join(CAPTURE_GOLDEN, f"step-{frame:04d}.png"))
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

    def test_the_browser_keeps_its_keys(self):
        # Each key as the page's listener gets it; dispatchEvent is false once
        # the page has kept the key from the browser.
        self.open("?step=120")
        cases = [("F5", {}, False), ("F11", {}, False), ("F12", {}, False), ("Tab", {}, False),
                 ("/", {}, False), ("Backspace", {}, False), ("ArrowDown", {}, False),
                 ("PageDown", {}, False), ("Home", {}, False), ("r", {"ctrlKey": True}, False),
                 ("l", {"altKey": True}, False), (" ", {}, True)]
        for key, modifiers, kept in cases:
            with self.subTest(key=key, **modifiers):
                options = json.dumps({"key": key, "bubbles": True, "cancelable": True, **modifiers})
                delivered = self.browser.evaluate(
                    f"document.body.dispatchEvent(new KeyboardEvent('keydown', {options}))")
                self.assertEqual(not delivered, kept, "kept from the browser" if not kept
                                 else "left to the browser")

    def test_a_larger_canvas_shows_the_larger_picture(self):
        # The drawing buffer follows the canvas, and the program's reshape the buffer.
        logo_page.open_page(self.browser, self.server, "?step=237", width=400)
        self.assert_like(logo_page.canvas_picture(self.browser),
                         capture("--step", "237", "--size", "400x300"), "larger-400x300")

    def test_space_and_a_click_on_a_frozen_page_show_the_second_scatter(self):
        golden = xharness.load_png(os.path.join(CAPTURE_GOLDEN, "restart1-step-0000.png"))
        for way in ("space", "click"):
            with self.subTest(way=way):
                self.open("?step=0")
                self.scatter(way)
                logo_page.browser_frames(self.browser, 2)
                self.assert_like(logo_page.canvas_picture(self.browser), golden,
                                 f"restart1-step-0000 after {way}")


class ProportionTest(PageCase):
    """The canvas keeps the window's 4:3 on any page, as large as fits, at the
    device's pixel density; on a phone a tap scatters the pieces."""

    VIEWPORTS = [("phone", 375, 667, 2, True), ("wide", 1280, 400, 1, False)]

    def open_viewport(self, width, height, scale, mobile):
        self.browser.resize(width, height, scale, mobile)
        logo_page.load(self.browser, self.server.address + "index.html")
        self.browser.wait_for("Module.frames > 0", "a frame")

    def test_the_canvas_is_four_by_three_and_fills_the_page(self):
        for name, width, height, scale, mobile in self.VIEWPORTS:
            with self.subTest(viewport=name):
                self.open_viewport(width, height, scale, mobile)
                x, y, shown_width, shown_height = logo_page.canvas_box(self.browser)
                self.assertAlmostEqual(shown_width / shown_height, 4 / 3, delta=0.02 * 4 / 3)
                # As large as fits: as wide as the page, or reaching its bottom.
                fills = max(shown_width / width, (y + shown_height) / height)
                self.assertAlmostEqual(fills, 1.0, delta=0.01, msg=f"{name}: the canvas is small")
                self.assertAlmostEqual(x + shown_width / 2, width / 2, delta=1,
                                       msg=f"{name}: the canvas is off centre")
                buffer = self.browser.evaluate("(function () { var c = document.getElementById"
                                               "('canvas'); return [c.width, c.height]; })()")
                for shown, drawn in zip((shown_width, shown_height), buffer):
                    self.assertAlmostEqual(drawn, shown * scale, delta=1,
                                           msg=f"{name}: buffer {buffer} for the canvas shown")

    def test_a_tap_on_a_phone_scatters_and_the_pieces_reassemble(self):
        self.open_viewport(*self.VIEWPORTS[0][1:])
        logo_page.wait_at_rest(self.browser)
        assembled = logo_page.canvas_picture(self.browser)
        tapped = self.scatter("tap")
        logo_page.wait_steps(self.browser, tapped + 1)
        self.assertGreater(xharness.differing_fraction(logo_page.canvas_picture(self.browser),
                                                       assembled), 0.1, "the tap scattered nothing")
        logo_page.wait_at_rest(self.browser)
        self.assert_like(logo_page.canvas_picture(self.browser), assembled, "reassembled on a phone")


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

    def test_run_again_starts_the_program_anew(self):
        self.open()
        self.press("Esc")
        self.assertAlmostEqual(self.canvas_shape(), 4 / 3, delta=0.02 * 4 / 3,
                               msg="the ended page's text changed the canvas's shape")
        x, y, width, height = self.browser.evaluate(
            "(function () { var b = document.getElementById('again'); if (b.hidden) return null;"
            " var r = b.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
        # The ended page is marked, so that only the page loaded anew counts.
        self.browser.evaluate("window.ended = true")
        self.browser.click(x + width / 2, y + height / 2)
        self.browser.wait_for("!window.ended && typeof Module == 'object' && Module.frames > 0",
                              "the program to run again")
        self.assertIn("tap", self.browser.evaluate("document.getElementById('status').textContent"))

    def canvas_shape(self):
        x, y, width, height = logo_page.canvas_box(self.browser)
        return width / height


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


class WebGL1Test(PageCase):
    """A browser with WebGL 1 only: the picture is drawn onto the canvas and
    turned by its style, and looks as it does with WebGL 2."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        logo_page.hide_webgl2(cls.browser)

    def test_the_frozen_step_matches_the_capture_tool(self):
        self.open("?step=120")
        self.assertIn("WebGL 1", self.browser.evaluate("GLctx.getParameter(GLctx.VERSION)"))
        golden = xharness.load_png(os.path.join(CAPTURE_GOLDEN, "step-0120.png"))
        self.assert_like(logo_page.canvas_picture(self.browser), golden, "webgl1-step-0120")


class ReaderTest(PageCase):
    """What a screen reader and a browser without scripts get."""

    def test_the_canvas_is_named_and_the_status_is_announced(self):
        self.open()
        self.browser.call("Accessibility.enable")
        nodes = self.browser.call("Accessibility.getFullAXTree")["nodes"]
        self.browser.call("Accessibility.disable")
        named = {n["role"]["value"]: n for n in nodes if "role" in n}
        self.assertIn("logo", named["image"]["name"]["value"], "the canvas's accessible name")
        live = {p["name"]: p["value"]["value"] for p in named["status"].get("properties", [])}
        self.assertEqual(live.get("live"), "polite", "the status line is no live region")

    def test_without_scripts_the_page_says_what_it_needs(self):
        self.browser.call("Emulation.setScriptExecutionDisabled", value=True)
        try:
            self.browser.evaluate("window.left = true")
            self.browser.navigate(self.server.address + "index.html")
            text = self.browser.wait_for("!window.left && document.readyState == 'complete'"
                                         " && document.body.innerText", "the page without scripts")
        finally:
            self.browser.call("Emulation.setScriptExecutionDisabled", value=False)
        self.assertIn("allow JavaScript", text)
        self.assertNotIn("Space", text, "a key hint without the program")


class LoadFailureTest(PageCase):
    """A page that cannot load the program says so in plain words, with no
    uncaught exception left on the console."""

    def test_each_failure_says_what_went_wrong(self):
        # A page opened as a file fetches nothing, so its console stays clean.
        cases = [("logo.wasm", "logo.wasm is missing"), ("logo.js", "logo.js is missing"),
                 ("file", "from a file")]
        for missing, words in cases:
            with self.subTest(case=missing), tempfile.TemporaryDirectory(dir=OUT_DIR) as folder:
                for name in ("index.html", "logo.js", "logo.wasm"):
                    if name != missing:
                        shutil.copy(os.path.join(PAGE, name), folder)
                del self.browser.console[:]
                with headless.PageServer(folder) as server:
                    if missing == "file":
                        self.browser.navigate("file://" + os.path.abspath(PAGE) + "/index.html")
                    else:
                        self.browser.navigate(f"{server.address}index.html")
                    text = self.browser.wait_for(
                        f"document.readyState == 'complete' && document.getElementById"
                        f"('status').textContent.indexOf({json.dumps(words)}) >= 0"
                        f" && document.getElementById('status').textContent",
                        f"the page to say '{words}'")
                    self.assertNotIn("Aborted", text)
                    logo_page.browser_frames(self.browser, 2)
                uncaught = [t for kind, t in self.browser.console
                            if kind == "exception" or "uncaught" in t.lower()]
                self.assertEqual(uncaught, [], "uncaught on the console")
                if missing == "file":
                    self.assertEqual(logo_page.faults(self.browser.console), [],
                                     "faults on the console of a page opened as a file")
        # The failed fetches are the browser's own report of what the page says.
        del self.browser.console[:]


class DeliveryTest(unittest.TestCase):
    """The page's server (scripts/web.sh --serve) gzips for browsers that accept it."""

    def test_gzip_where_accepted(self):
        server = subprocess.Popen([sys.executable, os.path.join(WEB_SOURCES, "serve.py"), PAGE, "0"],
                                  stdout=subprocess.PIPE, text=True)
        try:
            said = server.stdout.readline()
            self.assertTrue(said.startswith("Open http://"), f"the server said {said!r}")
            address = said.split()[1]
            cases = [("gzip, deflate, br", True), ("deflate", False), (None, False),
                     ("gzip;q=0", False), ("br;q=1.0, gzip;q=0.8", True)]
            for name, path in (("index.html", ""), ("index.html", "index.html"),
                               ("logo.js", "logo.js"), ("logo.wasm", "logo.wasm")):
                with open(os.path.join(PAGE, name), "rb") as handle:
                    expected = handle.read()
                for accepted, zipped in cases:
                    with self.subTest(path=path or "/", accept=accepted):
                        request = urllib.request.Request(address + path)
                        if accepted is not None:
                            request.add_header("Accept-Encoding", accepted)
                        with urllib.request.urlopen(request, timeout=20) as reply:
                            encoding, body = reply.headers.get("Content-Encoding"), reply.read()
                        self.assertEqual(encoding, "gzip" if zipped else None)
                        self.assertEqual(gzip.decompress(body) if zipped else body, expected)
        finally:
            server.terminate()
            server.wait(20)
            server.stdout.close()
        self.assertEqual(server.returncode, 0)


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
