#!/usr/bin/python3
"""Plots of the bench's results, drawn beside its tables: the frame time of the
floor, the limit and the program (and glxgears) against the window size, and
logo-capture's run time against its render limit per size and format, both on
log axes. Called by run_bench.py at the end of a full run with the results it
wrote; also a command of its own, to redraw from a results.json:
    plot_bench.py RESULTS.json --out DIR
Every picture is PNG_SIZE pixels, written under a temporary name and renamed.
"""

import argparse
import json
import os
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")  # no display: pictures only
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import FixedLocator, FormatStrFormatter, NullLocator  # noqa: E402

DPI = 100
PNG_SIZE = (800, 450)
FRAME_PLOT = "bench-frame-time.png"
CAPTURE_PLOT = "bench-capture-time.png"
BUDGET_PLOT = "bench-capture-budgets.png"
# name in the results, label, colour, line style
FRAME_SERIES = [("floor", "floor (clear and swap)", "tab:gray", "-"),
                ("limit", "limit (the frame's calls from literals)", "tab:blue", "-"),
                ("logo", "logo", "tab:red", "-"),
                ("glxgears", "glxgears -samples 4", "tab:green", ":")]
# format in the results, label, colour
CAPTURE_SERIES = [("png", "PNG sequence", "tab:blue"), ("gif", "GIF", "tab:orange"),
                  ("webp", "WebP", "tab:purple"), ("mp4", "MP4", "tab:green"),
                  ("webm", "WebM", "tab:brown")]
# line style per size of the budgets' plot, the largest solid
BUDGET_STYLES = [":", "--", "-"]


def save(figure, directory, name):
    """Writes the figure as directory/name; returns the path."""
    path = os.path.join(directory, name)
    descriptor, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=".png", dir=directory)
    os.close(descriptor)
    try:
        figure.savefig(temporary, dpi=DPI, format="png")
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
    finally:
        plt.close(figure)
    return path


def figure_and_axes():
    return plt.subplots(figsize=(PNG_SIZE[0] / DPI, PNG_SIZE[1] / DPI), dpi=DPI)


def size_axis(axes, sizes):
    """Log pixel count along x, each size named; plain numbers up the log y axis."""
    pixels = [width * height for width, height in sizes]
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xticks(pixels)
    # Two lines per label: the middle sizes lie close together on a log axis.
    axes.set_xticklabels([f"{width}\nx{height}" for width, height in sizes])
    axes.xaxis.set_minor_locator(NullLocator())
    axes.yaxis.set_major_locator(FixedLocator([0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500]))
    axes.yaxis.set_major_formatter(FormatStrFormatter("%g"))
    axes.yaxis.set_minor_locator(NullLocator())
    axes.set_xlabel("window size (log of the pixel count)")
    axes.grid(True, which="both", alpha=0.3)
    return pixels


def capture_time_plot(capture, directory):
    """Wall time of each whole run and of its render-only floor, per format,
    against the limit (238 frames of the limit program), by size."""
    names = sorted(capture, key=lambda size: int(size.split("x")[0]) * int(size.split("x")[1]))
    sizes = [tuple(int(n) for n in size.split("x")) for size in names]
    figure, axes = figure_and_axes()
    pixels = size_axis(axes, sizes)
    first = capture[names[0]]["formats"]
    axes.plot(pixels, [capture[n]["formats"][next(iter(first))]["limit_seconds"] for n in names],
              color="black", linestyle="--", marker="s", markersize=4,
              label="limit (238 frames of the limit program)")
    for fmt, label, colour in CAPTURE_SERIES:
        if fmt not in first:
            continue
        cells = [capture[n]["formats"][fmt] for n in names]
        axes.plot(pixels, [c["whole"]["seconds"] for c in cells], color=colour, marker="o",
                  markersize=4, label=f"{label}, whole run")
        axes.plot(pixels, [c["render_only"]["seconds"] for c in cells], color=colour,
                  linestyle=":", marker=".", label=f"{label}, render only")
    axes.set_ylabel("wall time of the run, s (log)")
    axes.set_title("logo-capture: the whole flight against its render limit")
    axes.legend(loc="upper left", fontsize="small")
    figure.tight_layout()
    return save(figure, directory, CAPTURE_PLOT)


