#!/usr/bin/python3
"""Performance bench of the logo program against its floor and its limit.

The floor opens the same window and only clears, flushes and swaps; the limit
replays the program's assembled frame from literal calls. Measured: frame
intervals at five window sizes in interleaved rounds (each program in its own
Xvfb, swaps timed by the swap-timer preload), instructions per steady frame split
by object (callgrind), time from exec to the first drawn frame, heap allocations
per steady frame by caller, resident memory over a long run, and the CPU
micro-benchmarks. Prints tables and a one-line summary; --smoke runs a short
version that checks the numbers are sane (for ctest), not that the timing goals
are met; it does require no allocation per frame by our code, which is a count.
"""

import argparse
import contextlib
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import callgrind_split
import capture_bench
import capture_budgets
import pictures_bench
import plot_bench
from probes import LiveCounter, SwapLog, read_alloc_counts
from xharness import TITLE, Program, XServer, poll

SIZES = [(300, 225), (640, 480), (1280, 960), (1920, 1080), (3840, 2160)]
CAPTURE_SIZES = [(300, 225), (1920, 1080), (3840, 2160)]
PAST_FLIGHT = 300  # swaps; the flight ends after 237 idle steps
FIRST_FRAME_SWAP = {"logo": 2, "floor": 1}  # the program swaps once before its first frame


class BenchError(Exception):
    pass


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def timer_env(server, targets, log, preload=(), **settings):
    libraries = [targets[name] for name in preload] + [targets["swap_timer"]]
    return server.env(LD_PRELOAD=":".join(libraries), LOGO_SWAP_LOG=log,
                      **{key: str(value) for key, value in settings.items()})


def run_to_exit(server, binary, env, timeout, args=()):
    proc = subprocess.run([binary, *args], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=timeout, text=True)
    if proc.returncode != 0:
        raise BenchError(f"{binary} exited with {proc.returncode}: {proc.stderr[-500:]}")


def programs(targets):
    listed = [("logo", targets["logo"], (), TITLE), ("limit", targets["limit"], (), TITLE),
              ("floor", targets["floor"], (), TITLE)]
    if shutil.which("glxgears"):
        listed.append(("glxgears", shutil.which("glxgears"), ("-samples", "4"), "glxgears"))
    return listed


# Frame cost -------------------------------------------------------------------------------

def frame_rates(targets, work, rounds, sizes, frames, max_seconds):
    """Per program and size: pooled intervals and per-round median intervals (ns).

    Every program runs in its own Xvfb, held with SIGSTOP while another is
    measured; a measurement resumes it, resizes its window, lets a few frames
    pass at the new size and then times `frames` swaps (or max_seconds)."""
    listed = programs(targets)
    running = {}
    with contextlib.ExitStack() as stack:
        for name, binary, args, title in listed:
            server = stack.enter_context(XServer(3840, 2160))
            counter = LiveCounter(os.path.join(work, f"{name}.count"))
            stack.callback(counter.close)
            log = os.path.join(work, f"{name}.swaps")
            env = timer_env(server, targets, log, LOGO_SWAP_COUNTER=counter.path)
            program = stack.enter_context(
                Program(server, binary, args, env, title=title, window_timeout=60.0))
            poll(lambda: counter.value() >= PAST_FLIGHT, 60, what=f"{name} past the flight")
            program.stop()
            running[name] = (program, counter, log)

        windows = {name: {size: [] for size in sizes} for name, *_ in listed}
        for round_number in range(rounds):
            for size in sizes:
                names = [name for name, *_ in listed]
                shift = round_number % len(names)
                for name in names[shift:] + names[:shift]:
                    program, counter, _ = running[name]
                    program.cont()
                    windows[name][size].append(
                        timed_window(program, counter, size, frames, max_seconds, name))
                    program.stop()

        results = {}
        for name, *_ in listed:
            program, _, log = running[name]
            program.cont()
            os.kill(program.proc.pid, signal.SIGTERM)
            program.wait_exit(20)
            swaps = SwapLog(log)
            if not swaps.complete:
                raise BenchError(f"{name}: swap summary incomplete")
            results[name] = {}
            for size in sizes:
                per_round = [swaps.intervals(b, e) for b, e in windows[name][size]]
                if min(len(r) for r in per_round) < 2:
                    raise BenchError(f"{name} at {size}: too few frames timed")
                pooled = [i for r in per_round for i in r]
                results[name][size] = {
                    "median": statistics.median(pooled), "p99": percentile(pooled, 0.99),
                    "rounds": [statistics.median(r) for r in per_round],
                    "frames": len(pooled)}
    return results


