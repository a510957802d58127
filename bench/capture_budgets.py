#!/usr/bin/python3
"""logo-capture's whole flight at each memory budget: for each size and format,
a run at the default budget (the system's), then under --memory 1.5G and
--memory 1G, in turn, so that a shared machine's load falls on all three
alike; each run's wall seconds and peak summed Pss, sampled from /proc every
10 ms over the tool and its drawing helpers as the capture bench does. A run
the tool refuses (no plan fits) is shown as refused. Prints a table, writes
budgets.json and budgets.md and the plot of time against budget into --work:

    capture_budgets.py --tool build-ci/logo-capture --work DIR
        [--sizes 1920x1080,3840x2160] [--formats png,gif,webp,mp4,webm]
        [--budgets default,1.5G,1G] [--plot DIR]

Goals, judged per cell: the peak within the budget wherever the run is not
refused (a run over it makes the exit status 1), and at 1.5G at most twice
the default's time (shown, for the reader to judge: one run each).
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

import capture_bench
import plot_bench
from process_memory import SampledRun

GIB = 1024 ** 3


def budget_bytes(text):
    """Bytes of a --memory size with K, M or G (powers of 1024)."""
    units = {"K": 1024, "M": 1024 ** 2, "G": GIB}
    return round(float(text[:-1]) * units[text[-1].upper()])


def default_budget(tool, work):
    """The default budget's bytes, from the first line --verbose prints."""
    target = os.path.join(work, "budget-probe.png")
    result = subprocess.run([tool, "--verbose", "--size", "16x12", "--out", target],
                            capture_output=True, text=True, timeout=120, check=True)
    os.unlink(target)
    found = re.match(r"logo-capture: memory budget ([\d.]+) (GiB|MiB) ", result.stderr)
    if not found:
        raise RuntimeError(f"no budget in --verbose's lines: {result.stderr[:200]}")
    return round(float(found.group(1)) * (GIB if found.group(2) == "GiB" else 1024 ** 2))


def budget_run(tool, work, size, fmt, budget, timeout):
    """One whole run at the budget ("default" or a --memory size): seconds and peak
    Pss, or refused with the tool's line."""
    scratch = os.path.join(work, f"budget-{size}-{fmt}")
    os.makedirs(scratch, exist_ok=True)
    if fmt == "png":
        args = ["--steps", f"0:{capture_bench.FLIGHT_FRAMES - 1}", "--out", scratch]
    else:
        args = ["--animate", "--out", os.path.join(scratch, f"flight.{fmt}")]
    memory = [] if budget == "default" else ["--memory", budget]
    run = SampledRun([tool, *args, "--size", size, "--quiet", *memory], timeout=timeout)
    written = capture_bench.output_bytes(scratch)
    subprocess.run(["rm", "-rf", scratch], check=True)
    if run.status == 1 and "is too small for pictures of" in run.stderr:
        return {"refused": run.stderr.strip()}
    if run.status != 0:
        raise RuntimeError(f"{fmt} at {size} under {budget} exited with {run.status}: "
                           f"{run.stderr.strip()[-300:]}")
    return {"seconds": run.seconds, "peak_pss_kb": run.peak_pss_kb, "bytes": written}


def over_budget(results, default_bytes):
    """"SIZE FORMAT BUDGET" of every run whose peak passed its budget."""
    return [f"{size} {fmt} {budget}" for size, formats in results.items()
            for fmt, cells in formats.items() for budget, cell in cells.items()
            if "peak_pss_kb" in cell and cell["peak_pss_kb"] * 1024 >
            (default_bytes if budget == "default" else budget_bytes(budget))]


def report(results, default_bytes):
    lines = [f"Default budget here: {default_bytes / GIB:.2f} GiB.", "",
             "| size | format | budget | s | peak Pss MiB | within | time / default's |",
             "|---|---|---|---|---|---|---|"]
    for size, formats in results.items():
        for fmt, cells in formats.items():
            base = cells.get("default", {}).get("seconds")
            for budget, cell in cells.items():
                if "refused" in cell:
                    lines.append(f"| {size} | {fmt} | {budget} | refused | | | |")
                    continue
                limit = default_bytes if budget == "default" else budget_bytes(budget)
                within = "yes" if cell["peak_pss_kb"] * 1024 <= limit else "NO"
                ratio = f"{cell['seconds'] / base:.2f}" if base else ""
                lines.append(f"| {size} | {fmt} | {budget} | {cell['seconds']:.2f} | "
                             f"{cell['peak_pss_kb'] / 1024:.0f} | {within} | {ratio} |")
    return lines


def budgets_section(tool, work, sizes=("1920x1080", "3840x2160"),
                    formats=("png", "gif", "webp", "mp4", "webm"),
                    budgets=("default", "1.5G", "1G"), plot=None, timeout=900):
    """Every cell's run, the table printed and written with budgets.json and the
    plot into work; 1 when a run's peak passed its budget, else 0."""
    os.makedirs(work, exist_ok=True)
    default_bytes = default_budget(tool, work)
    results = {}
    for size in sizes:
        for fmt in formats:
            for budget in budgets:
                cell = budget_run(tool, work, size, fmt, budget, timeout)
                results.setdefault(size, {}).setdefault(fmt, {})[budget] = cell
                shown = cell.get("refused") or (f"{cell['seconds']:.2f} s, "
                                                f"{cell['peak_pss_kb'] / 1024:.0f} MiB")
                print(f"capture_budgets: {size} {fmt} {budget}: {shown}", flush=True)
    load = "load average (1, 5, 15 min): %.1f %.1f %.1f" % os.getloadavg()
    text = "\n".join(report(results, default_bytes) + ["", load])
    print(text)
    with open(os.path.join(work, "budgets.json"), "w") as out:
        json.dump({"default_bytes": default_bytes, "sizes": results}, out, indent=1)
    with open(os.path.join(work, "budgets.md"), "w") as out:
        out.write(text + "\n")
    path = plot_bench.budget_time_plot({"default_bytes": default_bytes, "sizes": results},
                                       plot or work)
    print(f"capture_budgets: wrote {path}")
    over = over_budget(results, default_bytes)
    if over:
        print(f"capture_budgets: peak over the budget: {', '.join(over)}")
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", help="where the results go (default: a new temporary one)")
    parser.add_argument("--sizes", default="1920x1080,3840x2160")
    parser.add_argument("--formats", default="png,gif,webp,mp4,webm")
    parser.add_argument("--budgets", default="default,1.5G,1G")
    parser.add_argument("--plot", help="directory for the plot (default: --work)")
    parser.add_argument("--timeout", type=float, default=900)
    options = parser.parse_args()
    work = options.work or tempfile.mkdtemp(prefix="capture-budgets-")
    return budgets_section(options.tool, work, options.sizes.split(","),
                           options.formats.split(","), options.budgets.split(","),
                           options.plot, options.timeout)


if __name__ == "__main__":
    sys.exit(main())
