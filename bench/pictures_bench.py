#!/usr/bin/env python3
"""The pictures section of the bench: logo-capture's GIF, WebP and videos
against the tools a user would otherwise pick, on the same 238 frames.

For each size, logo-capture draws the flight once as a PNG sequence (timed:
the other tools need it first), then every row's command runs once, timed
from spawn to exit (wall clock). Each file is decoded (GIF and WebP by Pillow,
MP4 and WebM by ffmpeg) and compared with the rendered frames: PSNR of every
frame (RGB), SSIM of every 17th frame and the last (luma, 11-tap Gaussian),
and the background residue of the held last frame (pixels black in the
rendered frame shown more than 4 levels light). A tool that is not installed
(gifski is not in Debian) is skipped with one line. Run by scripts/bench.sh
--pictures-only and by its ctest smoke (label bench):
    pictures_bench.py --tool LOGO_CAPTURE --work DIR [--sizes WxH,...] [--smoke]
"""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

import picture_metrics

FRAMES = 238


def video_frames(rate):
    """The frames of logo-capture's video at rate frames a second: 237 steps of
    20 ms, then the assembled logo held for 1.5 s."""
    return -(-(237 * 20 + 1500) * rate // 1000)


HELD_VIDEO_FRAMES = video_frames(50)
SIZES = ((300, 225), (640, 480), (1920, 1080))
# The crop of the GIF's banding: frame 59 at this size, this box (left, top,
# right, bottom), where the swoosh fills the view with smooth shading.
CROP_SIZE = (1920, 1080)
CROP_BOX = (60, 380, 420, 620)
# The slowest rows only run up to this many pixels a frame.
SLOW_ROW_PIXELS = 640 * 480
# A row's --max-bytes: "{half:NAME}" stands for half the bytes of an earlier
# row's file NAME at the same size, a budget the plain run does not meet.
HALF_OF = "{half:"


def frame_list(frames):
    """img2webp's arguments: 20 ms a frame, the last one held for 1.5 s."""
    args = ["-loop", "0", "-d", "20", *frames[:-1], "-d", "1500", frames[-1]]
    return args


def rows(tool, frames, pattern, out):
    """(format, tool, command, slow) of every row, the file last in the command."""
    ours = [tool, "--quiet", "--animate", "--size", "{size}"]
    ffmpeg = ["ffmpeg", "-v", "error", "-y", "-framerate", "50", "-i", pattern]
    return [
        ("GIF", "logo-capture", ours + ["--out", out("ours.gif")], False),
        ("GIF", "logo-capture --dither", ours + ["--dither", "--out", out("ours-dither.gif")],
         False),
        ("GIF", "ffmpeg palettegen/paletteuse",
         ffmpeg + ["-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse", out("ffmpeg.gif")],
         False),
        ("GIF", "gifsicle -O3 of logo-capture's",
         ["gifsicle", "-O3", out("ours.gif"), "-o", out("gifsicle.gif")], False),
        ("GIF", "gifski", ["gifski", "--fps", "50", "-o", out("gifski.gif"), *frames], True),
        ("GIF", "logo-capture --max-bytes half of its",
         ours + ["--max-bytes", "{half:ours.gif}", "--out", out("ours-half.gif")], False),
        ("WebP lossless", "logo-capture", ours + ["--out", out("ours.webp")], False),
        ("WebP lossless", "logo-capture --effort 0",
         ours + ["--effort", "0", "--out", out("ours-e0.webp")], False),
        ("WebP lossless", "logo-capture --effort 9",
         ours + ["--effort", "9", "--out", out("ours-e9.webp")], True),
        ("WebP lossless", "img2webp -lossless",
         ["img2webp", "-lossless", *frame_list(frames), "-o", out("img2webp.webp")], True),
        ("WebP lossy", "logo-capture --quality 80",
         ours + ["--quality", "80", "--out", out("ours-q80.webp")], False),
        ("WebP lossy", "img2webp -lossy -q 80",
         ["img2webp", "-lossy", "-q", "80", *frame_list(frames), "-o", out("img2webp-q80.webp")],
         False),
        ("MP4", "logo-capture", ours + ["--out", out("ours.mp4")], False),
        ("MP4", "logo-capture --fps 30", ours + ["--fps", "30", "--out", out("ours-30.mp4")],
         False),
        ("MP4", "logo-capture --max-bytes half of its",
         ours + ["--max-bytes", "{half:ours.mp4}", "--out", out("ours-half.mp4")], False),
        ("MP4", "ffmpeg libx264 -crf 23",
         ffmpeg + ["-c:v", "libx264", "-crf", "23", "-pix_fmt", "yuv420p", "-vf",
                   "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-movflags", "+faststart", out("ffmpeg.mp4")],
         False),
        ("WebM", "logo-capture", ours + ["--out", out("ours.webm")], False),
        ("WebM", "ffmpeg libvpx-vp9 -crf 28",
         ffmpeg + ["-c:v", "libvpx-vp9", "-crf", "28", "-b:v", "0", "-row-mt", "1",
                   out("ffmpeg.webm")], False),
    ]


def decoded_frames(path, width, height):
    """Every frame the file shows, as RGB arrays of the rendered size."""
    if path.endswith((".mp4", ".webm")):
        probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0",
                                "-show_entries", "stream=width,height", "-of", "json", path],
                               capture_output=True, text=True, check=True, timeout=60)
        stream = json.loads(probe.stdout)["streams"][0]
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo",
                              "-pix_fmt", "rgb24", "-"], capture_output=True, check=True,
                             timeout=600).stdout
        video = np.frombuffer(raw, np.uint8).reshape(-1, stream["height"], stream["width"], 3)
        return [frame[:height, :width] for frame in video]
    shown = []
    with Image.open(path) as animation:
        for index in range(animation.n_frames):
            animation.seek(index)
            shown.append(np.asarray(animation.convert("RGB")))
    return shown