def timed_window(program, counter, size, frames, max_seconds, name):
    """(begin, end) in monotonic ns of a stretch of swaps at size: the window is
    resized, 5 frames pass at the new size, then frames more or max_seconds."""
    program.resize(*size)
    settled = counter.value() + 5
    poll(lambda: counter.value() >= settled, 60, what=f"{name} at {size}")
    begin, first = time.monotonic_ns(), counter.value()
    deadline = begin + int(max_seconds * 1e9)
    poll(lambda: counter.value() >= first + frames or time.monotonic_ns() >= deadline,
         max_seconds + 60, what=f"{name} frames at {size}")
    return begin, time.monotonic_ns()


def limit_frame_times(targets, work, sizes, frames=100, max_seconds=3.0):
    """The limit program's median frame interval (ns) at each size, from one run of it
    in its own Xvfb, resized from size to size; the capture section's reference."""
    log = os.path.join(work, "capture-limit.swaps")
    windows = {}
    with XServer(3840, 2160) as server:
        counter = LiveCounter(os.path.join(work, "capture-limit.count"))
        try:
            env = timer_env(server, targets, log, LOGO_SWAP_COUNTER=counter.path)
            with Program(server, targets["limit"], (), env, window_timeout=60.0) as program:
                poll(lambda: counter.value() >= PAST_FLIGHT, 60, what="limit past the flight")
                for size in sizes:
                    windows[size] = timed_window(program, counter, size, frames, max_seconds,
                                                 "limit")
                os.kill(program.proc.pid, signal.SIGTERM)
                program.wait_exit(20)
        finally:
            counter.close()
    swaps = SwapLog(log)
    if not swaps.complete:
        raise BenchError("limit: swap summary incomplete")
    times = {}
    for size, (begin, end) in windows.items():
        intervals = swaps.intervals(begin, end)
        if len(intervals) < 2:
            raise BenchError(f"limit at {size}: too few frames timed")
        times[size] = statistics.median(intervals)
    return times


def frame_ratio(results, name, reference, size):
    """Per-round cost ratios (median interval against median interval, same round)."""
    return [a / b for a, b in zip(results[name][size]["rounds"],
                                  results[reference][size]["rounds"])]


def quick_frames(targets, work, name, binary, last):
    """Intervals of swaps PAST_FLIGHT..last of one short run at the start size."""
    log = os.path.join(work, f"quick.{name}.swaps")
    with XServer() as server:
        run_to_exit(server, binary, timer_env(server, targets, log, LOGO_SWAP_EXIT_AFTER=last), 60)
    stamps = SwapLog(log).stamps[PAST_FLIGHT - 1:last]
    return [b - a for a, b in zip(stamps, stamps[1:])]


# Instructions -----------------------------------------------------------------------------

