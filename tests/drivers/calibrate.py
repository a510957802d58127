"""The figures behind the rule of logo-capture --check: every correct stack of
the matrix (stacks.py), the sample patterns of other stacks emulated
(sample_patterns.py, judged by judge_frames), every stack bent on purpose
(WRONG_STACKS) and every block of the frame missing or drawn as lines. Prints
the Markdown tables of docs/drivers.md:
    calibrate.py --tool LOGO_CAPTURE --bent LIBBENT_GL --judge JUDGE_FRAMES
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

import numpy as np

import make_references
import sample_patterns
import stacks
import test_blocks
import xharness

# Correct stacks beyond the matrix's: llvmpipe on as many raster threads as
# this machine's tests might have.
EXTRA = [stacks.Stack("llvmpipe-threads-8", "llvmpipe, `LP_NUM_THREADS=8`",
                      {"LP_NUM_THREADS": "8"}, stacks.picture(), stacks.picture())]
HEADER = "| {} | path | most pixels off in a frame | largest difference outside the range | verdict |"


def check(tool, env, window_only, display):
    """{path: (verdict, most off, frame, largest)} of one run, or the reason it gave none."""
    stack = stacks.Stack("calibrate", "calibrate", env, stacks.picture(), stacks.picture())
    with stacks.scratch_dir() as scratch:
        args = ["--check"] + (["--window"] if window_only else [])
        result = stacks.run_tool(tool, stack, scratch, args, display)
    lines = result.stdout.strip().splitlines()
    verdicts = stacks.path_verdicts(lines[-1] if lines else "")
    return verdicts or f"exit {result.returncode}: {result.stderr.strip()[:80]}"


def rows_of(label, verdicts):
    if isinstance(verdicts, str):
        return [(label, "—", "—", "—", verdicts)]
    return [(label, path, f"{off} ({frame})" if frame else off, largest, verdict)
            for path, (verdict, off, frame, largest) in verdicts.items()]


def table(first, rows, header=HEADER):
    lines = [header.format(first), "|" + "---|" * header.count(" | ") + "---|"]
    lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]
    return "\n".join(lines)


def patterns(tool, bent, judge):
    """Each emulated pattern judged against the reference of its class."""
    frames = make_references.check_frames()
    drawn = make_references.renders(tool, bent, frames, 6, sample_patterns.positions())
    rows = []
    with tempfile.TemporaryDirectory(prefix="calibrate-") as scratch:
        for samples, named in sample_patterns.CLASSES.items():
            reference = os.path.join(make_references.HERE, "golden",
                                     make_references.reference_name(samples))
            for name, pattern in named.items():
                path = os.path.join(scratch, "frames.png")
                xharness.save_png(np.concatenate(
                    [make_references.pattern_picture(drawn, index, pattern)
                     for index in range(len(frames))], axis=0), path)
                result = subprocess.run([judge, path, reference], capture_output=True, text=True,
                                        timeout=60, check=False)
                judged = [line.split(": ", 1)[1].split(", ") for line in result.stdout.splitlines()]
                most = max(int(cells[1].split()[0]) for cells in judged)
                largest = max(int(cells[2].split()[-1]) for cells in judged)
                verdict = "matches" if result.returncode == 0 else "differs"
                rows.append((f"{name} ({samples})", "emulated", most, largest, verdict))
    return rows


def blocks(tool, bent):
    """Per block: the most pixels off in a frame, missing and as lines, on each driver."""
    cases = [(block, kind, driver) for block in range(test_blocks.BLOCKS)
             for kind in ("block", "lines") for driver in ("llvmpipe", "softpipe")]

    def one(case):
        block, kind, driver = case
        env = dict(test_blocks.DRIVERS[driver], LD_PRELOAD=bent, LOGO_BENT_CALL=f"{kind}={block}")
        verdicts = check(tool, env, False, None)
        if isinstance(verdicts, str):
            return verdicts
        verdict, off, frame, _ = verdicts["offscreen"]
        return f"{off} ({frame})" if verdict == "differs" else f"{off}, matches"

    with concurrent.futures.ThreadPoolExecutor(6) as pool:
        cells = dict(zip(cases, pool.map(one, cases)))
    return [(block,) + tuple(cells[(block, kind, driver)] for kind in ("block", "lines")
                             for driver in ("llvmpipe", "softpipe"))
            for block in range(test_blocks.BLOCKS)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--bent", required=True)
    parser.add_argument("--judge", required=True)
    args = parser.parse_args()
    tool, bent, judge = (os.path.abspath(p) for p in (args.tool, args.bent, args.judge))
    correct = []
    with xharness.XServer() as server:
        for stack in stacks.STACKS + EXTRA:
            if stack.check_expect(True).outcome != "picture":
                continue
            print(f"calibrate: {stack.name}", file=sys.stderr, flush=True)
            correct += rows_of(stack.label, check(tool, stack.env,
                                                  stack.capture.outcome != "picture",
                                                  server.display))
        print("calibrate: sample patterns", file=sys.stderr, flush=True)
        correct += patterns(tool, bent, judge)
        wrong = []
        for stack in stacks.WRONG_STACKS:
            print(f"calibrate: {stack.name}", file=sys.stderr, flush=True)
            for driver in stack.drivers:
                label = stack.what + (", softpipe" if driver == "softpipe" else "")
                wrong += rows_of(label, check(tool, stack.environment(bent, driver), False,
                                              server.display))
    print("calibrate: blocks", file=sys.stderr, flush=True)
    block_rows = blocks(tool, bent)
    print("Correct stacks:\n\n" + table("stack", correct) + "\n\nWrong stacks:\n\n" +
          table("stack", wrong) + "\n\nBlocks:\n\n" +
          table("block", block_rows, "| {} | missing, llvmpipe | missing, softpipe | "
                "as lines, llvmpipe | as lines, softpipe |"))


if __name__ == "__main__":
    main()
