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
changed: one row a frame, the low picture left of the high one. Look at
them before keeping them: the check trusts whatever they show.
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
        path = os.path.join(args.out_dir, reference_name(samples))
        if picture_files.save_png_if_changed(envelope(drawn, frames, samples), path):
            os.chmod(path, 0o644)
            print(f"wrote {path}")
        else:
            print(f"{path}: pixels unchanged, file kept")
    print("Look at them now: per frame, two pictures of the logo side by side.")


if __name__ == "__main__":
    main()