def instructions(targets, work, name, skip, frames):
    """Instructions per steady frame, by group, from one callgrind run."""
    binary = targets[name]
    out = os.path.join(work, f"callgrind.{name}")
    log = os.path.join(work, f"callgrind.{name}.swaps")
    with XServer() as server:
        # One rasteriser thread: the count then does not depend on the core count.
        env = timer_env(server, targets, log, LOGO_SWAP_CALLGRIND=f"{skip},{frames}",
                        LOGO_SWAP_EXIT_AFTER=skip + frames, LP_NUM_THREADS=0)
        run_to_exit(server, "valgrind", env, 600,
                    args=("--tool=callgrind", "--instr-atstart=no",
                          f"--callgrind-out-file={out}", binary))
    groups, per_object, total = callgrind_split.split(out + ".1", binary)
    if total is None or sum(groups.values()) != total:
        raise BenchError(f"callgrind split of {name} does not add up to its total")
    return {"frames": frames, "per_frame": total / frames,
            "groups": {g: c / frames for g, c in groups.items()},
            "objects": {o: c / frames for o, c in per_object.items()}}


# Start-up ---------------------------------------------------------------------------------

def startup(targets, work, runs):
    """Exec to first drawn frame (ns) of the program and the floor, interleaved."""
    log = os.path.join(work, "startup.swaps")
    times = {"logo": [], "floor": []}
    with XServer() as server:
        for run in range(runs + 1):  # run 0 warms the caches and is not counted
            for name in (["logo", "floor"] if run % 2 == 0 else ["floor", "logo"]):
                swap = FIRST_FRAME_SWAP[name]
                env = timer_env(server, targets, log, LOGO_SWAP_EXIT_AFTER=swap,
                                LOGO_SWAP_CAPACITY=16)
                with contextlib.suppress(FileNotFoundError):
                    os.unlink(log)
                begin = time.monotonic_ns()
                run_to_exit(server, targets[name], env, 60)
                if run > 0:
                    times[name].append(SwapLog(log).stamps[swap - 1] - begin)
    return times


# Memory -----------------------------------------------------------------------------------

def allocations(targets, work, name, frames):
    """(allocations per frame by the program's own code, by anyone) over steady frames."""
    log = os.path.join(work, f"alloc.{name}")
    swaps = os.path.join(work, f"alloc.{name}.swaps")
    with XServer() as server:
        env = timer_env(server, targets, swaps, preload=("alloc_counter",),
                        LOGO_ALLOC_LOG=log, LOGO_ALLOC_FRAMES=f"{PAST_FLIGHT},{frames}",
                        LOGO_SWAP_EXIT_AFTER=PAST_FLIGHT + frames + 1)
        run_to_exit(server, targets[name], env, 120)
    counted, ours, everyone, _ = read_alloc_counts(log)
    if counted != frames:
        raise BenchError(f"allocation count of {name} covers {counted} frames, not {frames}")
    return ours / frames, everyone / frames


def resident(targets, work, seconds, every):
    """Resident-size samples of the program over a run of the given length."""
    log = os.path.join(work, "resident.swaps")
    with XServer() as server:
        env = timer_env(server, targets, log, LOGO_SWAP_RSS_EVERY=every)
        with Program(server, targets["logo"], env=env) as program:
            begin = time.monotonic()
            poll(lambda: program.proc.poll() is not None or time.monotonic() - begin >= seconds,
                 seconds + 30, interval=0.2, what="the end of the memory run")
            if program.proc.poll() is not None:
                raise BenchError("the program ended during the memory run")
            os.kill(program.proc.pid, signal.SIGTERM)
            program.wait_exit(20)
    samples = [s for s in SwapLog(log).rss if s[0] >= PAST_FLIGHT]
    if len(samples) < 4:
        raise BenchError("too few resident-size samples")
    middle = samples[0][1] + (samples[-1][1] - samples[0][1]) / 2
    second = [s for s in samples if s[1] >= middle]
    return {"samples": len(samples), "first_kb": samples[0][2], "last_kb": samples[-1][2],
            "second_half_growth_kb": max(s[2] for s in second) - second[0][2],
            "second_half_anon_growth_kb": max(s[3] for s in second) - second[0][3],
            "frames": samples[-1][0], "seconds": (samples[-1][1] - samples[0][1]) / 1e9}


# Micro-benchmarks -------------------------------------------------------------------------

