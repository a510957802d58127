"""The capture section of the bench: logo-capture's whole runs against their floor and the limit.

For each size and format (a --steps 0:237 PNG sequence, the --animate GIF and
WebP) the tool runs twice: whole, and as its floor with encoding switched off
(LOGO_CAPTURE_RENDER_ONLY=1, a switch only the bench's build of the tool,
logo-capture-bench, takes: every frame is rendered and read back, nothing is
encoded or written). Each run is timed from
spawn to exit (wall clock) with its CPU time from wait4 (its drawing helpers'
included), its peak resident size: the largest sum over the tool and its
helpers, read from /proc every 10 ms, or wait4's largest single process if
that is more, and its peak proportional set size (Pss: each shared page
counted once over all processes, split among those that map it), summed the
same way from smaps_rollup at the same moments. The limit is 238 times the limit program's median frame interval at
the same size, measured by run_bench just before each format's two runs. Used by
run_bench.py (full run and smoke).
"""

import os
import shutil

from process_memory import SampledRun

FLIGHT_FRAMES = 238  # steps 0 to 237
FORMATS = ("png", "gif", "webp")


def run_timed(command, env, timeout):
    """(wall seconds, CPU seconds, peak resident kB, peak Pss kB) of one run, which must
    succeed."""
    run = SampledRun(command, env, timeout)
    if run.status != 0:
        raise RuntimeError(f"{' '.join(command)} exited with {run.status}: {run.stderr[-300:]}")
    return run.seconds, run.usage.ru_utime + run.usage.ru_stime, run.peak_kb, run.peak_pss_kb


def output_bytes(path):
    if os.path.isdir(path):
        return sum(os.path.getsize(os.path.join(path, name)) for name in os.listdir(path))
    return os.path.getsize(path) if os.path.exists(path) else 0


def capture_run(tool, work, size, fmt, render_only, timeout):
    """One run of the tool for the format at the size: its times and output size."""
    scratch = os.path.join(work, f"capture-{size[0]}x{size[1]}-{fmt}")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    if fmt == "png":
        out = scratch
        args = ["--steps", f"0:{FLIGHT_FRAMES - 1}"]
    else:
        out = os.path.join(scratch, f"flight.{fmt}")
        args = ["--animate"]
    env = dict(os.environ, LOGO_CAPTURE_RENDER_ONLY="1" if render_only else "0")
    wall, cpu, peak, peak_pss = run_timed([tool, *args, "--size", f"{size[0]}x{size[1]}", "--quiet",
                                 "--out", out], env, timeout)
    written = output_bytes(out)
    shutil.rmtree(scratch)
    return {"seconds": wall, "cpu_seconds": cpu, "peak_kb": peak, "peak_pss_kb": peak_pss,
            "bytes": written}


def capture_section(tool, work, sizes, limit_frame_ns, formats=FORMATS, timeout=600):
    """Per size ("WxH") and format: the whole run, its floor, the limit and the ratios.

    limit_frame_ns(size) measures the limit program's median frame interval at
    the size; it is called right before each format's two runs, so the three
    figures of a ratio come from the same minute of a shared machine."""
    results = {}
    for size in sizes:
        cells = {}
        for fmt in formats:
            frame_ns = limit_frame_ns(size)
            limit = FLIGHT_FRAMES * frame_ns / 1e9
            floor = capture_run(tool, work, size, fmt, True, timeout)
            whole = capture_run(tool, work, size, fmt, False, timeout)
            cells[fmt] = {"whole": whole, "render_only": floor, "limit_seconds": limit,
                          "limit_frame_ms": frame_ns / 1e6,
                          "whole_over_limit": whole["seconds"] / limit,
                          "whole_over_render_only": whole["seconds"] / floor["seconds"],
                          "render_only_over_limit": floor["seconds"] / limit}
        results[f"{size[0]}x{size[1]}"] = {"formats": cells}
    return results


def report_capture(results):
    lines = ["| size | format | whole s | CPU s | render-only s | limit s | whole/limit | "
             "whole/render-only | file MB | peak RSS MB | peak Pss MB |", "|---" * 11 + "|"]
    for size, entry in results.items():
        for fmt, cell in entry["formats"].items():
            whole = cell["whole"]
            lines.append(
                f"| {size} | {fmt} | {whole['seconds']:.2f} | {whole['cpu_seconds']:.1f} | "
                f"{cell['render_only']['seconds']:.2f} | {cell['limit_seconds']:.2f} | "
                f"{cell['whole_over_limit']:.2f} | {cell['whole_over_render_only']:.2f} | "
                f"{whole['bytes'] / 1e6:.2f} | {whole['peak_kb'] / 1024:.0f} | "
                f"{whole.get('peak_pss_kb', 0) / 1024:.0f} |")
    return lines


def worst_ratios(results):
    """The largest whole/limit of each format over the sizes, in the order measured."""
    worst = {}
    for entry in results.values():
        for fmt, cell in entry["formats"].items():
            worst[fmt] = max(worst.get(fmt, 0.0), cell["whole_over_limit"])
    return worst


def verdict(results, goal):
    """The summary's words for the capture: each format's worst ratio against 1.3.

    goal(met, bound) gives the "(goal ...: met)" words of the bench's summary."""
    return "capture whole run/limit at most " + ", ".join(
        f"{ratio:.2f} for {fmt.upper() if fmt != 'webp' else 'WebP'} {goal(ratio <= 1.3, '≤1.3')}"
        for fmt, ratio in worst_ratios(results).items())
