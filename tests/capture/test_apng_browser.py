#!/usr/bin/env python3
"""The animated PNG as a browser decodes it: headless chromium's own image
decoder (ImageDecoder) takes the file frame by frame, and each frame, its
duration and the count must be the tool's rendered pictures and timing.

    test_apng_browser.py --tool LOGO_CAPTURE --chromium CHROMIUM --out-dir DIR
"""

import base64
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import headless  # noqa: E402
from suite_options import read_suite_options  # noqa: E402

TOOL = None
CHROMIUM = None
OUT_DIR = None
SIZE = (80, 60)

# Decodes the base64 APNG in `apng` with the browser's decoder; resolves to
# the frame count, the repetition count and, per frame, its duration in
# microseconds and the SHA-256 of its RGBA pixels drawn on a canvas.
DECODE = """
(async () => {
  const bytes = Uint8Array.from(atob(apng), c => c.charCodeAt(0));
  const decoder = new ImageDecoder({data: bytes, type: "image/png"});
  await decoder.tracks.ready;
  const track = decoder.tracks.selectedTrack;
  await decoder.completed;
  const canvas = new OffscreenCanvas(%d, %d);
  const context = canvas.getContext("2d", {willReadFrequently: true});
  const frames = [];
  for (let i = 0; i < track.frameCount; i++) {
    const {image} = await decoder.decode({frameIndex: i});
    context.clearRect(0, 0, canvas.width, canvas.height);
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", pixels));
    frames.push({duration: image.duration,
                 sha: Array.from(digest, b => b.toString(16).padStart(2, "0")).join("")});
    image.close();
  }
  return {count: track.frameCount, repetition: String(track.repetitionCount), frames};
})()
"""


def run_tool(*args):
    result = subprocess.run([TOOL, "--quiet", "--size", f"{SIZE[0]}x{SIZE[1]}", *args],
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError(f"logo-capture {args} failed: {result.stderr.strip()}")


class BrowserTest(unittest.TestCase):
    def test_chromium_shows_every_frame_with_its_delay(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as scratch:
            path = os.path.join(scratch, "flight.png")
            run_tool("--animate", "--out", path)
            frames = os.path.join(scratch, "frames")
            os.mkdir(frames)
            run_tool("--steps", "0:237", "--out", frames)
            expected = []
            for step in range(238):
                with Image.open(os.path.join(frames, f"step-{step:04d}.png")) as picture:
                    rgba = np.ascontiguousarray(np.asarray(picture.convert("RGBA")))
                expected.append(hashlib.sha256(rgba.tobytes()).hexdigest())
            with open(path, "rb") as f:
                encoded = base64.b64encode(f.read()).decode()
            page = os.path.join(scratch, "page")
            os.mkdir(page)
            with open(os.path.join(page, "index.html"), "w") as f:
                f.write("<!doctype html><title>APNG</title>")
            # Served from 127.0.0.1, a secure context, where ImageDecoder exists.
            with headless.PageServer(page) as server, \
                    headless.Chromium(CHROMIUM, *SIZE) as browser:
                browser.navigate(server.address)
                browser.wait_for("document.readyState === 'complete'", "the page")
                browser.evaluate(f"var apng = '{encoded}'; true")
                decoded = browser.evaluate(DECODE % SIZE, timeout=60)
        self.assertEqual(decoded["count"], 238)
        self.assertEqual(decoded["repetition"], "Infinity")  # played for ever
        durations = [frame["duration"] for frame in decoded["frames"]]
        self.assertEqual(durations, [20000] * 237 + [1500000])
        shown = [frame["sha"] for frame in decoded["frames"]]
        wrong = [step for step in range(238) if shown[step] != expected[step]]
        self.assertEqual(wrong, [], "frames chromium shows otherwise than rendered")


def main():
    global TOOL, CHROMIUM, OUT_DIR
    ours = read_suite_options("--tool", "--chromium", "--out-dir")
    TOOL, CHROMIUM, OUT_DIR = ours.tool, ours.chromium, ours.out_dir
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