def micro(targets, min_time):
    if not targets.get("micro"):
        return {}
    out = subprocess.run([targets["micro"], "--benchmark_format=json",
                          f"--benchmark_min_time={min_time}"],
                         capture_output=True, text=True, timeout=120, check=True).stdout
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    return {b["name"]: b["real_time"] * scale[b["time_unit"]]
            for b in json.loads(out)["benchmarks"]}


# Reports ----------------------------------------------------------------------------------

def fps(interval_ns):
    return 1e9 / interval_ns


def spread(ratios):
    return f"{statistics.median(ratios):.3f} ({min(ratios):.2f}–{max(ratios):.2f})"


def report_frames(results, sizes):
    names = [n for n in ("floor", "limit", "logo", "glxgears") if n in results]
    lines = ["| size | " + " | ".join(f"{n} fps" for n in names) +
             " | logo p99 ms | limit p99 ms | logo/limit | logo/floor | frames |",
             "|---" * (len(names) + 6) + "|"]
    for size in sizes:
        cells = [f"{fps(results[n][size]['median']):.0f}" for n in names]
        lines.append(
            f"| {size[0]}x{size[1]} | " + " | ".join(cells) +
            f" | {results['logo'][size]['p99'] / 1e6:.2f} | {results['limit'][size]['p99'] / 1e6:.2f}"
            f" | {spread(frame_ratio(results, 'logo', 'limit', size))}"
            f" | {spread(frame_ratio(results, 'logo', 'floor', size))}"
            f" | {results['logo'][size]['frames']} |")
    return lines


def report_instructions(counts):
    lines = ["| program | instructions per frame | ours | GL/Mesa | GLUT | X11 | other |",
             "|---|---|---|---|---|---|---|"]
    for name, data in counts.items():
        total = data["per_frame"]
        cells = [f"{data['groups'][g] / total * 100:.2f}%" for g in callgrind_split.GROUPS]
        lines.append(f"| {name} | {total:,.0f} | " + " | ".join(cells) + " |")
    return lines


MISSED = []  # the goals this run missed, in the summary's words


def goal(met, text):
    """A goal as the summary states it: its bound and whether this run met it."""
    if not met:
        MISSED.append(text)
    return f"(goal {text}: {'met' if met else 'MISSED'})"


def missed_status(strict):
    """The exit status of a run whose summary is printed: 1 for a missed goal
    under --strict, with a line on what a miss means either way."""
    if not MISSED:
        return 0
    print(f"bench: {len(MISSED)} goal(s) MISSED at load average {os.getloadavg()[0]:.1f} on "
          f"{os.cpu_count()} cores; on a loaded machine a miss may be the load's, not the "
          "code's: run again on a quiet one" + ("" if strict else " (--strict: exit status 1)"))
    return 1 if strict else 0


def summary_line(frame_results, sizes, counts, times, alloc, memory, capture=None):
    parts = []
    if frame_results:
        ratios = [statistics.median(frame_ratio(frame_results, "logo", "limit", s)) for s in sizes]
        parts.append(f"frame logo/limit {min(ratios):.3f}–{max(ratios):.3f} "
                     f"{goal(max(ratios) <= 1.03, '≤1.03')}")
    if "logo" in counts:
        ours = counts["logo"]["groups"]["ours"] / counts["logo"]["per_frame"] * 100
        parts.append(f"our code {ours:.2f}% of a frame's instructions {goal(ours < 1, '<1%')}")
        if "limit" in counts:
            ratio = counts["logo"]["per_frame"] / counts["limit"]["per_frame"]
            parts.append(f"instructions logo/limit {ratio:.4f} {goal(ratio <= 1.02, '≤1.02')}")
    if times:
        ratio = statistics.median(times["logo"]) / statistics.median(times["floor"])
        parts.append(f"start-up logo/floor {ratio:.3f} {goal(ratio <= 1.07, '≤1.07')}")
    if alloc:
        parts.append(f"allocations per frame by our code {alloc['logo'][0]:g} "
                     f"{goal(alloc['logo'][0] == 0, '0')}")
    if memory:
        parts.append(f"resident growth in the second half {memory['second_half_growth_kb']} kB")
    if capture:
        parts.append(capture_bench.verdict(capture["sizes"], goal))
    return "bench: " + "; ".join(parts)


