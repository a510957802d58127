#!/usr/bin/env python3
"""The long trials of logo-capture's commit, run by hand (not by ctest):

- kill trials: a set of 238 frames rewrites one of 200, and gets SIGKILL or
  SIGTERM either at a random step of its commit (stopped there by the
  commit_pause preload) or after a random delay; then a single picture is
  written into the directory as the next run. The directory must then hold
  the whole earlier set or the whole new one, frame for frame by hash, and
  no file of the tool's own.
- concurrent trials: ten runs (--restarts 0 to 9) into one directory at
  once; every run must exit 0 with nothing on standard error, and the set
  left must be one run's own, frame for frame.

Usage:
    commit_trials.py --tool LOGO_CAPTURE --commit-pause LIBRARY --out-dir DIR
                     [--kills N] [--concurrent N] [--jobs J] [--seed S]
Prints the count of each outcome; exits 1 if any trial left a mixed set,
debris or a run whose status was wrong.
"""

import argparse
import collections
import concurrent.futures
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The fault tests' own reading of a directory, with the harness they need.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "support", "harness"))
from test_faults import contents  # noqa: E402

EARLIER = ("--steps", "0:199", "--size", "40x30")
NEW = ("--steps", "0:237", "--size", "40x30", "--restarts", "1")
OWN_PREFIX = ".logo-capture-"


def write_set(tool, directory, args):
    os.makedirs(directory, exist_ok=True)
    subprocess.run([tool, *args, "--out", directory], check=True, capture_output=True)
    return contents(directory)


def wait_stopped(process, limit=60):
    """Waits for the run to stop itself (state T) or end; True if stopped."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        try:
            with open(f"/proc/{process.pid}/stat") as stat:
                if stat.read().rpartition(")")[2].split()[0] == "T":
                    return True
        except OSError:
            return False
        time.sleep(0.005)
    raise RuntimeError("the run neither stopped nor ended within a minute")


def kill_trial(options, earlier_dir, sets, rng):
    """One kill trial; returns (how the signal came, outcome)."""
    number = rng.choice((signal.SIGKILL, signal.SIGTERM))
    env = dict(os.environ)
    # At a random step of the commit: the k-th link, rename or removal of a
    # second name; or, a third of the time, after a random delay.
    if rng.random() < 2 / 3:
        call = rng.choice(("linkat", "renameat", "unlinkat"))
        nth = rng.randint(1, 200 if call != "renameat" else 238)
        env.update(LD_PRELOAD=options.commit_pause, LOGO_STOP_CALL=call, LOGO_STOP_NTH=str(nth))
        if call == "unlinkat":
            env["LOGO_STOP_SUFFIX"] = ".old"
        how = f"{number.name} at {call}"
    else:
        call = None
        how = f"{number.name} after a delay"
    with tempfile.TemporaryDirectory(dir=options.out_dir) as directory:
        for name in os.listdir(earlier_dir):
            shutil.copy2(os.path.join(earlier_dir, name), directory)
        process = subprocess.Popen([options.tool, *NEW, "--out", directory], env=env,
                                   stderr=subprocess.DEVNULL)
        if call:
            stopped = wait_stopped(process)
        else:
            time.sleep(rng.uniform(0, 0.6))
            stopped = False
        process.send_signal(number)
        if stopped:
            process.send_signal(signal.SIGCONT)
        status = process.wait(60)
        after_run = contents(directory)
        next_run = subprocess.run([options.tool, "--out", os.path.join(directory, "next.png")],
                                  capture_output=True)
        after = contents(directory)
        after.pop("next.png", None)
        if next_run.returncode != 0:
            return how, "next run failed"
        if any(name.startswith(OWN_PREFIX) for name in after):
            return how, "debris"
        if after not in (sets["earlier"], sets["new"]):
            return how, "mixed set"
        # The killed run's own status: 0 only with its set in place, and an
        # interruption that ends it by the signal leaves the earlier set whole.
        if status == 0 and after_run != sets["new"]:
            return how, "status 0 without the new set (wrong)"
        if status == -signal.SIGTERM and after_run != sets["earlier"]:
            return how, "ended by SIGTERM without the earlier set (wrong)"
        return how, "earlier set" if after == sets["earlier"] else "new set"


def concurrent_trial(options, references):
    with tempfile.TemporaryDirectory(dir=options.out_dir) as directory:
        runs = [subprocess.Popen([options.tool, "--steps", "0:237", "--size", "40x30",
                                  "--restarts", str(r), "--out", directory],
                                 stderr=subprocess.PIPE) for r in range(10)]
        results = [(run.communicate(timeout=300)[1], run.returncode) for run in runs]
        final = contents(directory)
    if any(status != 0 or message for message, status in results):
        return "a run failed"
    return "one run's whole set" if final in references else "mixed set"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--commit-pause", required=True)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--kills", type=int, default=200)
    parser.add_argument("--concurrent", type=int, default=40)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    os.makedirs(options.out_dir, exist_ok=True)
    bad = False
    with tempfile.TemporaryDirectory(dir=options.out_dir) as scratch:
        sets = {"earlier": write_set(options.tool, os.path.join(scratch, "earlier"), EARLIER),
                "new": write_set(options.tool, os.path.join(scratch, "new"), NEW)}
        started = time.monotonic()
        outcomes = collections.Counter()
        with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
            trials = [pool.submit(kill_trial, options, os.path.join(scratch, "earlier"), sets,
                                  random.Random(options.seed * 100003 + i))
                      for i in range(options.kills)]
            for trial in trials:
                outcomes[trial.result()] += 1
        print(f"{options.kills} kill trials in {time.monotonic() - started:.0f} s:")
        for (how, outcome), count in sorted(outcomes.items()):
            print(f"  {how}: {outcome} x{count}")
            bad |= outcome not in ("earlier set", "new set")
        references = [write_set(options.tool, os.path.join(scratch, f"r{r}"),
                                ("--steps", "0:237", "--size", "40x30", "--restarts", str(r)))
                      for r in range(10)]
        started = time.monotonic()
        concurrent_outcomes = collections.Counter(
            concurrent_trial(options, references) for _ in range(options.concurrent))
        print(f"{options.concurrent} ten-way concurrent trials in "
              f"{time.monotonic() - started:.0f} s:")
        for outcome, count in sorted(concurrent_outcomes.items()):
            print(f"  {outcome} x{count}")
            bad |= outcome != "one run's whole set"
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
