"""The figures behind the rule of logo-capture --check: every correct stack of
the matrix (stacks.py) and every stack bent on purpose (WRONG_STACKS), each
checked offscreen and in a window, with the old rule's count beside the
check's own. Prints the two Markdown tables of docs/drivers.md:
    calibrate.py --tool LOGO_CAPTURE --bent LIBBENT_GL
The old rule's count (pixels off by more than 16 levels in a channel, of
which 0.5%, 337, were allowed) is taken from the render and the reference in
the check's own difference picture.
"""

import argparse
import os
import sys

import numpy as np

import stacks
import xharness

# The difference picture's layout (cli/difference_picture.cpp): panels of
# twice 300x225 under a label 30 pixels high, 8 pixels apart.
GAP, LABEL, PANEL_WIDTH, PANEL_HEIGHT = 8, 30, 600, 450
OLD_LEVELS, OLD_ALLOWED = 16, 337

# Correct stacks beyond the matrix's: llvmpipe on as many raster threads as
# this machine's tests might have.
EXTRA = [stacks.Stack("llvmpipe-threads-8", "llvmpipe, `LP_NUM_THREADS=8`",
                      {"LP_NUM_THREADS": "8"}, stacks.picture(), stacks.picture())]


def panels(diff, row):
    """The render and the reference of one row of a difference picture, at 1x."""
    top = row * (LABEL + PANEL_HEIGHT) + LABEL
    def panel(index):
        left = GAP + index * (PANEL_WIDTH + GAP)
        return diff[top:top + PANEL_HEIGHT:2, left:left + PANEL_WIDTH:2].astype(int)
    return panel(0), panel(1)


def old_count(render, reference):
    return int((np.abs(render - reference).max(axis=2) > OLD_LEVELS).sum())


def check(tool, label, env, window_only):
    """[(stack label, path, old count, inside, edges, largest, verdict)] of one stack."""
    stack = stacks.Stack(label, label, env, stacks.picture(), stacks.picture())
    with stacks.scratch_dir() as scratch, xharness.XServer() as server:
        diff = os.path.join(scratch, "diff.png")
        args = ["--check", "--out", diff] + (["--window"] if window_only else [])
        result = stacks.run_tool(tool, stack, scratch, args, server.display)
        lines = result.stdout.strip().splitlines()
        verdicts = stacks.path_verdicts(lines[-1] if lines else "")
        if not verdicts or not os.path.exists(diff):
            return [(label, "—", "—", "—", "—", "—",
                     f"exit {result.returncode}: {result.stderr.strip()[:80]}")]
        picture = xharness.load_png(diff)
        expected = (len(verdicts) * (LABEL + PANEL_HEIGHT) + GAP, GAP + 3 * (PANEL_WIDTH + GAP))
        if picture.shape[:2] != expected:
            sys.exit(f"calibrate: the difference picture is {picture.shape[1]}x{picture.shape[0]}, "
                     f"not the {expected[1]}x{expected[0]} whose panels this reads")
        rows = []
        for index, (path, (verdict, inside, edges, largest)) in enumerate(verdicts.items()):
            render, reference = panels(picture, index)
            rows.append((label, path, old_count(render, reference), inside, edges, largest,
                         verdict))
        return rows


def table(rows):
    lines = ["| stack | path | off by more than 16 levels (old rule: 337 allowed) | "
             "off inside shapes | off on edges | largest difference | verdict |",
             "|---|---|---|---|---|---|---|"]
    lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--bent", required=True)
    args = parser.parse_args()
    tool, bent = os.path.abspath(args.tool), os.path.abspath(args.bent)
    correct = []
    for stack in stacks.STACKS + EXTRA:
        if stack.check_expect(True).outcome != "picture":
            continue
        window_only = stack.capture.outcome != "picture"
        print(f"calibrate: {stack.name}", file=sys.stderr, flush=True)
        correct += check(tool, stack.label, stack.env, window_only)
    wrong = []
    for stack in stacks.WRONG_STACKS:
        print(f"calibrate: {stack.name}", file=sys.stderr, flush=True)
        wrong += check(tool, stack.what, stack.environment(bent), False)
    print("Correct stacks:\n\n" + table(correct) + "\n\nWrong stacks:\n\n" + table(wrong))


if __name__ == "__main__":
    main()