def phase(who, what, seconds):
    """One line saying what runs now and about how long it takes (measured here,
    15 cores; about twice as long on 2), so that a long run is never silent."""
    print(f"{who}: {what} (about {seconds:.0f} s) ...", flush=True)


def check(condition, message, failures):
    if not condition:
        failures.append(message)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--targets", required=True, help="bench_targets.json from the build")
    parser.add_argument("--work", help="directory for logs and results (default: a temp dir)")
    parser.add_argument("--smoke", action="store_true", help="short run with sanity checks")
    parser.add_argument("--strict", action="store_true",
                        help="exit status 1 when a goal of the summary is missed")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--startup-runs", type=int, default=20)
    parser.add_argument("--memory-seconds", type=float, default=60)
    parser.add_argument("--plots", help="directory for the plots (default: the run's directory)")
    parser.add_argument("--capture-only", action="store_true",
                        help="only the capture section (a few minutes)")
    parser.add_argument("--budgets-only", action="store_true",
                        help="only logo-capture's whole flight at the default budget, --memory "
                             "1.5G and 1G, every format at 1920x1080 and 3840x2160 (about 10 "
                             "minutes)")
    parser.add_argument("--pictures-only", action="store_true",
                        help="only the pictures section: logo-capture's GIF, WebP and videos "
                             "against ffmpeg, gifsicle, img2webp and gifski (about 10 minutes)")
    options = parser.parse_args()
    with open(options.targets) as listing:
        targets = json.load(listing)
    if options.work:
        os.makedirs(options.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix="bench.", dir=options.work)
    if options.capture_only:
        return capture_only(targets, work, options.strict)
    if options.budgets_only:
        if not targets.get("capture"):
            print("bench: logo-capture was not built")
            return 1
        return capture_budgets.budgets_section(targets["capture"], work, plot=options.plots)
    if options.pictures_only:
        if not targets.get("capture"):
            print("bench: logo-capture was not built")
            return 1
        return pictures_bench.pictures_section(targets["capture"], work)
    return smoke(targets, work) if options.smoke else full(targets, work, options)


def in_background(function, *args):
    """Runs function(*args) on a thread; the returned callable joins and returns its result."""
    box = {}

    def run():
        try:
            box["value"] = function(*args)
        except Exception as error:  # handed to the joining caller
            box["error"] = error
    thread = threading.Thread(target=run)
    thread.start()

    def join():
        thread.join()
        if "error" in box:
            raise box["error"]
        return box["value"]
    return join


def measure_capture(targets, work):
    """The capture section, or None when logo-capture was not built."""
    if not targets.get("capture"):
        return None
    phase("bench", "capture: at 3 sizes, for PNG, GIF and WebP, the limit, then logo-capture "
          "render-only and whole", 240)
    load_before = os.getloadavg()[0]
    sizes = capture_bench.capture_section(
        targets["capture"], work, CAPTURE_SIZES,
        lambda size: limit_frame_times(targets, work, [size])[size])
    return {"load_before": load_before, "sizes": sizes, "load_after": os.getloadavg()[0]}


def capture_lines(capture):
    lines = ["## Capture: whole runs against the render-only floor and the limit "
             "(238 frames: --steps 0:237 PNG, --animate GIF and WebP)", ""]
    lines += capture_bench.report_capture(capture["sizes"])
    lines += ["", f"Load average (1 min) {capture['load_before']:.1f} before the capture "
              f"section, {capture['load_after']:.1f} after, on {os.cpu_count()} cores."]
    return lines


