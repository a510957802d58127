"""The driver matrix as measured: every GL stack of the table in stacks.py run
once through the window (with freeglut's GLUT_FPS frame rate), logo-capture's
picture and its --check offscreen and through a window; printed as a Markdown
table, with one montage picture of each stack's render, name and verdict.
Run by scripts/drivers.sh:
    matrix.py --logo LOGO --tool LOGO_CAPTURE [--montage FILE.png] [--stacks A,B,...]
The stacks run one after another, so the frame rates do not share the machine.
"""

import argparse
import os
import re
import subprocess
import textwrap
import sys
import time

import numpy as np
from PIL import Image, ImageDraw, ImageFont

import stacks
import xharness

TILE = (200, 150)        # each render, scaled from 300x225
CAPTION_LINES = 3
LINE_HEIGHT = 14
GAP = 6
COLUMNS = 5
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def short(text, limit=90):
    """The first line of a message, without the program's prefix, cut to limit."""
    lines = [line for line in text.strip().splitlines() if line.strip()]
    # freeglut's own words matter more than the libGL warnings before them.
    line = next((l for l in lines if "freeglut" in l or l.startswith(("logo-capture:", "Logo"))),
                lines[0] if lines else "")
    line = re.sub(r"^(logo-capture: |Logo OpenGL: |freeglut \([^)]*\): )", "", line)
    line = line.replace("|", "/")
    return line if len(line) <= limit else line[:limit - 1] + "…"


def describe(outcome, expect):
    """One table cell for one path's outcome."""
    if outcome.outcome == "picture" and outcome.line:
        return "; ".join(f"{verdict}: at most {off} pixels off in a frame, largest "
                         f"difference {largest}"
                         for verdict, off, _, largest
                         in stacks.path_verdicts(outcome.line).values())
    if outcome.outcome == "picture":
        kind = expect.kind if expect.outcome != "refused" else "4 samples"
        fraction = stacks.off_fraction(outcome.picture, kind)
        return f"logo, {fraction:.2%} off against {kind}"
    if outcome.outcome == "black":
        return "black window"
    return f"exit {outcome.exit_status}: {short(outcome.stderr)}"


def run_stack(stack, logo, tool):
    """All four paths on one stack: {path: (outcome, expect, problem)}."""
    results = {}
    with stacks.scratch_dir() as scratch:
        with xharness.XServer() as server:
            window = stacks.run_window(server, logo, stack, scratch, measure_fps=True)
        results["window"] = (window, stack.window, stacks.judge(window, stack.window))
        capture = stacks.run_capture(tool, stack, scratch)
        results["capture"] = (capture, stack.capture, stacks.judge(capture, stack.capture))
        for name, on_window in (("check", False), ("check --window", True)):
            expect = stack.check_expect(on_window)
            if on_window:
                with xharness.XServer() as server:
                    outcome = stacks.run_check(tool, stack, scratch, server.display)
            else:
                outcome = stacks.run_check(tool, stack, scratch)
            results[name] = (outcome, expect, stacks.judge_check(outcome, expect))
    return results


def table(rows):
    lines = ["| stack | window | frames/s | capture | `--check` | `--check --window` | "
             "as the matrix expects |",
             "|---|---|---|---|---|---|---|"]
    for stack, results in rows:
        window = results["window"][0]
        problems = [f"{path}: {problem}" for path, (_, _, problem) in results.items() if problem]
        fps = f"{window.fps:.0f}" if window.fps else "—"
        cells = [stack.label, describe(*results["window"][:2]), fps,
                 describe(*results["capture"][:2]), describe(*results["check"][:2]),
                 describe(*results["check --window"][:2]),
                 "yes" if not problems else "**no**: " + "; ".join(problems)]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def montage_size(count):
    columns = min(COLUMNS, count)
    rows = (count + columns - 1) // columns
    tile_height = TILE[1] + CAPTION_LINES * LINE_HEIGHT + GAP
    return (columns * (TILE[0] + GAP) + GAP, rows * tile_height + GAP)


def check_word(outcome):
    if outcome.line.startswith("matches"):
        return "match"
    if outcome.line.startswith("differs"):
        return " ".join(f"{off} off"
                        for _, off, _, _ in stacks.path_verdicts(outcome.line).values())
    return "refused"