def judge(path, rendered):
    """Frames, PSNR (mean, least), SSIM (mean of the sampled frames) and the
    last frame's background residue of the file against the rendered frames;
    the frames alone for a file of another size (a GIF fitted to a budget)."""
    height, width = rendered[0].shape[:2]
    shown = decoded_frames(path, width, height)
    if shown[0].shape != rendered[0].shape:
        return {"frames": len(shown), "resized": f"{shown[0].shape[1]}x{shown[0].shape[0]}"}
    if len(shown) != len(rendered) and len(shown) != HELD_VIDEO_FRAMES:
        # Another frame rate: the frame count alone, the pictures being other steps'.
        return {"frames": len(shown), "resized": "another rate"}
    count = min(len(shown), len(rendered))
    scores = [picture_metrics.psnr(shown[i], rendered[i]) for i in range(count)]
    finite = [score for score in scores if score != float("inf")] or [99.0]
    sampled = sorted(set(range(0, count, 17)) | {count - 1})
    similarity = [picture_metrics.ssim(shown[i], rendered[i]) for i in sampled]
    _, residue = picture_metrics.background_residue(shown[count - 1], rendered[count - 1])
    return {"frames": len(shown), "psnr_mean": float(np.mean(finite)),
            "psnr_min": float(min(scores)), "exact": all(s == float("inf") for s in scores),
            "ssim": float(np.mean(similarity)), "residue_pixels": residue}


def shown_command(command, tool, steps):
    """The command as the docs show it: the frames as one pattern, files by name."""
    shown = []
    for word in command:
        if word.startswith(steps):
            word = "step-%04d.png" if "%" in word else "step-*.png"
            if shown and shown[-1] == word:
                continue
        elif word == tool:
            word = "logo-capture"
        elif os.path.isabs(word):
            word = os.path.basename(word)
        shown.append(word)
    return " ".join(shown)


def run_row(command, timeout):
    began = time.monotonic()
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command[:3])} ... exited with {result.returncode}: "
                           f"{result.stderr.strip()[-300:]}")
    return time.monotonic() - began


