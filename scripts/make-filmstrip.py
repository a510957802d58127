#!/usr/bin/python3
"""Makes one still strip of the flight: chosen steps side by side, each rendered
by logo-capture and labelled with its step number, for viewers that do not
animate the GIF. Run by scripts/make-pictures.sh and the capture tests:
    make-filmstrip.py --tool LOGO_CAPTURE --out FILE.png [--steps 0,30,...] [--frame WxH]
The picture is written under a temporary name and renamed into place, so a
failed run leaves an earlier strip as it was.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

STEPS = (0, 30, 60, 90, 120, 180, 237)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
GAP = 4  # pixels of grey between frames and around the strip, so each frame reads apart
LABEL = 22  # height of the band under each frame that holds its step number


class StripError(Exception):
    pass


def strip_size(count, width, height):
    """Width and height of a strip of count frames of width by height."""
    return GAP + count * (width + GAP), GAP + height + LABEL


def render(tool, step, width, height, path):
    result = subprocess.run([tool, "--step", str(step), "--size", f"{width}x{height}",
                             "--out", path], capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        message = result.stderr.strip().splitlines()
        raise StripError(f"logo-capture --step {step} failed: "
                         f"{message[-1] if message else f'exit status {result.returncode}'}")
    return Image.open(path).convert("RGB")


def compose(frames, steps, width, height):
    try:
        font = ImageFont.truetype(FONT, 14)
    except OSError:
        raise StripError(f"no font at {FONT} (scripts/deps.sh pictures installs it)") from None
    strip = Image.new("RGB", strip_size(len(frames), width, height), (56, 56, 56))
    draw = ImageDraw.Draw(strip)
    for index, (frame, step) in enumerate(zip(frames, steps)):
        left = GAP + index * (width + GAP)
        strip.paste(frame, (left, GAP))
        text = f"step {step}"
        text_width = draw.textlength(text, font=font)
        draw.text((left + (width - text_width) / 2, GAP + height + 3), text,
                  fill=(230, 230, 230), font=font)
    return strip


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="the logo-capture executable")
    parser.add_argument("--out", required=True, help="the PNG file to write")
    parser.add_argument("--steps", default=",".join(map(str, STEPS)),
                        help="comma-separated animation steps (default: %(default)s)")
    parser.add_argument("--frame", default="160x120", help="size of each frame (%(default)s)")
    options = parser.parse_args()
    # A terminating signal unwinds as Ctrl-C does, so the scratch folder goes too.
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda signum, frame: sys.exit(128 + signum))
    try:
        steps = [int(step) for step in options.steps.split(",")]
        width, height = (int(n) for n in options.frame.split("x"))
    except ValueError:
        parser.error("--steps takes whole numbers separated by commas, --frame WxH")
    try:
        target = os.path.abspath(options.out)
        with tempfile.TemporaryDirectory(dir=os.path.dirname(target)) as scratch:
            frames = [render(options.tool, step, width, height,
                             os.path.join(scratch, f"step-{step}.png")) for step in steps]
            written = os.path.join(scratch, "strip.png")
            compose(frames, steps, width, height).save(written, optimize=True)
            os.replace(written, target)
    except (StripError, OSError) as error:
        print(f"make-filmstrip: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
