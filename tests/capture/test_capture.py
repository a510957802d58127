"""End-to-end tests of logo-capture, the offscreen renderer.

The tool's pictures are compared with the real window under a private Xvfb,
with committed golden frames of the flight, and its GIF with the same frames;
bad command lines and unwritable outputs must fail with one line and leave no
file behind. Run by ctest (label capture), one test class per ctest entry:
    test_capture.py --tool LOGO_CAPTURE --logo LOGO --out-dir DIR [unittest args]
"""

import io
import os
import re
import shutil
import subprocess
import signal
import tempfile
import time
import unittest

import numpy as np
from PIL import Image

import process_memory
import xharness
from suite_options import read_suite_options

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "golden")
TOOL = None
LOGO = None
OUT_DIR = None


def run_tool(*args, env=None, cwd=None):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=60,
                          env=env, cwd=cwd)


def render(*args, mode="RGB"):
    """The tool's picture for args, as an HxWx3 array (HxWx4 for mode RGBA)."""
    with tempfile.TemporaryDirectory(dir=OUT_DIR) as scratch:
        path = os.path.join(scratch, "picture.png")
        result = run_tool(*args, "--out", path)
        if result.returncode != 0:
            raise AssertionError(f"logo-capture {args} failed: {result.stderr.strip()}")
        with Image.open(path) as picture:
            return np.asarray(picture.convert(mode))


def assert_matches(actual, expected, name, channel_threshold, max_fraction):
    """The harness's picture assertion, with failures written beside this case's output."""
    xharness.assert_pictures_match(actual, expected, name, OUT_DIR, channel_threshold,
                                   max_fraction)


class WindowMatchTest(unittest.TestCase):
    """The tool draws what the program's own window shows, at the same size."""

    def test_assembled_logo_matches_the_window(self):
        with xharness.XServer() as server, xharness.Program(server, LOGO) as program:
            # The assembled logo is redrawn unchanged, so a still picture is it.
            for width, height in ((300, 225), (400, 200)):
                with self.subTest(size=f"{width}x{height}"):
                    if (width, height) != (300, 225):
                        program.resize(width, height)
                        xharness.poll(lambda: program.geometry()[2:] == (width, height),
                                      what="the resized window")
                    shot = program.wait_still(lit=True)
                    picture = render("--size", f"{width}x{height}")
                    # Same Mesa, same samples: a few levels on a few pixels at most.
                    assert_matches(picture, shot, f"window-{width}x{height}",
                                   channel_threshold=3, max_fraction=0.001)

    def test_other_gl_stacks_match_their_window(self):
        # (environment of both, what --verbose must say): softpipe grants one
        # sample, and GL 3.3 has no framebuffer flip, so the target faces its
        # samples the window's way by other means.
        stacks = [({"GALLIUM_DRIVER": "softpipe"}, "a single sample"),
                  ({"MESA_GL_VERSION_OVERRIDE": "3.3COMPAT"}, None)]
        for extra, note in stacks:
            with self.subTest(stack=extra), xharness.XServer() as server, \
                    xharness.Program(server, LOGO, env=server.env(**extra)) as program:
                shot = program.wait_still(lit=True)
                with tempfile.TemporaryDirectory(dir=OUT_DIR) as scratch:
                    path = os.path.join(scratch, "picture.png")
                    result = run_tool("--verbose", "--out", path, env=dict(os.environ, **extra))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    picture = xharness.load_png(path)
                # The plan's two lines come first whatever the stack.
                notes = result.stderr.splitlines()[2:]
                if note is None:
                    self.assertEqual(notes, [])
                else:
                    self.assertIn(note, "\n".join(notes))
                name = "window-" + "-".join(f"{k}={v}" for k, v in extra.items())
                assert_matches(picture, shot, name, channel_threshold=16, max_fraction=0.005)


# (tool arguments, golden file) for the frames of the flight.
GOLDEN_FRAMES = [
    (("--step", "200"), "step-0200.png"),
    (("--step", "237"), "step-0237.png"),
    (("--restarts", "1", "--step", "0"), "restart1-step-0000.png"),
]
SEQUENCE = ("0:120:60", ["step-0000.png", "step-0060.png", "step-0120.png"])


class GoldenFramesTest(unittest.TestCase):
    """Frames of the flight against committed pictures of this scene."""

    def test_single_frames(self):
        for args, golden in GOLDEN_FRAMES:
            with self.subTest(args=args):
                assert_matches(render(*args), xharness.load_png(os.path.join(GOLDEN, golden)),
                               "golden-" + golden[:-4], 16, 0.005)

    def test_numbered_sequence(self):
        steps, names = SEQUENCE
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            result = run_tool("--steps", steps, "--out", directory)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(sorted(os.listdir(directory)), names)
            for name in names:
                assert_matches(xharness.load_png(os.path.join(directory, name)),
                               xharness.load_png(os.path.join(GOLDEN, name)),
                               "sequence-" + name[:-4], 16, 0.005)

    def test_restart_shows_a_new_scatter(self):
        # A restart that replayed the first scatter would match the first golden.
        second = render("--restarts", "1", "--step", "0")
        first = xharness.load_png(os.path.join(GOLDEN, "step-0000.png"))
        self.assertFalse(xharness.compare(second, first)[0],
                         "after one restart the tool shows the first scatter again")
        assert_matches(second, xharness.load_png(os.path.join(GOLDEN, "restart1-step-0000.png")),
                       "restart1-step-0000", 16, 0.005)


class BoundsTest(unittest.TestCase):
    """The largest values the manual page allows are taken and mean what it says."""

    def test_largest_step_and_restarts(self):
        assembled = render("--step", "237")
        self.assertTrue(np.array_equal(render("--step", "2147483647"), assembled))
        restarted = render("--restarts", "1000000", "--step", "237")
        self.assertTrue(np.array_equal(restarted, assembled))
        self.assertEqual(render("--size", "1x1").shape, (1, 1, 3))

    def test_quality_bounds(self):
        for quality in ("0", "100"):
            with self.subTest(quality=quality), \
                    tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                path = os.path.join(directory, "flight.webp")
                result = run_tool("--animate", "--quality", quality, "--size", "16x12",
                                  "--out", path)
                self.assertEqual(result.returncode, 0, result.stderr)
                with Image.open(path) as webp:
                    self.assertEqual(webp.n_frames, 238)

    def test_sequence_names(self):
        # (range, the files it must write)
        cases = [("5:5", ["step-0005.png"]),
                 ("9999:10001:2", ["step-09999.png", "step-10001.png"]),
                 # The widest name is the largest step written, not B.
                 ("9990:10000:7", ["step-9990.png", "step-9997.png"]),
                 ("0:4:3", ["step-0000.png", "step-0003.png"])]
        for steps, names in cases:
            with self.subTest(steps=steps), tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                result = run_tool("--steps", steps, "--out", directory)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(sorted(os.listdir(directory)), names)