def tile_of(stack, results):
    """The stack's render (None where it drew none), the words for a tile
    without one, the caption lines and whether all four paths held."""
    window = results["window"][0]
    capture = results["capture"][0]
    held = not any(problem for *_, problem in results.values())
    if window.outcome == "picture":
        picture, shown = window.picture, "window: the logo"
    elif window.outcome == "black":
        picture, shown = capture.picture, "window black; capture shown"
    else:
        picture, shown = capture.picture, f"window refused (exit {window.exit_status})"
    checks = (f"check: {check_word(results['check'][0])} / "
              f"window: {check_word(results['check --window'][0])}")
    words = short(window.stderr, 200) if window.outcome == "refused" else ""
    caption = [stack.name + ("" if held else "  (UNEXPECTED)"), shown, checks]
    return picture, words, caption, held


def montage(rows, path):
    try:
        font = ImageFont.truetype(FONT, 11)
    except OSError:
        font = ImageFont.load_default()
    canvas = Image.new("RGB", montage_size(len(rows)), (40, 40, 40))
    draw = ImageDraw.Draw(canvas)
    columns = min(COLUMNS, len(rows))
    tile_height = TILE[1] + CAPTION_LINES * LINE_HEIGHT + GAP
    for index, (stack, results) in enumerate(rows):
        x = GAP + (index % columns) * (TILE[0] + GAP)
        y = GAP + (index // columns) * tile_height
        picture, words, caption, held = tile_of(stack, results)
        # A frame in the verdict's colour: green where the stack gives what
        # the matrix expects of it, red where it does not.
        draw.rectangle([x - 2, y - 2, x + TILE[0] + 1, y + TILE[1] + 1],
                       fill=(40, 160, 60) if held else (200, 40, 40))
        if picture is not None:
            image = Image.fromarray(np.asarray(picture, dtype=np.uint8)).resize(TILE, Image.LANCZOS)
            canvas.paste(image, (x, y))
        else:
            draw.rectangle([x, y, x + TILE[0] - 1, y + TILE[1] - 1], fill=(0, 0, 0))
            for line_index, line in enumerate(textwrap.wrap(words, 30)[:9]):
                draw.text((x + 6, y + 6 + line_index * LINE_HEIGHT), line, fill=(200, 200, 200),
                          font=font)
        for line_index, line in enumerate(caption):
            draw.text((x, y + TILE[1] + 3 + line_index * LINE_HEIGHT), line,
                      fill=(230, 230, 230), font=font)
    temporary = path + ".part.png"
    canvas.save(temporary, optimize=True)
    os.replace(temporary, path)


def mesa_version():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libgl1-mesa-dri"],
                            capture_output=True, text=True)
    return result.stdout.strip() or "unknown"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--logo", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--montage")
    parser.add_argument("--stacks", help="comma-separated names (default: every stack)")
    args = parser.parse_args()
    names = args.stacks.split(",") if args.stacks else [s.name for s in stacks.STACKS]
    unknown = [n for n in names if n not in stacks.BY_NAME]
    if unknown:
        sys.exit(f"matrix: unknown stacks {', '.join(unknown)}; known: "
                 f"{', '.join(stacks.BY_NAME)}")
    logo, tool = os.path.abspath(args.logo), os.path.abspath(args.tool)
    rows = []
    for number, name in enumerate(names, 1):
        stack = stacks.BY_NAME[name]
        start = time.monotonic()
        print(f"matrix: {number} of {len(names)}: {name} (a few seconds)", file=sys.stderr,
              flush=True)
        rows.append((stack, run_stack(stack, logo, tool)))
        print(f"matrix: {name} took {stacks.elapsed(start)}", file=sys.stderr, flush=True)
    print(f"Mesa {mesa_version()}; tolerance {stacks.CHANNEL_LEVELS} levels, "
          f"{stacks.MAX_FRACTION:.1%} of pixels.\n")
    print(table(rows))
    if args.montage:
        montage(rows, args.montage)
        print(f"\nmontage: {args.montage}")
    failures = sum(1 for _, results in rows for *_, problem in results.values() if problem)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