def measure_size(tool, work, size, timeout, skipped):
    """Every row at one size: its command, seconds, bytes and picture figures."""
    width, height = size
    scratch = os.path.join(work, f"pictures-{width}x{height}")
    shutil.rmtree(scratch, ignore_errors=True)
    steps = os.path.join(scratch, "steps")
    os.makedirs(steps)
    sequence = run_row([tool, "--quiet", "--steps", f"0:{FRAMES - 1}", "--size",
                        f"{width}x{height}", "--out", steps], timeout)
    frames = sorted(glob.glob(os.path.join(steps, "step-*.png")))
    rendered = [np.asarray(Image.open(name).convert("RGB")) for name in frames]
    results = []
    out = lambda name: os.path.join(scratch, name)  # noqa: E731 (a naming rule, used once)
    for fmt, who, command, slow in rows(tool, frames, os.path.join(steps, "step-%04d.png"), out):
        command = [word.replace("{size}", f"{width}x{height}") for word in command]
        budget = None
        for index, word in enumerate(command):
            if word.startswith(HALF_OF):
                budget = os.path.getsize(out(word[len(HALF_OF):-1])) // 2
                command[index] = str(budget)
        if shutil.which(command[0]) is None and not os.path.isabs(command[0]):
            skipped.add(f"{who}: {command[0]} is not installed, its rows are skipped")
            continue
        if slow and width * height > SLOW_ROW_PIXELS:
            continue
        seconds = run_row(command, timeout)
        path = command[-1]
        row = {"format": fmt, "tool": who, "seconds": seconds,
               "needs_sequence": command[0] != tool and "of logo-capture" not in who,
               "bytes": os.path.getsize(path), "command": shown_command(command, tool, steps)}
        row.update(judge(path, rendered))
        if budget is not None:
            row["budget"] = budget
        results.append(row)
    if size == CROP_SIZE:
        dither_crop(rendered[59], out("ours.gif"), out("ours-dither.gif"),
                    os.path.join(work, "gif-dither-crop.png"))
    shutil.rmtree(scratch)
    return {"sequence_seconds": sequence, "rows": results}


def dither_crop(rendered, plain, dithered, path):
    """Frame 59's swoosh close up, side by side: rendered, the GIF, the GIF with --dither."""
    tiles = [Image.fromarray(rendered)]
    for name in (plain, dithered):
        with Image.open(name) as gif:
            gif.seek(59)
            tiles.append(gif.convert("RGB"))
    left, top, right, bottom = CROP_BOX
    width, height = right - left, bottom - top
    strip = Image.new("RGB", (3 * width + 8, height), (255, 255, 255))
    for index, tile in enumerate(tiles):
        strip.paste(tile.crop(CROP_BOX), (index * (width + 4), 0))
    strip.save(path)


def report(sizes, skipped):
    lines = ["| size | format | tool | s | + sequence | MB | PSNR mean dB | PSNR min dB | SSIM | "
             "last frame residue px |", "|---" * 10 + "|"]
    for size, entry in sizes.items():
        for row in entry["rows"]:
            extra = f"{entry['sequence_seconds']:.2f}" if row["needs_sequence"] else ""
            if "resized" in row:
                lines.append(f"| {size} | {row['format']} | {row['tool']} | {row['seconds']:.2f} | "
                             f"{extra} | {row['bytes'] / 1e6:.3f} | {row['resized']} | | | |")
                continue
            psnr = "exact" if row["exact"] else f"{row['psnr_mean']:.2f}"
            least = "exact" if row["exact"] else f"{row['psnr_min']:.2f}"
            lines.append(f"| {size} | {row['format']} | {row['tool']} | {row['seconds']:.2f} | "
                         f"{extra} | {row['bytes'] / 1e6:.3f} | {psnr} | {least} | "
                         f"{row['ssim']:.4f} | {row['residue_pixels']} |")
    lines += [""] + [f"Skipped: {line}." for line in sorted(skipped)]
    lines += ["", "Commands (the frames are logo-capture's --steps 0:237 PNG sequence):", ""]
    commands = {}
    for entry in sizes.values():
        for row in entry["rows"]:
            commands.setdefault((row["format"], row["tool"]), row["command"])
    lines += [f"- {fmt}, {who}: `{command}`" for (fmt, who), command in commands.items()]
    return lines