class AnimationTest(unittest.TestCase):
    """The GIF, the WebP and the APNG hold the whole flight, frame for frame the pictures of
    --steps."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(dir=OUT_DIR)
        result = run_tool("--steps", "0:237", "--out", cls.scratch.name)
        if result.returncode != 0:
            raise AssertionError(f"logo-capture --steps 0:237 failed: {result.stderr.strip()}")
        cls.frames = [xharness.load_png(os.path.join(cls.scratch.name, f"step-{step:04d}.png"))
                      .astype(np.int32) for step in range(238)]

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def animate(self, name, *args):
        """The tool's animation into a fresh directory: its path, after checking it is alone."""
        directory = tempfile.mkdtemp(dir=self.scratch.name)
        path = os.path.join(directory, name)
        result = run_tool("--animate", *args, "--out", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.listdir(directory), [name])
        return path

    def assert_flight_timing(self, animation):
        self.assertEqual(animation.size, (300, 225))
        self.assertEqual(animation.n_frames, 238)
        self.assertEqual(animation.info.get("loop"), 0)
        durations = []
        for step in range(animation.n_frames):
            animation.seek(step)
            animation.load()  # the WebP reader fills in the duration as it decodes
            durations.append(animation.info["duration"])
        # 50 frames a second, and the assembled logo held for 1.5 s.
        self.assertEqual(durations, [20] * 237 + [1500])

    def test_hold_and_loop_read_back_from_every_picture_format(self):
        # Pillow's reader gives the GIF's NETSCAPE2.0 count as it is stored,
        # the plays after the first, and no count at all for one play.
        cases = [("flight.gif", "3", 2), ("once.gif", "1", None), ("flight.webp", "3", 3),
                 ("flight.apng", "3", 3), ("once.apng", "1", 1)]
        for name, plays, stored in cases:
            with self.subTest(name=name, loop=plays):
                path = self.animate(name, "--size", "64x48", "--hold", "0.25", "--loop", plays)
                with Image.open(path) as animation:
                    self.assertEqual(animation.info.get("loop"), stored)
                    self.assertEqual(animation.n_frames, 238)
                    animation.seek(237)
                    animation.load()
                    self.assertEqual(animation.info["duration"], 250)
                    animation.seek(236)
                    animation.load()
                    self.assertEqual(animation.info["duration"], 20)

    def test_gif_holds_the_whole_flight(self):
        path = self.animate("flight.gif")
        # One palette for the flight and changed rectangles keep it small.
        self.assertLess(os.path.getsize(path), 900_000)
        with Image.open(path) as gif:
            self.assertEqual(gif.format, "GIF")
            self.assert_flight_timing(gif)
            # A few colours fitted to the flight: every frame within a mean
            # squared error of 4 levels squared (R, G and B summed) of what
            # was rendered; 256 colours chosen per frame from 15-bit colour
            # reached 17.
            for step, frame in enumerate(self.frames):
                gif.seek(step)
                shown = np.asarray(gif.convert("RGB")).astype(np.int32)
                error = ((shown - frame) ** 2).sum(axis=2).mean()
                if error > 4:
                    xharness.save_png(shown.astype(np.uint8),
                                      os.path.join(OUT_DIR, f"gif-{step:04d}.png"))
                    self.fail(f"GIF frame {step}: mean squared error {error:.2f} > 4")

    def test_dithered_gif_shades_smoothly(self):
        # Frame 59, the swoosh close up: averaged over 4x4 blocks, as an eye
        # at a distance sees it, the dithered frame is nearer the rendered
        # one than the banded frame of the plain GIF (squared errors summed
        # over R, G and B: 0.37 against 0.58 measured), at the cost of more
        # error per pixel (5.6 against 2.5).
        def blocks(picture):
            return picture[:224].reshape(56, 4, 75, 4, 3).mean(axis=(1, 3))

        def frame_59(path):
            with Image.open(path) as gif:
                gif.seek(59)
                return np.asarray(gif.convert("RGB")).astype(np.float64)

        rendered = self.frames[59].astype(np.float64)
        plain = frame_59(self.animate("plain.gif"))
        dithered = frame_59(self.animate("dithered.gif", "--dither"))
        error = {name: ((blocks(shown) - blocks(rendered)) ** 2).sum(axis=2).mean()
                 for name, shown in (("plain", plain), ("dithered", dithered))}
        self.assertLess(error["dithered"], 0.8 * error["plain"], error)
        self.assertLess(((dithered - rendered) ** 2).sum(axis=2).mean(), 12)

    def test_every_gif_effort_shows_the_same_frames(self):
        # Effort 0 codes unchanged pixels one way only, so its file is larger
        # (1.18 times the default's at 300x225); 9 also keeps LZW's table when
        # full, which Pillow must decode as giflib does.
        def frames(path):
            with Image.open(path) as gif:
                self.assert_flight_timing(gif)
                shown = []
                for step in range(gif.n_frames):
                    gif.seek(step)
                    shown.append(np.asarray(gif.convert("RGB")))
                return shown

        default = self.animate("default.gif")
        expected = frames(default)
        for effort, larger in (("0", True), ("9", False)):
            with self.subTest(effort=effort):
                path = self.animate(f"effort-{effort}.gif", "--effort", effort)
                self.assertEqual(os.path.getsize(path) > os.path.getsize(default), larger)
                for step, shown in enumerate(frames(path)):
                    if not np.array_equal(shown, expected[step]):
                        self.fail(f"effort {effort}, frame {step}: "
                                  f"{int((shown != expected[step]).any(axis=2).sum())} pixels "
                                  "differ from the default effort's")

    def test_lossless_webp_shows_exactly_the_rendered_frames(self):
        path = self.animate("flight.webp")
        with Image.open(path) as webp:
            self.assertEqual(webp.format, "WEBP")
            self.assert_flight_timing(webp)
            for step, frame in enumerate(self.frames):
                webp.seek(step)
                shown = np.asarray(webp.convert("RGB")).astype(np.int32)
                if not np.array_equal(shown, frame):
                    xharness.save_png(shown.astype(np.uint8),
                                      os.path.join(OUT_DIR, f"webp-{step:04d}.png"))
                    self.fail(f"WebP frame {step} differs from the rendered picture in "
                              f"{int((shown != frame).any(axis=2).sum())} pixels")

    def test_apng_shows_exactly_the_rendered_frames(self):
        for name in ("flight.png", "flight.APNG"):
            with self.subTest(name=name):
                path = self.animate(name)
                with Image.open(path) as apng:
                    self.assertEqual((apng.format, apng.mode), ("PNG", "RGB"))
                    self.assert_flight_timing(apng)
                    areas = []
                    for step, frame in enumerate(self.frames):
                        apng.seek(step)
                        # Each frame's rectangle replaces the canvas beneath it.
                        self.assertEqual((apng.info["disposal"], apng.info["blend"]), (0, 0))
                        left, top, right, bottom = apng.info["bbox"]
                        areas.append((right - left) * (bottom - top))
                        shown = np.asarray(apng.convert("RGB")).astype(np.int32)
                        if not np.array_equal(shown, frame):
                            xharness.save_png(shown.astype(np.uint8),
                                              os.path.join(OUT_DIR, f"apng-{step:04d}.png"))
                            self.fail(f"APNG frame {step} differs from the rendered picture")
                # The first frame is whole, the others their changed rectangles:
                # 44% of the canvas over the flight (whole frames would be 100%).
                self.assertEqual(areas[0], 300 * 225)
                self.assertLess(sum(areas), 0.6 * 300 * 225 * 238)

    def test_lossy_webp_is_smaller_and_close(self):
        lossless = os.path.getsize(self.animate("lossless.webp"))
        path = self.animate("lossy.webp", "--quality", "50")
        self.assertLess(os.path.getsize(path), lossless / 2)
        with Image.open(path) as webp:
            self.assertEqual(webp.n_frames, 238)
            for step in (0, 60, 200, 237):
                with self.subTest(step=step):
                    webp.seek(step)
                    shown = np.asarray(webp.convert("RGB"))
                    assert_matches(shown, self.frames[step].astype(np.uint8), f"lossy-{step:04d}",
                                   48, 0.02)

    def test_lossy_webp_leaves_no_trails(self):
        # The pieces' coding errors must not stay on the black background
        # once they have flown on. In the held last frame at quality 80, the
        # background pixels shown more than 4 levels light: 1,714 with
        # whole frames every ten, 15,693 when unchanged pixels were left to
        # the frames before.
        path = self.animate("trails.webp", "--quality", "80")
        with Image.open(path) as webp:
            webp.seek(237)
            shown = np.asarray(webp.convert("RGB")).astype(np.int32)
        black = (self.frames[237] == 0).all(axis=2)
        lit = int((shown.max(axis=2)[black] > 4).sum())
        if lit > 4000:
            xharness.save_png(shown.astype(np.uint8), os.path.join(OUT_DIR, "trails-0237.png"))
            self.fail(f"{lit} background pixels of the last frame lit by more than 4 levels")

    def test_top_effort_is_smaller_and_still_exact(self):
        # Small, since effort 9 takes about 7 s of CPU even at 64x48; there
        # its file is 0.75 of the fastest effort's, 0.93 of the default's.
        directory = tempfile.mkdtemp(dir=self.scratch.name)
        result = run_tool("--steps", "0:237", "--size", "64x48", "--out", directory)
        self.assertEqual(result.returncode, 0, result.stderr)
        fastest = os.path.getsize(self.animate("fastest.webp", "--size", "64x48", "--effort", "0"))
        default = os.path.getsize(self.animate("default.webp", "--size", "64x48"))
        path = self.animate("smallest.webp", "--size", "64x48", "--effort", "9")
        self.assertLess(os.path.getsize(path), 0.85 * fastest)
        self.assertLess(os.path.getsize(path), default)
        with Image.open(path) as webp:
            for step in range(238):
                webp.seek(step)
                shown = np.asarray(webp.convert("RGB"))
                rendered = xharness.load_png(os.path.join(directory, f"step-{step:04d}.png"))
                self.assertTrue(np.array_equal(shown, rendered), f"frame {step}")