def capture_only(targets, work, strict):
    capture = measure_capture(targets, work)
    if capture is None:
        print("bench: logo-capture was not built")
        return 1
    with open(os.path.join(work, "capture.json"), "w") as out:
        json.dump(capture, out, indent=1)
    text = "\n".join(capture_lines(capture) + [
        "", "bench: " + capture_bench.verdict(capture["sizes"], goal)])
    print(text)
    with open(os.path.join(work, "capture.md"), "w") as out:
        out.write(text + "\n")
    return missed_status(strict)


def full(targets, work, options):
    began = time.monotonic()
    phase("bench", f"frame intervals, {options.rounds} interleaved rounds", 25 * options.rounds)
    frames = frame_rates(targets, work, options.rounds, SIZES, frames=150, max_seconds=2.0)
    phase("bench", f"start-up, {options.startup_runs} interleaved runs",
          0.5 * options.startup_runs + 2)
    times = startup(targets, work, options.startup_runs)
    # Instruction counts and memory do not depend on timing, so they run side by side.
    phase("bench", f"callgrind, allocations and a {options.memory_seconds:g}-second memory run",
          options.memory_seconds + 20)
    joins = {name: in_background(instructions, targets, work, name, PAST_FLIGHT, 20)
             for name in ("logo", "limit")}
    memory = resident(targets, work, options.memory_seconds, 500)
    alloc = {name: allocations(targets, work, name, 500) for name in ("logo", "limit", "floor")}
    counts = {name: join() for name, join in joins.items()}
    phase("bench", "micro-benchmarks", 3)
    micros = micro(targets, 0.2)
    capture = measure_capture(targets, work)

    results = {"sizes": [f"{w}x{h}" for w, h in SIZES],
               "frames": {name: {f"{w}x{h}": cell for (w, h), cell in per_size.items()}
                          for name, per_size in frames.items()}}
    if capture:
        # results["capture"]["sizes"]["WxH"]["formats"][png|gif|webp]: "whole" and
        # "render_only" runs (seconds, cpu_seconds, peak_kb, peak_pss_kb, bytes), "limit_seconds" and
        # the ratios whole_over_limit, whole_over_render_only, render_only_over_limit.
        results["capture"] = capture
    with open(os.path.join(work, "results.json"), "w") as out:
        json.dump(results, out, indent=1)
    plots = plot_bench.plot_all(results, options.plots or work)

    lines = ["## Frame cost (median fps; ratios: median of per-round cost ratios, range)", ""]
    lines += report_frames(frames, SIZES)
    lines += ["", f"![Frame time against window size]({os.path.basename(plots['frames'])})"]
    lines += ["", "## Instructions per steady frame (callgrind, 300x225)", ""]
    lines += report_instructions(counts)
    logo_start = statistics.median(times["logo"])
    floor_start = statistics.median(times["floor"])
    lines += ["", "## Start-up: exec to first drawn frame (median of "
              f"{len(times['logo'])} interleaved runs)", "",
              "| logo ms | floor ms | logo/floor |", "|---|---|---|",
              f"| {logo_start / 1e6:.1f} | {floor_start / 1e6:.1f} | "
              f"{logo_start / floor_start:.3f} |"]
    lines += ["", "## Memory", "",
              "| program | heap allocations per steady frame: own code | all callers |",
              "|---|---|---|"]
    lines += [f"| {name} | {ours:g} | {everyone:g} |" for name, (ours, everyone) in alloc.items()]
    lines += ["", f"Resident size of logo over {memory['seconds']:.0f} s ({memory['frames']} frames, "
              f"{memory['samples']} samples): {memory['first_kb']} kB after the flight, "
              f"{memory['last_kb']} kB at the end; growth within the second half "
              f"{memory['second_half_growth_kb']} kB (anonymous "
              f"{memory['second_half_anon_growth_kb']} kB)."]
    if micros:
        frame_ns = frames["limit"][SIZES[0]]["median"]
        lines += ["", "## Micro-benchmarks (share: of the limit's median frame interval "
                  "at 300x225)", "", "| benchmark | ns | share of a frame |", "|---|---|---|"]
        lines += [f"| {name} | {ns:,.0f} | {ns / frame_ns * 100:.2f}% |"
                  for name, ns in micros.items()]
    if capture:
        lines += [""] + capture_lines(capture)
        lines += ["", f"![logo-capture's run time against its render limit]"
                  f"({os.path.basename(plots['capture'])})"]
    lines += ["", summary_line(frames, SIZES, counts, times, alloc, memory, capture)]
    text = "\n".join(lines)
    print(text)
    with open(os.path.join(work, "results.md"), "w") as out:
        out.write(text + "\n")
    print(f"bench: done in {time.monotonic() - began:.0f} s; logs, results.md and results.json "
          f"in {work}, plots in {options.plots or work}")
    return missed_status(options.strict)


