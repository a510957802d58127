#!/usr/bin/env python3
"""The flight as video: logo-capture's MP4 (H.264) and WebM (VP9) decoded by
ffmpeg frame for frame and described by ffprobe, against the rendered frames of
--steps; the quality knob, odd sizes, a failed write, and the video
libraries, loaded by a video run alone, missing.
Run by ctest (label capture):
    test_video.py --tool LOGO_CAPTURE --library-fault LIBRARY --out-dir DIR [unittest args]
"""

import hashlib
import json
import os
import re
import subprocess
import tempfile
import unittest

import numpy as np
from PIL import Image

from suite_options import read_suite_options

TOOL = None
LIBRARY_FAULT = None  # a preload library that keeps one video library from the run
OUT_DIR = None
# Every decoded frame's PSNR against its rendered frame, RGB over the whole
# picture, must reach this. Measured at 300x225 with the default quality: the
# MP4's frames 35.1 to 50 dB, the WebM's 38.5 to 58; decoded wrongly (limited
# range read as full) 24.0 at best, turned upside down 10.6 to 32.8, each frame
# against the next one 9.5 to 27 in mid-flight.
MIN_PSNR = 30.0
# (extension, codec, size asked for, size of the stream): H.264 takes even
# sizes only, so an odd height gains a row.
VIDEO_CASES = [
    (".mp4", "h264", (160, 121), (160, 122)),
    (".webm", "vp9", (160, 121), (160, 121)),
]


# A video library kept from a run: (how, library, extension, what the line
# says is needed, the loader's reason in it), SONAME standing for the
# library's soname. A refused library also fails the libraries that link it,
# as on a machine without it, so the line names the right package only when
# the tool opens each library after those it depends on.
MISSING_LIBRARY_CASES = [
    ("refused", "libavutil", ".mp4", "SONAME", "cannot open shared object file"),
    ("refused", "libavcodec", ".webm", "SONAME", "cannot open shared object file"),
    ("refused", "libavformat", ".mp4", "SONAME", "cannot open shared object file"),
    # Opened, but without the functions: the first one asked for is named.
    ("hollow", "libavcodec", ".webm", "avcodec_find_encoder_by_name of SONAME",
     "undefined symbol: avcodec_find_encoder_by_name"),
]


def run_tool(*args, prefix=(), env=None, cwd=None):
    """The tool's run; env adds to this process's environment."""
    env = dict(os.environ, **env) if env else None
    return subprocess.run([*prefix, TOOL, *args], capture_output=True, text=True, timeout=120,
                          env=env, cwd=cwd)


def probe(path):
    """ffprobe's view of the video stream, its frames counted by decoding."""
    result = subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,profile,pix_fmt,width,height,r_frame_rate,avg_frame_rate,"
         "nb_read_frames:format=duration,format_name", "-of", "json", path],
        capture_output=True, text=True, timeout=60, check=True)
    described = json.loads(result.stdout)
    return described["streams"][0], described["format"]