def plot(sizes, path):
    """Time against size, one panel per picture size, a marker per row."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    figure, axes = plt.subplots(1, len(sizes), figsize=(5 * len(sizes), 4.5), squeeze=False)
    for axis, (size, entry) in zip(axes[0], sizes.items()):
        for row in entry["rows"]:
            seconds = row["seconds"] + (entry["sequence_seconds"] if row["needs_sequence"] else 0)
            ours = row["tool"].startswith("logo-capture")
            axis.scatter(seconds, row["bytes"] / 1e6, marker="o" if ours else "x")
            psnr = row.get("resized") or ("exact" if row["exact"] else f"{row['psnr_mean']:.0f} dB")
            axis.annotate(f"{row['format']}: {row['tool']} ({psnr})",
                          (seconds, row["bytes"] / 1e6), fontsize=6)
        axis.set_xscale("log")
        axis.set_yscale("log")
        axis.set_title(f"{size}: o logo-capture, x others")
        axis.set_xlabel("seconds (others: with the PNG sequence)")
        axis.set_ylabel("file MB")
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)


def smoke_failures(sizes):
    """What the smoke checks: every row decoded to the whole flight, and the
    relations this section's table is read for hold."""
    failures = []
    for size, entry in sizes.items():
        by_tool = {(row["format"], row["tool"]): row for row in entry["rows"]}
        for row in entry["rows"]:
            held = row["format"] in ("MP4", "WebM") and row["tool"].startswith("logo-capture")
            expected = FRAMES
            if held:
                expected = video_frames(30) if "--fps 30" in row["tool"] else HELD_VIDEO_FRAMES
            if row["frames"] != expected:
                failures.append(f"{size} {row['tool']} {row['format']}: {row['frames']} frames, "
                                f"not {expected}")
            if "budget" in row and row["bytes"] > row["budget"]:
                failures.append(f"{size} {row['tool']} {row['format']}: {row['bytes']} bytes "
                                f"over its budget of {row['budget']}")
        lossless = by_tool.get(("WebP lossless", "logo-capture"))
        if lossless and not lossless["exact"]:
            failures.append(f"{size}: logo-capture's lossless WebP is not exact")
    return failures


def pictures_section(tool, work, sizes=SIZES, smoke=False):
    """Measures every row at each size and writes pictures.json, pictures.md,
    bench-pictures.png and (at 1920x1080) gif-dither-crop.png into work; 1 when
    the smoke's checks fail, else 0."""
    os.makedirs(work, exist_ok=True)
    skipped = set()
    results = {}
    for size in sizes:
        print(f"bench: pictures at {size[0]}x{size[1]}", flush=True)
        results[f"{size[0]}x{size[1]}"] = measure_size(tool, work, size, 1800, skipped)
    with open(os.path.join(work, "pictures.json"), "w") as out:
        json.dump({"sizes": results, "skipped": sorted(skipped)}, out, indent=1)
    lines = report(results, skipped)
    with open(os.path.join(work, "pictures.md"), "w") as out:
        out.write("\n".join(lines) + "\n")
    plot(results, os.path.join(work, "bench-pictures.png"))
    print("\n".join(lines))
    failures = smoke_failures(results) if smoke else []
    for failure in failures:
        print(f"bench: pictures: {failure}", file=sys.stderr)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="logo-capture")
    parser.add_argument("--work", required=True, help="directory for the files and results")
    parser.add_argument("--sizes", help="WxH,... (default 300x225,640x480,1920x1080)")
    parser.add_argument("--smoke", action="store_true", help="check the results as well")
    options = parser.parse_args()
    sizes = SIZES
    if options.sizes:
        sizes = [tuple(int(n) for n in size.split("x")) for size in options.sizes.split(",")]
    return pictures_section(options.tool, options.work, sizes, options.smoke)


if __name__ == "__main__":
    sys.exit(main())
