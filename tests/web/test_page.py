"""The browser build in headless chromium: the page against the desktop's pictures.

The assembled page against the window's golden, frozen steps against the
capture tool's frames, space and Esc through the DevTools protocol, and a
console free of faults. Run by ctest (label web), one test class per entry:
    test_page.py --page DIR --chromium PATH --capture LOGO_CAPTURE --out-dir DIR [unittest args]
"""

import argparse
import gzip
import hashlib
import http.client
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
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

    def scatter(self, way, at=None):
        """Space, or a click or a tap at a point (the canvas's middle by
        default); returns the step count after it."""
        if way == "space":
            return self.press("space")
        # A tap's click may arrive after the touch events are answered: counted
        # by a listener behind the page's own, it has been handled once counted.
        clicks = self.browser.evaluate(
            "(function () { var s = document.getElementById('stage'); if (s.clicks === undefined)"
            " { s.clicks = 0; s.addEventListener('click', function () { s.clicks++; }); }"
            " return s.clicks; })()")
        if at is None:
            x, y, width, height = logo_page.canvas_box(self.browser)
            at = (x + width / 2, y + height / 2)
        getattr(self.browser, way)(*at)
        self.browser.wait_for(f"document.getElementById('stage').clicks > {clicks}",
                              f"the {way} to reach the stage")
        return self.browser.evaluate("Module.steps")

    def assert_frames(self, drawn, what, ticks=30):
        """That the page draws a frame in every one of the browser's next
        animation frames (drawn True; the first may fall between) or in none."""
        before, after = logo_page.browser_frames(self.browser, ticks)
        if drawn:
            self.assertGreaterEqual(after - before, ticks - 1, f"{what}: frames missed")
        else:
            self.assertEqual(after - before, 0, f"{what}: frames drawn")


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
        cls.steps_at_rest = logo_page.wait_at_rest(cls.browser)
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


    def test_the_page_draws_only_while_the_flight_moves(self):
        # Counted against the browser's own animation frames.
        self.assertEqual(self.steps_at_rest, FLIGHT, "the flight came to rest at another step")
        self.assert_frames(False, "at rest")
        self.scatter("click")
        self.assert_frames(True, "in flight after a click")
        logo_page.wait_at_rest(self.browser)
        self.assert_frames(False, "at rest after the flight")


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

    # (name, width, height, ratio, mobile, exact): under an emulated ratio
    # the browser's device-pixel box keeps the real one, so the page sizes the
    # buffer from the CSS box times the ratio, within a pixel; at the real
    # ratio the buffer is the device-pixel box, to the pixel (SharpPhoneTest
    # has a phone at its real ratio).
    VIEWPORTS = [("phone", 375, 667, 2, True, False), ("wide", 1280, 400, 1, False, True),
                 ("desktop", 1280, 800, 1, False, True)]

    def open_viewport(self, width, height, scale, mobile):
        self.browser.resize(width, height, scale, mobile)
        logo_page.load(self.browser, self.server.address + "index.html")
        self.browser.wait_for("Module.frames > 0", "a frame")

    def test_the_canvas_is_four_by_three_and_fills_the_page(self):
        for name, width, height, scale, mobile, exact in self.VIEWPORTS:
            with self.subTest(viewport=name):
                self.open_viewport(width, height, scale, mobile)
                x, y, shown_width, shown_height = logo_page.canvas_box(self.browser)
                self.assertAlmostEqual(shown_width / shown_height, 4 / 3, delta=0.02 * 4 / 3)
                # As large as fits: as wide as the page, or reaching its bottom.
                fills = max(shown_width / width, (y + shown_height) / height)
                self.assertAlmostEqual(fills, 1.0, delta=0.01, msg=f"{name}: the canvas is small")
                self.assertAlmostEqual(x + shown_width / 2, width / 2, delta=1,
                                       msg=f"{name}: the canvas is off centre")
                buffer = logo_page.buffer_size(self.browser)
                if exact:
                    self.assertEqual(buffer, logo_page.device_box(self.browser),
                                     f"{name}: the buffer is not the canvas's device pixels")
                for shown, drawn in zip((shown_width, shown_height), buffer):
                    self.assertAlmostEqual(drawn, shown * scale, delta=1,
                                           msg=f"{name}: buffer {buffer} for the canvas shown")

    def test_a_tap_on_a_phone_scatters_and_the_pieces_reassemble(self):
        self.open_viewport(*self.VIEWPORTS[0][1:5])
        logo_page.wait_at_rest(self.browser)
        assembled = logo_page.canvas_picture(self.browser)
        self.assert_frames(False, "at rest on a phone")
        self.scatter("tap")
        self.assert_frames(True, "in flight after a tap")
        self.assertGreater(xharness.differing_fraction(logo_page.canvas_picture(self.browser),
                                                       assembled), 0.1, "the tap scattered nothing")
        logo_page.wait_at_rest(self.browser)
        self.assert_like(logo_page.canvas_picture(self.browser), assembled, "reassembled on a phone")