def smoke(targets, work):
    failures = []
    phase("bench smoke", "callgrind through the flight, in the background", 25)
    counting = in_background(instructions, targets, work, "logo", 240, 3)
    last = PAST_FLIGHT + 100
    phase("bench smoke", f"{last} frames each of logo and limit", 4)
    logo = quick_frames(targets, work, "logo", targets["logo"], last)
    limit = quick_frames(targets, work, "limit", targets["limit"], last)
    check(len(logo) == 100 and len(limit) == 100, "100 steady intervals each", failures)
    check(min(logo + limit) > 0, "swap timestamps increase", failures)
    ratio = statistics.median(logo) / statistics.median(limit)
    check(0.1 < ratio < 10, f"logo/limit frame ratio {ratio:.3f} is sane", failures)
    phase("bench smoke", "start-up, allocations and micro-benchmarks", 4)
    times = startup(targets, work, 2)
    check(all(0 < t < 30e9 for t in times["logo"] + times["floor"]), "start-up times", failures)
    ours, everyone = allocations(targets, work, "logo", 30)
    # A count, not a timing: the program's own code allocates nothing per frame.
    check(ours == 0 and everyone >= ours, f"allocations per frame by our code {ours:g}", failures)
    micros = micro(targets, 0.01)
    if targets.get("micro"):
        check(len(micros) == 4 and all(ns > 0 for ns in micros.values()), "micro-benchmarks",
              failures)
    if targets.get("capture"):
        phase("bench smoke", "logo-capture at 300x225, whole and render-only, PNG, GIF, WebP", 15)
        size = CAPTURE_SIZES[0]
        cells = capture_bench.capture_section(targets["capture"], work, [size],
                                              lambda _: statistics.median(limit), timeout=120)
        for fmt, cell in cells[f"{size[0]}x{size[1]}"]["formats"].items():
            check(cell["whole"]["bytes"] > 0 and cell["render_only"]["bytes"] == 0,
                  f"capture {fmt}: the whole run writes, the render-only run does not", failures)
            check(0.02 < cell["whole_over_limit"] < 50,
                  f"capture {fmt} whole/limit {cell['whole_over_limit']:.2f} is sane", failures)
        print("\n".join(capture_bench.report_capture(cells)))
    phase("bench smoke", "waiting for callgrind", 15)
    counts = {"logo": counting()}
    share = counts["logo"]["groups"]["ours"] / counts["logo"]["per_frame"]
    check(1e5 < counts["logo"]["per_frame"] < 1e10, "instructions per frame", failures)
    check(0 < share < 0.5, f"our share of the instructions {share:.4f}", failures)
    print(f"frame logo/limit {ratio:.3f}; start-up logo/floor "
          f"{statistics.median(times['logo']) / statistics.median(times['floor']):.3f}; "
          f"allocations per frame ours {ours:g}, all {everyone:g}")
    print("\n".join(report_instructions(counts)))
    for failure in failures:
        print(f"bench smoke: FAILED: {failure}")
    if failures:
        print(f"bench smoke: failed (logs in {work})")
        return 1
    shutil.rmtree(work)
    print("bench smoke: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