def frame_time_plot(frames, sizes, directory):
    """Median frame interval (ms) per program against pixels per frame, with the
    range of the per-round medians as error bars."""
    figure, axes = figure_and_axes()
    pixels = size_axis(axes, sizes)
    for name, label, colour, style in FRAME_SERIES:
        if name not in frames:
            continue
        cells = [frames[name][f"{width}x{height}"] for width, height in sizes]
        median = [cell["median"] / 1e6 for cell in cells]
        low = [m - min(cell["rounds"]) / 1e6 for m, cell in zip(median, cells)]
        high = [max(cell["rounds"]) / 1e6 - m for m, cell in zip(median, cells)]
        axes.errorbar(pixels, median, yerr=[low, high], label=label, color=colour,
                      linestyle=style, marker="o", markersize=4, capsize=3)
    axes.set_ylabel("median frame time, ms (log)")
    axes.set_title("Frame time against window size (bars: range of the round medians)")
    axes.legend(loc="upper left", fontsize="small")
    figure.tight_layout()
    return save(figure, directory, FRAME_PLOT)


def budget_time_plot(budgets, directory):
    """Wall time of the whole flight against the memory budget, per format and
    size (capture_budgets.py's results): --memory sizes at their GiB, the
    default at the system's figure; refused runs are left out."""
    figure, axes = figure_and_axes()
    default_gib = budgets["default_bytes"] / 1024 ** 3
    names = sorted(budgets["sizes"],
                   key=lambda size: int(size.split("x")[0]) * int(size.split("x")[1]))
    ticks = {}
    for size, style in zip(names, BUDGET_STYLES[-len(names):]):
        formats = budgets["sizes"][size]
        for fmt, label, colour in CAPTURE_SERIES:
            if fmt not in formats:
                continue
            points = []
            for budget, cell in formats[fmt].items():
                if "seconds" not in cell:
                    continue
                gib = default_gib if budget == "default" else float(budget[:-1]) * {
                    "K": 1 / 1024 ** 2, "M": 1 / 1024, "G": 1}[budget[-1].upper()]
                ticks[gib] = f"default\n{default_gib:.1f}" if budget == "default" else budget
                points.append((gib, cell["seconds"]))
            points.sort()
            axes.plot([p[0] for p in points], [p[1] for p in points], color=colour,
                      linestyle=style, marker="o", markersize=4, label=f"{label}, {size}")
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.xaxis.set_major_locator(FixedLocator(sorted(ticks)))
    axes.xaxis.set_minor_locator(NullLocator())
    axes.set_xticklabels([ticks[t] for t in sorted(ticks)])
    axes.yaxis.set_major_formatter(FormatStrFormatter("%g"))
    axes.yaxis.set_minor_formatter(FormatStrFormatter("%g"))
    axes.set_xlabel("memory budget, GiB (log)")
    axes.set_ylabel("wall time of the flight, s (log)")
    axes.set_title("logo-capture: the whole flight against its memory budget")
    # Beside the axes: the lines fill them from corner to corner.
    axes.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize="x-small")
    figure.tight_layout()
    return save(figure, directory, BUDGET_PLOT)


def plot_all(results, directory):
    """Every plot the results hold data for; returns {table name: picture path}."""
    os.makedirs(directory, exist_ok=True)
    written = {}
    if results.get("frames"):
        sizes = [tuple(int(n) for n in size.split("x")) for size in results["sizes"]]
        written["frames"] = frame_time_plot(results["frames"], sizes, directory)
    if results.get("capture"):
        written["capture"] = capture_time_plot(results["capture"]["sizes"], directory)
    if results.get("budgets"):
        written["budgets"] = budget_time_plot(results["budgets"], directory)
    return written


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", help="results.json of a full bench run")
    parser.add_argument("--out", required=True, help="directory for the pictures")
    options = parser.parse_args()
    try:
        with open(options.results) as source:
            results = json.load(source)
        for path in plot_all(results, options.out).values():
            print(f"plot_bench: wrote {path}")
    except (OSError, ValueError, KeyError) as error:
        print(f"plot_bench: cannot plot {options.results}: {error!r}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