class SharpPhoneTest(PageCase):
    """A phone at its real pixel ratio of 3: the buffer is the canvas's device
    pixels, taps on the bars scatter too, and the hint names no key."""

    BROWSER_ARGS = ("--force-device-scale-factor=3",)
    # Hides the device-pixel box, as from a browser that cannot report it.
    NO_DEVICE_BOX = ("var observe = ResizeObserver.prototype.observe;"
                     "ResizeObserver.prototype.observe = function (target, options) {"
                     " if (options && options.box == 'device-pixel-content-box')"
                     "  throw new TypeError('unknown box');"
                     " return observe.call(this, target, options); };")

    def open_phone(self, query=""):
        self.browser.resize(390, 844, 3, True)
        logo_page.load(self.browser, self.server.address + "index.html" + query)
        self.browser.wait_for("Module.frames > 0 && Module.drawnSize[0] == canvas.width"
                              " && Module.drawnSize[1] == canvas.height", "a frame at its size")

    def test_the_buffer_is_the_device_pixel_box(self):
        for case in ("reported", "not reported"):
            with self.subTest(device_box=case):
                hidden = None
                if case == "not reported":
                    hidden = self.browser.call("Page.addScriptToEvaluateOnNewDocument",
                                               source=self.NO_DEVICE_BOX)["identifier"]
                try:
                    self.open_phone()
                    buffer = logo_page.buffer_size(self.browser)
                    if hidden is None:
                        self.assertEqual(buffer, logo_page.device_box(self.browser))
                    else:
                        x, y, width, height = logo_page.canvas_box(self.browser)
                        for drawn, shown in zip(buffer, (width, height)):
                            self.assertAlmostEqual(drawn, shown * 3, delta=1)
                finally:
                    if hidden is not None:
                        self.browser.call("Page.removeScriptToEvaluateOnNewDocument",
                                          identifier=hidden)

    def test_a_tap_on_the_bars_scatters(self):
        self.open_phone("?step=237")
        self.assertNotIn("Esc", logo_page.status(self.browser), "a key hint on a touch screen")
        assembled = logo_page.canvas_picture(self.browser)
        x, y, width, height = logo_page.canvas_box(self.browser)
        below = y + height
        self.assertGreater(844 - below, 100, "no bar below the canvas to tap")
        self.scatter("tap", at=(x + width / 2, (below + 844) / 2))
        logo_page.browser_frames(self.browser, 2)
        self.assertGreater(xharness.differing_fraction(logo_page.canvas_picture(self.browser),
                                                       assembled), 0.1, "the tap scattered nothing")


