#!/usr/bin/python3
"""Makes the reference pictures of logo-capture --check: for each class of
sample count (sample_patterns.py), the lowest and the highest value each
pixel takes over the class's sample patterns, in every frame the check
draws. Each pattern is emulated from single-sampled pictures drawn by
logo-capture itself on softpipe, the scene moved by the test preload
(bent_gl's jitter) so that the pixel centre falls on each sample in turn.

Usage: scripts/regen-goldens.sh drivers, which runs
    PYTHONPATH=support/harness tests/drivers/make_references.py \\
        --tool LOGO_CAPTURE --bent LIBBENT_GL
Writes tests/drivers/golden/reference-N-sample(s).png where their pixels
changed: one row a frame, the low picture left of the high one; and
reference-pieces.png, which piece each pixel of each frame shows, so that
the check can name the piece a difference lies on. Look at them before
keeping them: the check trusts whatever they show.
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

import picture_files
import sample_patterns
import xharness

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
STACK_CHECK = os.path.join(ROOT, "tools", "capture", "cli", "stack_check.cpp")
FRAME = re.compile(r'^\s*\{(\d+), (\d+), "([^"]+)"\},', re.M)


def check_frames():
    """[(presses of space, idle steps, name)] as the check's own table lists them."""
    with open(STACK_CHECK) as source:
        text = source.read()
    table = text[text.index("checkFrames[] = {"):]
    table = table[:table.index("};")]
    return [(int(r), int(s), name) for r, s, name in FRAME.findall(table)]


# The pieces in drawing order with their blocks (first, last), as bent_gl
# counts them; the check names them in the same order.
PIECES = [(0, 7), (8, 15), (16, 24), (25, 33), (34, 43), (44, 54), (55, 57)]
PIECE_MAP = "reference-pieces.png"


def reference_name(samples):
    return f"reference-{samples}-sample{'s' if samples > 1 else ''}.png"


def drawn_picture(tool, bent, frame, position, scratch):
    """The frame drawn single-sampled on softpipe with the pixel centres at
    position, or for MULTISAMPLED by llvmpipe with its own samples."""
    restarts, steps, _ = frame
    out = os.path.join(scratch, f"r{restarts}-s{steps}-{position}.png")
    env = dict(os.environ)
    if position != sample_patterns.MULTISAMPLED:
        env.update(GALLIUM_DRIVER="softpipe", LD_PRELOAD=bent,
                   LOGO_BENT_CALL=sample_patterns.jitter(position))
    env.pop("DISPLAY", None)
    subprocess.run([tool, "--step", str(steps), "--restarts", str(restarts), "--out", out],
                   env=env, check=True, timeout=60)
    return xharness.load_png(out)[:, :, :3]


def renders(tool, bent, frames, workers, positions=None):
    """{(frame index, position): picture} for every position any pattern uses
    and llvmpipe's own picture, or for the positions given."""
    if positions is None:
        positions = sample_patterns.positions() + [sample_patterns.MULTISAMPLED]
    jobs = [(index, position) for index in range(len(frames)) for position in positions]
    with tempfile.TemporaryDirectory(prefix="references-") as scratch, \
            concurrent.futures.ThreadPoolExecutor(workers) as pool:
        pictures = pool.map(lambda job: drawn_picture(tool, bent, frames[job[0]], job[1],
                                                      scratch), jobs)
        return dict(zip(jobs, pictures))


def piece_map(tool, bent, frames, workers):
    """One row a frame: each pixel the piece it shows, 1 to 7 (0: none),
    times 32. A piece shows where the frame drawn with it alone equals the
    whole frame and is not the background."""
    jobs = [(index, piece) for index in range(len(frames)) for piece in range(len(PIECES) + 1)]

    def draw(job):
        index, piece = job
        restarts, steps, _ = frames[index]
        env = dict(os.environ, GALLIUM_DRIVER="softpipe", LD_PRELOAD=bent)
        if piece > 0:
            env["LOGO_BENT_CALL"] = "only={},{}".format(*PIECES[piece - 1])
        env.pop("DISPLAY", None)
        with tempfile.TemporaryDirectory(prefix="pieces-") as scratch:
            out = os.path.join(scratch, "frame.png")
            subprocess.run([tool, "--step", str(steps), "--restarts", str(restarts), "--out",
                            out], env=env, check=True, timeout=60)
            return xharness.load_png(out)[:, :, :3]

    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        drawn = dict(zip(jobs, pool.map(draw, jobs)))
    rows = []
    for index in range(len(frames)):
        whole = drawn[(index, 0)]
        shows = np.zeros(whole.shape[:2], np.uint8)
        for piece in range(1, len(PIECES) + 1):
            alone = drawn[(index, piece)]
            mine = np.all(alone == whole, axis=2) & np.any(alone > 0, axis=2)
            shows[mine & (shows == 0)] = piece
        rows.append(np.repeat((shows * 32)[:, :, None], 3, axis=2))
    return np.concatenate(rows, axis=0)


def save(picture, path):
    if picture_files.save_png_if_changed(picture, path):
        os.chmod(path, 0o644)
        print(f"wrote {path}")
    else:
        print(f"{path}: pixels unchanged, file kept")


def pattern_picture(drawn, index, pattern):
    """The frame as a stack with this pattern resolves it: the samples' mean."""
    mean = np.mean([drawn[(index, p)].astype(float) for p in pattern], axis=0)
    return np.floor(mean + 0.5).astype(np.uint8)


def shading_error(drawn, index):
    """What multisampling's one shade a pixel changes against the emulation
    of the same samples: llvmpipe's own picture less its pattern's emulation."""
    emulated = pattern_picture(drawn, index, sample_patterns.CLASSES[4][sample_patterns.LLVMPIPE_4])
    return drawn[(index, sample_patterns.MULTISAMPLED)].astype(int) - emulated.astype(int)


def class_pictures(drawn, index, samples):
    """The frame as each pattern of the class gives it; with more than one
    sample also with multisampling's shading error."""
    pictures = [pattern_picture(drawn, index, p)
                for p in sample_patterns.CLASSES[samples].values()]
    if samples > 1:
        error = shading_error(drawn, index)
        pictures += [np.clip(p.astype(int) + error, 0, 255).astype(np.uint8) for p in pictures]
    return np.stack(pictures)


def envelope(drawn, frames, samples):
    """One row a frame: the low picture beside the high one."""
    rows = []
    for index in range(len(frames)):
        pictures = class_pictures(drawn, index, samples)
        rows.append(np.concatenate([pictures.min(axis=0), pictures.max(axis=0)], axis=1))
    return np.concatenate(rows, axis=0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--bent", required=True)
    parser.add_argument("--out-dir", default=os.path.join(HERE, "golden"))
    parser.add_argument("--workers", type=int, default=6)
    args = parser.parse_args()
    frames = check_frames()
    if not frames:
        sys.exit(f"make_references: no frame table found in {STACK_CHECK}")
    drawn = renders(os.path.abspath(args.tool), os.path.abspath(args.bent), frames, args.workers)
    for samples in sample_patterns.CLASSES:
        save(envelope(drawn, frames, samples), os.path.join(args.out_dir, reference_name(samples)))
    save(piece_map(os.path.abspath(args.tool), os.path.abspath(args.bent), frames, args.workers),
         os.path.join(args.out_dir, PIECE_MAP))
    print("Look at them now: per frame, two pictures of the logo side by side, and the "
          "pieces in shades of grey.")


if __name__ == "__main__":
    main()