# --max-bytes in every format at two budgets between its least try and the
# most asked for: (file, options, budgets). Measured at 48x36: GIF 11.5 KB at
# 16x12 to 43.2 KB, lossless WebP 38.7 to 122 KB, APNG 48.1 to 217 KB; at
# quality 0 to 30, lossy WebP 26.0 to 48.9 KB, MP4 9.4 to 10.8 KB and WebM 9.3
# to 15.6 KB.
BUDGET_CASES = [
    ("flight.gif", [], ["20K", "35K"]),
    ("flight.webp", [], ["60K", "110K"]),
    ("flight.apng", [], ["80K", "180K"]),
    ("lossy.webp", ["--quality", "30"], ["30K", "45K"]),
    ("flight.mp4", ["--quality", "30"], ["9800", "10500"]),
    ("flight.webm", ["--quality", "30"], ["11K", "14K"]),
]
BUDGET_LINE = re.compile(r"^logo-capture: (?P<chosen>\d+x\d+|quality \d+) fits --max-bytes "
                         r"\S+ \S+ at \S+ \S+ \((?P<over>\d+x\d+|quality \d+) makes "
                         r"\S+ \S+; \d+ tries\)\n$")


def budget_bytes(text):
    number, unit = re.fullmatch(r"(\d+)([KM]?)", text).groups()
    return int(number) * {"": 1, "K": 1000, "M": 1000000}[unit]