class ReducedMotionTest(PageCase):
    """A visitor who asks for less motion sees the assembled logo still; a
    click starts the flight."""

    def test_the_logo_is_still_until_a_click(self):
        self.browser.call("Emulation.setEmulatedMedia", features=[
            {"name": "prefers-reduced-motion", "value": "reduce"}])
        self.open()
        self.assertEqual(self.browser.evaluate("Module.steps"), FLIGHT, "the flight was shown")
        self.assertIn("still", logo_page.status(self.browser))
        self.assertIn("still", logo_page.image_name(self.browser))
        self.assert_like(logo_page.canvas_picture(self.browser), xharness.load_png(WINDOW_GOLDEN),
                         "still")
        self.assert_frames(False, "still")
        self.scatter("click")
        self.assert_frames(True, "in flight after a click")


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

    def test_the_stage_takes_the_focus_with_a_ring_and_its_keys(self):
        self.open("?step=120")
        self.browser.key("Tab", "Tab", 9)
        self.browser.wait_for("document.activeElement.id == 'stage'"
                              " && document.activeElement.matches(':focus-visible')",
                              "Tab to focus the stage")
        x, y, width, height = self.browser.evaluate(
            "(function () { var r = document.getElementById('stage').getBoundingClientRect();"
            " return [r.x, r.y, r.width, r.height]; })()")
        # The ring, white over the black top of the picture.
        edge = self.browser.screenshot(x, y, width, 8)[:, int(width) // 2]
        self.assertGreater(int(edge[1].min()), 200, f"no ring at the stage's edge: {edge}")
        self.press("Esc")
        self.assertIn("Ended", logo_page.status(self.browser), "Esc on the focused stage")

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
        self.assertIn("Nothing is drawn: this browser offers no WebGL",
                      logo_page.image_name(self.browser))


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
            name = logo_page.image_name(self.browser)
        finally:
            self.browser.call("Emulation.setScriptExecutionDisabled", value=False)
        self.assertIn("allow JavaScript", text)
        self.assertNotIn("Space", text, "a key hint without the program")
        self.assertIn("Nothing is drawn: the logo needs JavaScript", name)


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
                    self.assertIn("Nothing is drawn", logo_page.image_name(self.browser))
                    logo_page.browser_frames(self.browser, 2)
                uncaught = [t for kind, t in self.browser.console
                            if kind == "exception" or "uncaught" in t.lower()]
                self.assertEqual(uncaught, [], "uncaught on the console")
                if missing == "file":
                    self.assertEqual(logo_page.faults(self.browser.console), [],
                                     "faults on the console of a page opened as a file")
        # The failed fetches are the browser's own report of what the page says.
        del self.browser.console[:]


    def test_a_held_program_shows_that_it_is_loading(self):
        release = threading.Event()

        class HeldWasm(headless.serve.PageHandler):
            def answer(self, with_body):
                if self.path.startswith("/logo.wasm"):
                    release.wait(120)
                super().answer(with_body)

        patience = self.browser.call("Page.addScriptToEvaluateOnNewDocument",
                                     source="window.pageLoadPatience = 1000")["identifier"]
        try:
            with headless.PageServer(PAGE, handler=HeldWasm) as server:
                logo_page.load(self.browser, server.address + "index.html")
                # Loading, or already saying that the program is slow to come.
                self.assertIn("loading", logo_page.status(self.browser).lower())
                self.assertNotIn("tap", logo_page.status(self.browser))
                self.assertIn("is loading", logo_page.image_name(self.browser))
                self.browser.wait_for("document.getElementById('status').textContent"
                                      ".indexOf('has not arrived after 1 s') >= 0",
                                      "the page to say the program is slow to come")
                release.set()
                self.browser.wait_for("Module.frames > 0", "a frame once the program came")
                self.assertIn("tap", logo_page.status(self.browser))
                self.assertIn("fly together", logo_page.image_name(self.browser))
        finally:
            release.set()
            self.browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=patience)


class served:
    """web/serve.py on a folder, as scripts/web.sh --serve runs it; a context
    manager that gives its address, and its stderr once it has stopped."""

    def __init__(self, folder):
        self.folder = folder

    def __enter__(self):
        self.errors = tempfile.TemporaryFile()
        self.server = subprocess.Popen(
            [sys.executable, os.path.join(WEB_SOURCES, "serve.py"), self.folder, "0"],
            stdout=subprocess.PIPE, stderr=self.errors, text=True)
        said = self.server.stdout.readline()
        if not said.startswith("Open http://"):
            self.__exit__()
            raise AssertionError(f"the server said {said!r}")
        return said.split()[1]

    def __exit__(self, *exc):
        self.server.terminate()
        self.server.wait(20)
        self.server.stdout.close()
        self.errors.seek(0)
        self.stderr = self.errors.read().decode(errors="replace")
        self.errors.close()


