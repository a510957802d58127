"""Sample patterns real stacks use, emulated as the references are made
(make_references.py), judged by the check's own rule (judge_frames) against
the reference of their class: each must match in every frame. The
emulation draws through logo-capture on softpipe, so a reference that no
longer fits the program's frames, or rows out of order, fails here too.
Run by ctest (label drivers):
    test_patterns.py --tool LOGO_CAPTURE --bent LIBBENT_GL --judge JUDGE_FRAMES
"""

import argparse
import os
import subprocess
import tempfile
import unittest

import numpy as np

import make_references
import sample_patterns
import stacks
import xharness

ARGS = None
# One pattern of each class the machines here do not have: the two-sample
# one, the ordered grid and a quad diagonal.
PATTERNS = [(2, "standard 2"), (4, "ordered grid"), (4, "other quad diagonal")]


class PatternTest(unittest.TestCase):
    def test_every_emulated_pattern_matches_its_class(self):
        frames = make_references.check_frames()
        wanted = sorted({p for samples, name in PATTERNS
                         for p in sample_patterns.CLASSES[samples][name]})
        drawn = make_references.renders(ARGS.tool, ARGS.bent, frames, 2, wanted)
        with tempfile.TemporaryDirectory(prefix="patterns-") as scratch:
            for samples, name in PATTERNS:
                with self.subTest(pattern=name):
                    pattern = sample_patterns.CLASSES[samples][name]
                    pictures = np.concatenate(
                        [make_references.pattern_picture(drawn, index, pattern)
                         for index in range(len(frames))], axis=0)
                    path = os.path.join(scratch, "frames.png")
                    xharness.save_png(pictures, path)
                    reference = os.path.join(make_references.HERE, "golden",
                                             make_references.reference_name(samples))
                    result = subprocess.run([ARGS.judge, path, reference], capture_output=True,
                                            text=True, timeout=60)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertEqual(result.stdout.count(": matches,"), len(frames),
                                     result.stdout)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge", required=True)
    ARGS = stacks.tool_arguments(parser)
    ARGS.judge = os.path.abspath(ARGS.judge)
    stacks.run_suite(PatternTest)