class BudgetTest(unittest.TestCase):
    """--max-bytes: the file fits, the next try up would not, and the file is the one
    the chosen try makes on its own."""

    def run_in(self, directory, name, *args):
        """The animation of args, at 48x36 unless args give a size of their own."""
        size = [] if "--size" in args else ["--size", "48x36"]
        path = os.path.join(directory, name)
        result = run_tool("--animate", *size, *args, "--out", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        return path, result.stderr

    @staticmethod
    def as_options(label, extra):
        """The options of a try the search names: its size, or the case's options at its
        quality."""
        if label.startswith("quality"):
            return [extra[0], label.split()[1]]
        return [*extra, "--size", label]

    def test_the_best_try_within_the_budget(self):
        # The file is compared with the chosen try made alone at the first
        # budget of each format only: a run takes about 0.4 s of CI's time.
        for name, extra, budgets in BUDGET_CASES:
            for budget in budgets:
                with self.subTest(name=name, budget=budget), \
                        tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                    path, said = self.run_in(directory, name, *extra, "--max-bytes", budget)
                    self.assertEqual(os.listdir(directory), [name])
                    line = BUDGET_LINE.match(said)
                    self.assertIsNotNone(line, said)
                    self.assertLessEqual(os.path.getsize(path), budget_bytes(budget))
                    if budget == budgets[0]:
                        chosen, _ = self.run_in(directory, "chosen-" + name,
                                                *self.as_options(line["chosen"], extra))
                        with open(path, "rb") as fitted, open(chosen, "rb") as alone:
                            self.assertEqual(fitted.read(), alone.read(), line["chosen"])
                    over, _ = self.run_in(directory, "over-" + name,
                                          *self.as_options(line["over"], extra))
                    self.assertGreater(os.path.getsize(over), budget_bytes(budget),
                                       line["over"])

    def test_a_budget_nothing_fits_is_refused_and_keeps_the_earlier_file(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            path = os.path.join(directory, "flight.gif")
            with open(path, "wb") as f:
                f.write(b"earlier")
            result = run_tool("--animate", "--size", "48x36", "--max-bytes", "5K", "--out", path)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertRegex(result.stderr, r"^logo-capture: even the least try, 16x12, makes "
                                            r"11,\d{3} bytes, over --max-bytes 5,000 bytes\n$")
            self.assertEqual(os.listdir(directory), ["flight.gif"])
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"earlier")

    def test_an_interrupted_search_leaves_nothing_behind(self):
        # The try running holds its run directory, the search's private one,
        # open: found through the try's descriptors, it must be gone after a
        # SIGTERM to the search, with the try ended and the earlier file kept.
        def try_directory(search):
            with open(f"/proc/{search.pid}/task/{search.pid}/children") as children:
                pids = children.read().split()
            for pid in pids:
                try:
                    for fd in os.listdir(f"/proc/{pid}/fd"):
                        target = os.readlink(f"/proc/{pid}/fd/{fd}")
                        if re.fullmatch(r"/tmp/logo-capture-budget-\w{6}", target):
                            return int(pid), target
                except OSError:
                    pass  # a try that has just ended
            return None

        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            path = os.path.join(directory, "flight.gif")
            with open(path, "wb") as f:
                f.write(b"earlier")
            search = subprocess.Popen([TOOL, "--animate", "--size", "300x225", "--max-bytes",
                                       "400K", "--out", path], stderr=subprocess.PIPE, text=True)
            try:
                deadline = time.monotonic() + 60
                found = None
                while found is None and search.poll() is None and time.monotonic() < deadline:
                    found = try_directory(search)
                    time.sleep(0.01)
                self.assertIsNotNone(found, "no try of the search was seen running")
                search.send_signal(signal.SIGTERM)
                _, stderr = search.communicate(timeout=60)
            finally:
                if search.poll() is None:
                    search.kill()
                    search.communicate()
            self.assertEqual(search.returncode, -signal.SIGTERM, stderr)
            pid, private = found
            self.assertFalse(os.path.exists(private), private)
            self.assertFalse(os.path.exists(f"/proc/{pid}/fd"), f"try {pid} still runs")
            self.assertEqual(os.listdir(directory), ["flight.gif"])
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"earlier")

    def test_a_budget_the_asked_file_fits_makes_it(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            path, said = self.run_in(directory, "flight.gif", "--max-bytes", "1M")
            self.assertRegex(said, r"^logo-capture: 48x36 fits --max-bytes 1,000,000 bytes "
                                   r"at \S+ bytes, all that was asked for\n$")
            plain, _ = self.run_in(directory, "plain.gif")
            with open(path, "rb") as fitted, open(plain, "rb") as alone:
                self.assertEqual(fitted.read(), alone.read())


# Runs whose files must not depend on how many processes draw the frames:
# (what, arguments). "{dir}" is the run's own directory.
PROCESS_CASES = [
    ("GIF", ["--animate", "--out", "{dir}/flight.gif"]),
    ("transparent GIF", ["--animate", "--background", "transparent", "--size", "97x61",
                         "--out", "{dir}/flight.gif"]),
    ("WebP", ["--animate", "--size", "160x120", "--out", "{dir}/flight.webp"]),
    ("APNG", ["--animate", "--size", "160x120", "--out", "{dir}/flight.apng"]),
    ("MP4", ["--animate", "--size", "160x120", "--out", "{dir}/flight.mp4"]),
    ("WebM", ["--animate", "--size", "160x120", "--out", "{dir}/flight.webm"]),
    # 29 frames, which 2 and 3 processes do not share evenly.
    ("stride and restarts", ["--steps", "3:200:7", "--restarts", "2", "--background", "#204060",
                             "--out", "{dir}"]),
    ("fewer frames than processes", ["--steps", "5:6", "--out", "{dir}"]),
]


class DrawingProcessesTest(unittest.TestCase):
    """Frames drawn by helper processes land in their places, byte for byte."""

    def test_files_do_not_depend_on_the_processes(self):
        for what, args in PROCESS_CASES:
            with self.subTest(what):
                files = {}
                for processes in ("1", "2", "3"):
                    with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                        result = run_tool(*[a.replace("{dir}", directory) for a in args],
                                          env=dict(os.environ, LOGO_CAPTURE_PROCESSES=processes))
                        self.assertEqual(result.returncode, 0, result.stderr)
                        files[processes] = {}
                        for name in os.listdir(directory):
                            with open(os.path.join(directory, name), "rb") as f:
                                files[processes][name] = f.read()
                self.assertTrue(files["1"])
                for processes in ("2", "3"):
                    self.assertEqual(sorted(files[processes]), sorted(files["1"]))
                    for name, data in files["1"].items():
                        self.assertEqual(files[processes][name], data,
                                         f"{name} drawn by {processes} processes")


# (arguments, exit status, words the message contains). "{dir}" is a fresh
# scratch directory holding "file" (a regular file), "dir.png" and "seq"
# (directories) and "seq/step-0001.png" (a directory where a frame must go).
ERROR_CASES = [
    (["--frobnicate", "--out", "{dir}/a.png"], 2, "unknown option"),
    (["--step", "-1", "--out", "{dir}/a.png"], 2, "--step"),
    (["--step", "ten", "--out", "{dir}/a.png"], 2, "--step"),
    (["--step", "2147483648", "--out", "{dir}/a.png"], 2, "--step"),
    (["--step", "99999999999999999999", "--out", "{dir}/a.png"], 2, "--step"),
    (["--step", "", "--out", "{dir}/a.png"], 2, "--step"),
    (["--out", "{dir}/a.png", "--step"], 2, "needs a value"),
    (["--step", "1", "--step", "2", "--out", "{dir}/a.png"], 2, "more than once"),
    (["--ste", "1", "--out", "{dir}/a.png"], 2, "ambiguous"),
    (["--animate=yes", "--out", "{dir}/a.gif"], 2, "takes no value"),
    (["-x", "--out", "{dir}/a.png"], 2, "unknown option '-x'"),
    (["--out", "{dir}/a.png", "stray"], 2, "unexpected argument 'stray'"),
    (["--out", "{dir}/a.png", "--", "--step"], 2, "unexpected argument '--step'"),
    (["--verbose", "--quiet", "--out", "{dir}/a.png"], 2, "exclude"),
    (["--background", "white", "--out", "{dir}/a.png"], 2, "--background"),
    (["--background", "#12345", "--out", "{dir}/a.png"], 2, "--background"),
    (["--background", "#12345g", "--out", "{dir}/a.png"], 2, "--background"),
    (["--steps", "0:10000", "--out", "{dir}/seq"], 2, "at most 10000"),
    (["--steps", "0:2147483647", "--out", "{dir}/seq"], 2, "at most 10000"),
    (["--steps", "0:2", "--out", "-"], 2, "standard output"),
    (["--animate", "--out", "-"], 2, "standard output"),
    (["--out", "{dir}/.png"], 2, ".png"),
    (["--out", ".png"], 2, ".png"),
    (["--animate", "--out", "{dir}/.gif"], 2, ".gif"),
    (["--restarts", "-2", "--out", "{dir}/a.png"], 2, "--restarts"),
    (["--size", "0x225", "--out", "{dir}/a.png"], 2, "--size"),
    (["--size", "300x0", "--out", "{dir}/a.png"], 2, "--size"),
    (["--size", "300", "--out", "{dir}/a.png"], 2, "--size"),
    (["--size", "300x225x1", "--out", "{dir}/a.png"], 2, "--size"),
    (["--step", "1", "--steps", "0:2", "--out", "{dir}/seq"], 2, "exclude"),
    (["--animate", "--step", "3", "--out", "{dir}/a.gif"], 2, "exclude"),
    (["--steps", "5:2", "--out", "{dir}/seq"], 2, "--steps"),
    (["--steps", "0:4:0", "--out", "{dir}/seq"], 2, "--steps"),
    (["--steps", "0:", "--out", "{dir}/seq"], 2, "--steps"),
    (["--steps", "0:2", "--out", "{dir}/missing"], 2, "existing directory"),
    (["--step", "5"], 2, "--out"),
    (["--out", "{dir}/a.jpg"], 2, ".png"),
    (["--animate", "--quality", "50", "--out", "{dir}/a.apng"], 2, ".webp"),
    (["--animate", "--dither", "--out", "{dir}/a.png"], 2, "--dither"),
    (["--out", "{dir}/file/a.png"], 1, "cannot write"),
    (["--out", "{dir}/missing/a.png"], 1, "cannot write"),
    (["--animate", "--out", "{dir}/file/a.gif"], 1, "cannot write"),
    (["--animate", "--quality", "101", "--out", "{dir}/a.webp"], 2, "--quality"),
    (["--animate", "--quality", "50", "--out", "{dir}/a.gif"], 2, ".webp"),
    (["--quality", "50", "--out", "{dir}/a.png"], 2, ".webp"),
    (["--animate", "--out", "{dir}/a.jpg"], 2, ".webp"),
    (["--animate", "--quality", "101", "--out", "{dir}/a.mp4"], 2, "--quality"),
    (["--animate", "--effort", "10", "--out", "{dir}/a.webp"], 2, "--effort"),
    (["--animate", "--effort", "10", "--out", "{dir}/a.gif"], 2, "--effort"),
    (["--steps", "0:2", "--effort", "3", "--out", "{dir}"], 2, "--effort goes with --animate"),
    (["--check", "--effort", "3"], 2, "takes no --effort"),
    (["--animate", "--dither", "--out", "{dir}/a.webp"], 2, "--dither"),
    (["--animate", "--background", "transparent", "--out", "{dir}/a.webm"], 2, "no alpha"),
    (["--memory", "1.5", "--out", "{dir}/a.png"], 2, "--memory needs a size"),
    (["--memory", "1023K", "--out", "{dir}/a.png"], 2, "--memory needs a size"),
    (["--memory", "2GB", "--out", "{dir}/a.png"], 2, "--memory needs a size"),
    (["--check", "--memory", "1G"], 2, "takes no --memory"),
    # Below the smallest plan for the size: refused before anything is drawn
    # or made, whatever the format.
    (["--memory", "300M", "--size", "3840x2160", "--out", "{dir}/a.png"], 1,
     "a memory budget of 300 MiB (--memory) is too small for pictures of 3840x2160"),
    (["--memory", "500M", "--size", "3840x2160", "--steps", "0:237", "--out", "{dir}/seq"], 1,
     "the smallest plan needs"),
    (["--memory", "800M", "--size", "3840x2160", "--animate", "--out", "{dir}/a.mp4"], 1,
     "give more with --memory or choose a smaller --size"),
    (["--memory", "1M", "--animate", "--out", "{dir}/file/a.gif"], 1,
     "too small for pictures of 300x225"),
    # The picture is made, but it cannot take the place of a directory.
    (["--out", "{dir}/dir.png"], 1, "cannot write"),
    # Frame 0 is written, frame 1 cannot be: neither may stay.
    (["--steps", "0:1", "--out", "{dir}/seq"], 1, "cannot write"),
    # The check always draws the assembled logo at the reference's size.
    (["--check", "--step", "3"], 2, "takes no --step"),
    (["--check", "--steps", "0:3"], 2, "takes no --steps"),
    (["--check", "--animate"], 2, "takes no --animate"),
    (["--check", "--restarts", "1"], 2, "takes no --restarts"),
    (["--check", "--size", "600x450"], 2, "takes no --size"),
    (["--check", "--background", "#204060"], 2, "takes no --background"),
    (["--check", "--quality", "50"], 2, "takes no --quality"),
    (["--check", "--out", "{dir}/diff.gif"], 2, "difference picture"),
    (["--check", "--out", "-"], 2, "difference picture"),
    (["--window", "--out", "{dir}/a.png"], 2, "goes with --check"),
]


def scratch_tree(directory):
    with open(os.path.join(directory, "file"), "w"):
        pass
    os.mkdir(os.path.join(directory, "dir.png"))
    os.makedirs(os.path.join(directory, "seq", "step-0001.png"))


def listing(directory):
    return sorted(os.path.relpath(os.path.join(root, name), directory)
                  for root, dirs, files in os.walk(directory) for name in dirs + files)


class ErrorCasesTest(unittest.TestCase):
    """Refusals: one line on stderr, a non-zero status and no file left behind;
    nothing on stdout but, from a --check that could not run, the same reason
    as its verdict line."""

    def assert_refused(self, args, status, words, env=None):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            scratch_tree(directory)
            before = listing(directory)
            result = run_tool(*[a.replace("{dir}", directory) for a in args], env=env,
                              cwd=directory)
            self.assertEqual(result.returncode, status, result.stderr)
            lines = result.stderr.splitlines()
            self.assertEqual(len(lines), 1, result.stderr)
            self.assertTrue(lines[0].startswith("logo-capture: "), lines[0])
            self.assertIn(words, lines[0])
            said = "cannot check: " + lines[0][len("logo-capture: "):] + "\n"
            self.assertEqual(result.stdout, said if "--check" in args and status == 1 else "")
            self.assertEqual(listing(directory), before)

    def test_refusals(self):
        for args, status, words in ERROR_CASES:
            with self.subTest(args=" ".join(args)):
                self.assert_refused(args, status, words)

    def test_drawing_processes_that_are_not_a_count(self):
        for value in ["abc", "0", "9", "12", "-1", "2 "]:
            with self.subTest(LOGO_CAPTURE_PROCESSES=value):
                self.assert_refused(["--steps", "0:2", "--out", "{dir}/seq"], 2,
                                    f"LOGO_CAPTURE_PROCESSES must be a count from 1 to 8, "
                                    f"not '{value}'",
                                    env=dict(os.environ, LOGO_CAPTURE_PROCESSES=value))

    def test_memory_from_the_environment(self):
        for value, status, words in (
                ("1.5", 2, "LOGO_CAPTURE_MEMORY must be a size from 1M to 1024T such as 1.5G or "
                           "800M, not '1.5'"),
                ("-1G", 2, "not '-1G'"),
                ("100M", 1, "a memory budget of 100 MiB (LOGO_CAPTURE_MEMORY) is too small")):
            with self.subTest(LOGO_CAPTURE_MEMORY=value):
                self.assert_refused(["--animate", "--size", "1920x1080", "--out", "{dir}/a.gif"],
                                    status, words,
                                    env=dict(os.environ, LOGO_CAPTURE_MEMORY=value))
        # --memory is taken over the environment's.
        self.assert_refused(["--memory", "200M", "--size", "3840x2160", "--out", "{dir}/a.png"],
                            1, "200 MiB (--memory)",
                            env=dict(os.environ, LOGO_CAPTURE_MEMORY="8G"))

    def test_gl_stacks_that_cannot_render(self):
        # (environment, words of the real cause)
        cases = [
            # GLVND loads no vendor library at all.
            ({"__EGL_VENDOR_LIBRARY_FILENAMES": "/nonexistent/egl-vendor.json"},
             "EGL found no vendor library"),
            # A core context: the scene's fixed-function calls are refused.
            ({"MESA_GL_VERSION_OVERRIDE": "3.1FC"},
             "cannot run fixed-function GL: its set-up failed with GL_INVALID_OPERATION"),
        ]
        for extra, words in cases:
            with self.subTest(stack=extra):
                self.assert_refused(["--out", "{dir}/a.png"], 1, words,
                                    env=dict(os.environ, **extra))
        # A check through a window, with no display to open it on.
        self.assert_refused(["--check", "--window"], 1, "needs a display",
                            env=dict(os.environ, DISPLAY=""))

    def test_check_where_no_window_can_open(self):
        # No display, or one that does not answer: --window alone refuses,
        # plain --check gives the offscreen verdict and says why the window
        # path was not checked.
        for display, why in (("", "no display: DISPLAY is not set"),
                             (":65000", "cannot open display ':65000'")):
            env = dict(os.environ, DISPLAY=display)
            with self.subTest(display=display):
                if display:
                    self.assert_refused(["--check", "--window"], 1, why, env=env)
                with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                    result = run_tool("--check", env=env, cwd=directory)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertIn("offscreen matches (", result.stdout)
                    self.assertIn(f"window not checked ({why})", result.stdout)
                    self.assertEqual(os.listdir(directory), [], "no difference picture")

    def test_sizes_beyond_the_stack(self):
        # (size, words): a usage error naming a size of that shape that works.
        cases = [("16385x1", "works here is 16384x1,"), ("100000x10", "works here is 16384x1,")]
        with open("/proc/meminfo") as meminfo:
            available = dict(line.split(":", 1) for line in meminfo)["MemAvailable"]
        # The largest square llvmpipe holds is found by making it: 4.5 GB.
        if int(available.split()[0]) > 8 << 20:
            cases.append(("16384x16384", "works here is "))
        # A budget beyond any of these sizes, so that the stack's own limit
        # is what refuses them, whatever memory the machine has free now.
        for size, words in cases:
            with self.subTest(size=size):
                self.assert_refused(["--size", size, "--memory", "1024T", "--out", "{dir}/a.png"],
                                    2, words)
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            result = run_tool("--size", "16384x1", "--out", os.path.join(directory, "a.png"))
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_help_and_version(self):
        for args, words in ((["--help"], "usage: logo-capture"), (["-h"], "usage: logo-capture"),
                            (["--version"], "logo-capture 1.0.0"),
                            (["--version", "--verbose"], "GL renderer: ")):
            with self.subTest(args=args):
                result = run_tool(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(words, result.stdout)
                self.assertEqual(result.stderr, "")

    def test_help_to_a_full_output_fails(self):
        with open("/dev/full", "w") as full:
            result = subprocess.run([TOOL, "--help"], stdout=full, stderr=subprocess.PIPE,
                                    text=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("No space left on device", result.stderr)

    def test_control_characters_are_escaped(self):
        result = run_tool("--out", "a\nb\x1b[31m\u009b1m\\.jpg")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.splitlines(),
                         ["logo-capture: --out for one picture must name a .png file or -, "
                          "not 'a\\nb\\x1b[31m\\u009b1m\\\\.jpg'"])


MANUAL = os.path.join(HERE, "..", "..", "packaging", "logo-capture.1")


OPTION_NAME = re.compile(r"(?<![\w-])--?[a-z]+")


def manual_options():
    """The option names of each entry of the manual's OPTIONS section."""
    with open(MANUAL) as page:
        lines = page.read().split(".SH OPTIONS", 1)[1].split(".SH ", 1)[0].splitlines()
    entries = [lines[i + 1] for i, line in enumerate(lines[:-1]) if line == ".TP"]
    return {frozenset(OPTION_NAME.findall(entry.replace("\\-", "-"))) for entry in entries}


def help_options(text):
    """The option names of each entry of --help."""
    entries = [line.strip().split("  ")[0] for line in text.splitlines()
               if re.match(r"^(  -[a-z], | {6})--[a-z]", line)]
    return {frozenset(OPTION_NAME.findall(entry)) for entry in entries}


class MemoryBudgetTest(unittest.TestCase):
    """The run fits the memory it is given: --verbose names the budget's source
    and the plan, and a 3840x2160 lossless WebP flight, the format that holds
    the most a worker, stays within --memory 1.5G."""

    def verbose_lines(self, *args, env=None):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            result = run_tool("--verbose", "--steps", "0:2", "--out", directory, *args, env=env)
            self.assertEqual(result.returncode, 0, result.stderr)
            return result.stderr.splitlines()

    def test_verbose_names_the_budget_and_the_plan(self):
        plan = re.compile(r"logo-capture: plan for 300x225: \d drawing process(es)?, "
                          r"\d+ encoding threads?, \d+ frames in flight; expected peak \d+ MiB$")
        no_memory = {k: v for k, v in os.environ.items() if k != "LOGO_CAPTURE_MEMORY"}
        for args, env, source in (
                (["--memory", "1G"], no_memory, r"1\.00 GiB \(--memory\)"),
                ([], dict(no_memory, LOGO_CAPTURE_MEMORY="800M"), r"800 MiB \(LOGO_CAPTURE_MEMORY\)"),
                ([], no_memory, r"[\d.]+ [GM]iB \((MemAvailable|the cgroup's memory\.\w+) of "
                                r"[\d.]+ [GM]iB, less a margin\)")):
            with self.subTest(args=args, source=source):
                lines = self.verbose_lines(*args, env=env)
                self.assertRegex(lines[0], "^logo-capture: memory budget " + source + "$")
                self.assertRegex(lines[1], plan)

    def test_3840x2160_within_1_5G(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            target = os.path.join(directory, "flight.webp")
            # Effort 0, libwebp's fastest lossless setting, keeps the run within
            # CI's time on two cores; the bench measures the default's peak.
            run = process_memory.SampledRun(
                [TOOL, "--animate", "--size", "3840x2160", "--memory", "1.5G", "--effort", "0",
                 "--quiet", "--out", target], timeout=150)
            self.assertEqual(run.status, 0, run.stderr)
            self.assertGreater(os.path.getsize(target), 0)
            self.assertLessEqual(run.peak_pss_kb, 1536 * 1024,
                                 f"peak Pss {run.peak_pss_kb / 1024:.0f} MiB")


class ManualTest(unittest.TestCase):
    """The manual page and --help describe the same options and the same limits."""

    def test_manual_and_help_agree(self):
        text = run_tool("--help").stdout
        self.assertEqual(manual_options(), help_options(text))
        with open(MANUAL) as page:
            manual = page.read()
        for limit in ("237", "300x225", "10000", "1000000", "2147483647"):
            with self.subTest(limit=limit):
                self.assertIn(limit, text)
                self.assertIn(limit, manual)

    def test_check_writes_the_documented_difference_picture(self):
        # A copy of the tool finds the references beside itself; black ones
        # make the verdict "differs", so the difference picture is written.
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as scratch:
            references = os.path.join(scratch, "bin", "share", "reference")
            os.makedirs(references)
            # A low and a high picture a frame, for each frame the check draws.
            for name in ("reference-4-samples.png", "reference-1-sample.png"):
                xharness.save_png(np.zeros((225 * 6, 600, 3), np.uint8),
                                  os.path.join(references, name))
            tool = os.path.join(scratch, "bin", "logo-capture")
            shutil.copy2(TOOL, tool)
            work = os.path.join(scratch, "work")
            os.mkdir(work)
            result = subprocess.run([tool, "--check"], capture_output=True, text=True,
                                    timeout=60, cwd=work)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("differs", result.stdout)
            self.assertIn("difference picture written to logo-check-diff.png", result.stdout)
            self.assertEqual(os.listdir(work), ["logo-check-diff.png"])
            with Image.open(os.path.join(work, "logo-check-diff.png")) as difference:
                self.assertEqual(difference.format, "PNG")


# Spellings of one request (the assembled logo at 200x150 into a file named
# NAME) that must all be taken; NAME is the file the picture must land in.
ACCEPTED_FORMS = [
    (["--size", "200x150", "--out", "{dir}/a.png"], "a.png"),
    (["--size=200x150", "--out={dir}/a.png"], "a.png"),
    (["-s", "200x150", "-o", "{dir}/a.png"], "a.png"),
    (["-s200x150", "-o{dir}/a.png"], "a.png"),
    (["--si", "200x150", "--o", "{dir}/a.png", "--step=237"], "a.png"),
    (["-o", "{dir}/A.PNG", "-s", "200x150"], "A.PNG"),
    (["-s", "200x150", "--", "-o"], None),  # refused: after --, -o is no option
    (["--size", "200x150", "--background", "#000000", "--out", "{dir}/a.Png"], "a.Png"),
    (["--size", "200x150", "--quiet", "--out", "{dir}/a.png"], "a.png"),
]


class OptionFormsTest(unittest.TestCase):
    """The conventions of command-line tools: --opt=value, prefixes, short forms, pipes."""

    def test_spellings(self):
        reference = render("--size", "200x150")
        for args, name in ACCEPTED_FORMS:
            with self.subTest(args=" ".join(args)), \
                    tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                result = run_tool(*[a.replace("{dir}", directory) for a in args])
                if name is None:
                    self.assertEqual(result.returncode, 2, result.stderr)
                    continue
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertEqual(os.listdir(directory), [name])
                self.assertTrue(np.array_equal(
                    xharness.load_png(os.path.join(directory, name)), reference))

    def test_standard_output(self):
        result = subprocess.run([TOOL, "--step", "200", "--out", "-"], capture_output=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        with Image.open(io.BytesIO(result.stdout)) as picture:
            self.assertEqual((picture.format, picture.mode, picture.size), ("PNG", "RGB", (300, 225)))
            self.assertTrue(np.array_equal(np.asarray(picture), render("--step", "200")))


class BackgroundTest(unittest.TestCase):
    """A clear background: partial alpha at the edges, straight colour, any page colour."""

    def test_transparent_picture_lies_on_any_colour(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            path = os.path.join(directory, "clear.png")
            result = run_tool("--background", "transparent", "--out", path)
            self.assertEqual(result.returncode, 0, result.stderr)
            with Image.open(path) as picture:
                self.assertEqual(picture.mode, "RGBA")
                rgba = np.asarray(picture).astype(float)
        alpha = rgba[..., 3]
        # Outside clear, inside opaque, and the multisampled edges in between.
        self.assertEqual(alpha[0, 0], 0)
        self.assertEqual(alpha.max(), 255)
        edges = np.count_nonzero((alpha > 0) & (alpha < 255))
        self.assertGreater(edges, 300, "no partly covered edge pixels")
        for page in ("#000000", "#ffffff", "#ff8000"):
            with self.subTest(page=page):
                colour = np.array([int(page[i:i + 2], 16) for i in (1, 3, 5)], float)
                drawn = render("--background", page).astype(float)
                # Straight colour laid on the page is what rendering on it gives;
                # premultiplied colour would darken every edge on a light page.
                a = alpha[..., None] / 255
                laid = rgba[..., :3] * a + colour * (1 - a)
                assert_matches(laid.round().astype(np.uint8), drawn.astype(np.uint8),
                               "laid-on-" + page[1:], channel_threshold=2, max_fraction=0)

    def test_exact_colours(self):
        # A page colour comes out as given, level for level.
        for page in ("#ff8000", "#204060", "#010203", "#ffffff"):
            with self.subTest(page=page):
                colour = [int(page[i:i + 2], 16) for i in (1, 3, 5)]
                self.assertEqual(render("--background", page)[0, 0].tolist(), colour)
        # A clear background's straight colour is the premultiplied colour the
        # black picture shows, divided by alpha and rounded to the nearest level.
        clear = render("--background", "transparent", mode="RGBA").astype(np.int64)
        premultiplied = render().astype(np.int64)
        alpha = clear[..., 3:]
        divided = np.minimum(255, (premultiplied * 255 + alpha // 2) // np.maximum(alpha, 1))
        expected = np.where((alpha > 0) & (alpha < 255), divided, premultiplied)
        self.assertGreater(np.count_nonzero((alpha > 0) & (alpha < 255)), 300)
        off = np.count_nonzero((clear[..., :3] != expected).any(axis=2))
        self.assertEqual(off, 0, f"{off} pixels not rounded to the nearest level")

    def test_black_background_is_the_default(self):
        self.assertTrue(np.array_equal(render("--background", "black"), render()))

    def test_transparent_gif(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            path = os.path.join(directory, "clear.gif")
            result = run_tool("--animate", "--background", "transparent", "--out", path)
            self.assertEqual(result.returncode, 0, result.stderr)
            with Image.open(path) as gif:
                self.assertEqual(gif.n_frames, 238)
                # The table has a transparent entry.
                self.assertIn("transparency", gif.info)
                for step in (0, 120, 237):
                    with self.subTest(step=step):
                        gif.seek(step)
                        # Each frame is cleared before the next, so none shows through.
                        self.assertEqual(gif.disposal_method, 2)
                        shown = np.asarray(gif.convert("RGBA")).astype(np.int32)
                        picture = render("--background", "transparent", "--step", str(step),
                                         mode="RGBA")
                        kept = picture[..., 3] >= 128
                        self.assertTrue(np.array_equal(shown[..., 3] == 0, ~kept))
                        # The colours are fitted to the straight colours the frames
                        # show (7.2 at worst here; fitted to premultiplied ones, the
                        # darker edges pulled the palette to 8.7).
                        error = ((shown[..., :3] - picture[..., :3]) ** 2).sum(axis=2)[kept]
                        self.assertLessEqual(error.mean(), 8)


    def test_transparent_apng(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            path = os.path.join(directory, "clear.apng")
            result = run_tool("--animate", "--background", "transparent", "--out", path)
            self.assertEqual(result.returncode, 0, result.stderr)
            with Image.open(path) as apng:
                self.assertEqual((apng.mode, apng.n_frames), ("RGBA", 238))
                # A frame's rectangle replaces alpha too: a piece that flies on
                # leaves clear pixels behind, not its earlier place.
                for step in (0, 1, 120, 237):
                    with self.subTest(step=step):
                        apng.seek(step)
                        shown = np.asarray(apng.convert("RGBA"))
                        picture = render("--background", "transparent", "--step", str(step),
                                         mode="RGBA")
                        self.assertTrue(np.array_equal(shown, picture))


def main():
    global TOOL, LOGO, OUT_DIR
    ours = read_suite_options("--tool", "--logo", "--out-dir")
    TOOL, LOGO, OUT_DIR = ours.tool, ours.logo, ours.out_dir
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