def fetch(address, path, **headers):
    """status, headers and body of a GET of path, sent byte for byte as given."""
    host, port = address.split("//")[1].strip("/").split(":")
    lines = [f"GET {path} HTTP/1.1", f"Host: {host}:{port}", "Connection: close",
             *(f"{name}: {value}" for name, value in headers.items())]
    with socket.create_connection((host, int(port)), timeout=20) as connection:
        connection.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))
        reply = http.client.HTTPResponse(connection)
        reply.begin()
        return reply.status, reply.headers, reply.read()


def page_version(name):
    """The version the page's addresses give a file: 16 hex digits of its SHA-256."""
    with open(os.path.join(PAGE, name), "rb") as handle:
        return hashlib.sha256(handle.read()).hexdigest()[:16]


class DeliveryTest(unittest.TestCase):
    """The page's server (scripts/web.sh --serve): the page's three files
    only, gzipped for browsers that accept it, with validators and a cache
    policy that keeps each logo.js with its own logo.wasm."""

    def test_gzip_where_accepted(self):
        server = served(PAGE)
        with server as address:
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
        self.assertEqual(server.server.returncode, 0)

    def test_only_the_pages_own_files(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as scratch:
            # A build folder's debris beside the page, a link to a file
            # outside it, and a page whose logo.wasm is a link (into the
            # folder, even), whose logo.js is a folder and whose index.html
            # is another user's.
            build, linked = os.path.join(scratch, "build"), os.path.join(scratch, "linked")
            for folder in (build, linked):
                os.makedirs(folder)
                shutil.copy(os.path.join(PAGE, "index.html"), folder)
            for name in ("logo.js", "logo.wasm"):
                shutil.copy(os.path.join(PAGE, name), build)
            with open(os.path.join(scratch, "secret"), "w") as handle:
                handle.write("secret\n")
            with open(os.path.join(build, "CMakeCache.txt"), "w") as handle:
                handle.write("CMAKE_HOME_DIRECTORY:INTERNAL=/home/someone/src\n")
            os.makedirs(os.path.join(build, "logs"))
            os.symlink(os.path.join(scratch, "secret"), os.path.join(build, "secret"))
            os.symlink(os.path.join(build, "logo.wasm"), os.path.join(linked, "logo.wasm"))
            os.makedirs(os.path.join(linked, "logo.js"))
            if os.geteuid() == 0:
                os.chown(os.path.join(linked, "index.html"), 65534, 65534)
            cases = [(build, "/logs/", 404), (build, "/CMakeCache.txt", 404),
                     (build, "/secret", 404), (build, "/index.html%00", 400),
                     (build, "/index.html\x00", 400), (build, "/%zz", 400), (build, "/%ff", 400),
                     (build, "/../secret", 404), (build, "/%2e%2e/secret", 404),
                     (build, "//etc/passwd", 404), (build, "/logo.js/", 404),
                     (build, "/logo.js?v=0000000000000000", 404),
                     (linked, "/logo.wasm", 404), (linked, "/logo.js", 404),
                     # Only root can give a file to another user.
                     *([(linked, "/index.html", 404)] if os.geteuid() == 0 else []),
                     (build, "/?step=120", 200)]
            for folder in (build, linked):
                server = served(folder)
                with server as address:
                    for _, path, status in (c for c in cases if c[0] == folder):
                        with self.subTest(folder=os.path.basename(folder), path=path):
                            code, headers, body = fetch(address, path)
                            self.assertEqual(code, status)
                            self.assertNotIn(b"secret", body)
                            self.assertNotIn(b"CMAKE", body)
                            if code != 200:
                                self.assertEqual(headers.get("Cache-Control"), "no-store")
                self.assertNotIn("Traceback", server.stderr)
                self.assertEqual(server.server.returncode, 0, server.stderr)

    def test_validators_and_caching(self):
        js, wasm = page_version("logo.js"), page_version("logo.wasm")
        with open(os.path.join(PAGE, "index.html")) as handle:
            page = handle.read()
        # The page loads the program of its own build.
        self.assertIn(f"logo.js?v={js}", page)
        self.assertIn(f"logo.wasm?v={wasm}", page)
        forever, revalidate = "public, max-age=31536000, immutable", "no-cache"
        cases = [("/", revalidate), (f"/logo.js?v={js}", forever), (f"/logo.wasm?v={wasm}", forever),
                 ("/logo.js", revalidate), ("/logo.wasm", revalidate)]
        with served(PAGE) as address:
            for path, policy in cases:
                for accepted in ("gzip", "identity"):
                    with self.subTest(path=path, accept=accepted):
                        code, headers, _ = fetch(address, path, **{"Accept-Encoding": accepted})
                        self.assertEqual(code, 200)
                        self.assertEqual(headers.get("Cache-Control"), policy)
                        self.assertEqual(headers.get("Vary"), "Accept-Encoding")
                        etag, modified = headers.get("ETag"), headers.get("Last-Modified")
                        self.assertTrue(etag and modified, f"validators: {etag!r}, {modified!r}")
                        self.assertEqual(etag.endswith('-gzip"'), accepted == "gzip",
                                         "one ETag for two bodies")
                        for validator in ({"If-None-Match": f'"other", {etag}'},
                                          {"If-Modified-Since": modified}):
                            code, again, body = fetch(address, path, **{"Accept-Encoding": accepted},
                                                      **validator)
                            self.assertEqual((code, body), (304, b""), validator)
                            self.assertEqual(again.get("ETag"), etag)
                        code, _, _ = fetch(address, path, **{"Accept-Encoding": accepted,
                                                             "If-None-Match": '"other"'})
                        self.assertEqual(code, 200)

    def test_a_rebuilt_program_retires_the_old_address(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as folder:
            for name in ("index.html", "logo.js", "logo.wasm"):
                shutil.copy(os.path.join(PAGE, name), folder)
            old = page_version("logo.wasm")
            with served(folder) as address:
                self.assertEqual(fetch(address, f"/logo.wasm?v={old}")[0], 200)
                with open(os.path.join(folder, "logo.wasm"), "ab") as handle:
                    handle.write(b"\0")
                # A page of the old build fails to load rather than run the new WebAssembly.
                self.assertEqual(fetch(address, f"/logo.wasm?v={old}")[0], 404)


class BrowserStartTest(unittest.TestCase):
    """The browser that cannot start says why in its own words, and starts as
    a user who is not root, in its sandbox where the machine allows one."""

    def test_a_browser_that_ends_at_once_shows_its_own_lines(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as folder:
            fake = os.path.join(folder, "chromium")
            with open(fake, "w") as handle:
                handle.write("#!/bin/sh\necho 'starting' >&2\n"
                             "echo 'FATAL:zygote_host_impl_linux.cc No usable sandbox!' >&2\n"
                             "exit 1\n")
            os.chmod(fake, 0o755)
            with self.assertRaises(RuntimeError) as caught:
                headless.Chromium(fake).__enter__()
            self.assertIn("chromium ended before answering", str(caught.exception))
            self.assertIn("No usable sandbox!", str(caught.exception))

    def test_a_user_who_is_not_root_runs_the_browser(self):
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            self.skipTest("needs root and setpriv to run as another user")
        nobody = 65534
        check = ["setpriv", f"--reuid={nobody}", f"--regid={nobody}", "--clear-groups"]
        if subprocess.run([*check, "test", "-r", os.path.join(HERE, "headless.py")]).returncode:
            self.skipTest(f"user {nobody} cannot read {HERE}: a folder on its path is closed to others")
        with tempfile.TemporaryDirectory() as home:
            os.chown(home, nobody, nobody)
            script = ("import headless\n"
                      f"with headless.Chromium({CHROMIUM!r}) as browser:\n"
                      "    print(browser.evaluate('6 * 7'))\n")
            environment = dict(os.environ, HOME=home, TMPDIR=home,
                               PYTHONPATH=os.pathsep.join([HERE, os.environ.get("PYTHONPATH", "")]))
            result = subprocess.run([*check, sys.executable, "-c", script], cwd=home,
                                    env=environment, capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "42")
        said = [line for line in result.stderr.splitlines() if line.startswith("headless:")]
        self.assertEqual(len(said), 1, result.stderr)
        self.assertNotIn("as root", said[0])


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