def decode(path, width, height):
    """Every frame of the video as RGB, a frames x height x width x 3 array."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt",
                          "rgb24", "-"], capture_output=True, timeout=60, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, height, width, 3)


def psnr(shown, rendered):
    error = ((shown.astype(np.float64) - rendered) ** 2).mean()
    return float("inf") if error == 0 else 10 * np.log10(255 ** 2 / error)


class VideoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(dir=OUT_DIR)
        cls.frames = {}

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def rendered(self, width, height):
        """The flight's 238 rendered frames at this size, from --steps."""
        if (width, height) not in self.frames:
            directory = tempfile.mkdtemp(dir=self.scratch.name)
            result = run_tool("--steps", "0:237", "--size", f"{width}x{height}", "--out",
                              directory)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.frames[width, height] = np.stack([
                np.asarray(Image.open(os.path.join(directory, f"step-{step:04d}.png"))
                           .convert("RGB")) for step in range(238)]).astype(np.float64)
        return self.frames[width, height]

    def animate(self, name, *args):
        directory = tempfile.mkdtemp(dir=self.scratch.name)
        path = os.path.join(directory, name)
        result = run_tool("--animate", *args, "--out", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertEqual(os.listdir(directory), [name])
        return path

    def test_videos_hold_the_flight_at_50_frames_a_second(self):
        for extension, codec, (width, height), (stream_width, stream_height) in VIDEO_CASES:
            with self.subTest(extension):
                path = self.animate("flight" + extension, "--size", f"{width}x{height}")
                stream, container = probe(path)
                self.assertEqual(stream["codec_name"], codec)
                self.assertEqual(stream["pix_fmt"], "yuv420p")
                self.assertEqual((stream["width"], stream["height"]),
                                 (stream_width, stream_height))
                self.assertEqual(stream["r_frame_rate"], "50/1")
                # 237 steps of 20 ms, then the assembled logo for 1.5 s.
                self.assertEqual(int(stream["nb_read_frames"]), 237 + 75)
                self.assertAlmostEqual(float(container["duration"]), 6.24, places=2)
                if codec == "h264":
                    # Plays in browsers and on phones: the High profile, the
                    # index in front (faststart) so playing starts at once.
                    self.assertEqual(stream["profile"], "High")
                    with open(path, "rb") as f:
                        head = f.read(64 * 1024)
                    self.assertLess(head.find(b"moov"), head.find(b"mdat"))
                shown = decode(path, stream_width, stream_height)
                self.assertEqual(len(shown), 312)
                rendered = self.rendered(width, height)
                # The added row repeats the picture's last one.
                if stream_height > height:
                    self.assertLess(np.abs(shown[:, -1].astype(int) - shown[:, -2]).mean(), 2)
                scores = [psnr(shown[step, :height, :width], rendered[step])
                          for step in range(238)]
                worst = int(np.argmin(scores))
                if scores[worst] < MIN_PSNR:
                    Image.fromarray(shown[worst]).save(
                        os.path.join(OUT_DIR, f"video{extension}-{worst:04d}.png"))
                    self.fail(f"{extension} frame {worst}: PSNR {scores[worst]:.1f} dB "
                              f"< {MIN_PSNR}")

    def test_rate_and_hold_keep_the_flight_in_time(self):
        # (extension, --fps, --hold, frames, the steps frames 1 to 3 show):
        # each frame shows the step due at its start, 20 ms a step, and the
        # last step lasts through the hold (a hold of 0 is one step's time).
        cases = [(".mp4", "25", "0", 119, [2, 4, 6]),
                 (".webm", "30", "2", 203, [1, 3, 5]),
                 (".mp4", "60", "0.5", 315, [0, 1, 2])]
        width, height = 64, 48
        rendered = self.rendered(width, height)
        for extension, rate, hold, frames, early in cases:
            with self.subTest(extension, fps=rate, hold=hold):
                path = self.animate("flight" + extension, "--size", f"{width}x{height}",
                                    "--fps", rate, "--hold", hold)
                stream, container = probe(path)
                self.assertEqual(stream["r_frame_rate"], f"{rate}/1")
                self.assertEqual(int(stream["nb_read_frames"]), frames)
                self.assertAlmostEqual(float(container["duration"]), frames / int(rate),
                                       places=2)
                shown = decode(path, width, height)
                # Early on each step differs from the next, so the step a
                # frame matches best is the one it shows.
                for frame, step in enumerate(early, start=1):
                    scores = [psnr(shown[frame], rendered[s]) for s in range(step - 1, step + 2)
                              if s >= 0]
                    best = max(range(len(scores)), key=scores.__getitem__)
                    self.assertEqual(max(step - 1, 0) + best, step, f"frame {frame}")
                # The held frames all show the assembled logo. They are not
                # bit for bit the same: the codecs refine a repeated picture
                # (VP9's held frames differ from the first by 1.3 levels on
                # average, H.264's by 0.1 to 0.2), while a frame of mid-flight
                # is 15 to 21 levels off.
                held = shown[-max(1, round(float(hold) * int(rate))):]
                for picture in held:
                    self.assertGreater(psnr(picture, rendered[237]), MIN_PSNR)

    def test_quality_trades_size_for_fidelity(self):
        for extension, _, (width, height), _ in VIDEO_CASES:
            with self.subTest(extension):
                size = f"{width}x{height}"
                low = self.animate("low" + extension, "--size", size, "--quality", "20")
                high = self.animate("high" + extension, "--size", size, "--quality", "95")
                self.assertLess(os.path.getsize(low), os.path.getsize(high))
                rendered = self.rendered(width, height)
                mid = []
                for path in (low, high):
                    stream, _ = probe(path)
                    shown = decode(path, stream["width"], stream["height"])
                    mid.append(psnr(shown[120, :height, :width], rendered[120]))
                self.assertLess(mid[0], mid[1])

    def test_failed_write_keeps_the_earlier_file(self):
        for extension, _, _, _ in VIDEO_CASES:
            with self.subTest(extension), tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                path = os.path.join(directory, "flight" + extension)
                with open(path, "wb") as f:
                    f.write(b"earlier")
                result = run_tool("--animate", "--out", path,
                                  prefix=("prlimit", "--fsize=20000"))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("File too large", result.stderr)
                self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
                self.assertEqual(os.listdir(directory), ["flight" + extension])
                with open(path, "rb") as f:
                    self.assertEqual(hashlib.sha256(f.read()).hexdigest(),
                                     hashlib.sha256(b"earlier").hexdigest())


    def test_missing_library_refuses_the_run_and_keeps_the_earlier_file(self):
        for how, library, extension, needed, reason in MISSING_LIBRARY_CASES:
            with self.subTest(how, library=library), \
                    tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                path = os.path.join(directory, "flight" + extension)
                with open(path, "wb") as f:
                    f.write(b"earlier")
                variable = "LOGO_REFUSED_LIBRARY" if how == "refused" else "LOGO_HOLLOW_LIBRARY"
                result = run_tool("--animate", "--out", path,
                                  env={"LD_PRELOAD": LIBRARY_FAULT, variable: library})
                self.assertEqual(result.returncode, 1, result.stderr)
                # The soname's major version N is the Debian package's too.
                soname = re.escape(library) + r"\.so\.(\d+)"
                self.assertRegex(result.stderr, rf"^logo-capture: MP4 and WebM need "
                                 rf"{needed.replace('SONAME', soname)} \(Debian package "
                                 rf"{re.escape(library)}\1\): .*{reason}.*\n$")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertEqual(os.listdir(directory), ["flight" + extension])
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), b"earlier")

    def test_only_video_runs_load_the_video_libraries(self):
        # (arguments, whether the run loads them), as the loader's own log of
        # the files it opens shows.
        tiny = ["--size", "8x6"]
        cases = [(["--version"], False), (["--out", "a.png", *tiny], False),
                 (["--steps", "0:1", "--out", ".", *tiny], False),
                 (["--animate", "--out", "a.gif", *tiny], False),
                 (["--animate", "--out", "a.webp", *tiny], False),
                 (["--animate", "--out", "a.mp4", *tiny], True),
                 (["--animate", "--out", "a.webm", *tiny], True)]
        for args, loads in cases:
            with self.subTest(args=args), tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                result = run_tool(*args, env={"LD_DEBUG": "files"}, cwd=directory)
                self.assertEqual(result.returncode, 0, result.stderr[-2000:])
                opened = set(re.findall(r"file=(libav(?:codec|format|util)\.so\.\d+)",
                                        result.stderr))
                self.assertEqual(len(opened), 3 if loads else 0, opened)


def main():
    global TOOL, LIBRARY_FAULT, OUT_DIR
    ours = read_suite_options("--tool", "--library-fault", "--out-dir")
    TOOL, LIBRARY_FAULT, OUT_DIR = ours.tool, ours.library_fault, ours.out_dir
    unittest.main()


if __name__ == "__main__":
    main()
