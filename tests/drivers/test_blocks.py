"""Every block of the frame (the 58 glBegin/glEnd blocks, counted as bent_gl
counts them), missing or drawn as lines, makes logo-capture --check say
"differs" offscreen: some frame of the check shows each. Run by ctest
(label drivers), once on llvmpipe (4 samples) and once on softpipe (one):
    test_blocks.py --tool LOGO_CAPTURE --bent LIBBENT_GL llvmpipe|softpipe
"""

import argparse
import concurrent.futures
import unittest

import stacks

ARGS = None
BLOCKS = 58  # per frame: the drawers' blocks (tests/unit/drawers_test.cpp)
DRIVERS = {"llvmpipe": {}, "softpipe": {"GALLIUM_DRIVER": "softpipe"}}


class BlocksTest(unittest.TestCase):
    def test_every_block_missing_or_as_lines_differs(self):
        def check(bend):
            env = dict(DRIVERS[ARGS.driver], LD_PRELOAD=ARGS.bent, LOGO_BENT_CALL=bend)
            stack = stacks.Stack(bend, bend, env, stacks.picture(), stacks.picture())
            with stacks.scratch_dir() as scratch:
                result = stacks.run_tool(ARGS.tool, stack, scratch, ["--check"])
            return bend, result.returncode, result.stdout.strip()

        bends = [f"{kind}={block}" for block in range(BLOCKS) for kind in ("block", "lines")]
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            outcomes = list(pool.map(check, bends))
        matched = [f"{bend} (exit {status}): {line}" for bend, status, line in outcomes
                   if status != 1 or not line.startswith("differs from the reference: ")]
        self.assertEqual(matched, [], "\n".join(matched))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("driver", choices=sorted(DRIVERS))
    ARGS = stacks.tool_arguments(parser)
    stacks.run_suite(BlocksTest)
