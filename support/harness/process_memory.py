"""The memory of a process and its children, sampled from /proc while it runs:
summed resident size (VmRSS of status) and summed proportional set size (Pss
of smaps_rollup: each shared page counted once over all processes, split
among those that map it), both in kB. Used by the capture bench and the
capture tests that hold a run to its memory budget.
"""

import os
import subprocess
import time

from xharness import child_pids


def proc_kb(pid, name, field):
    """The kB of field ("VmRSS:" in status, "Pss:" in smaps_rollup) of /proc/<pid>/<name>,
    0 once the process has gone."""
    try:
        with open(f"/proc/{pid}/{name}") as f:
            for line in f:
                if line.startswith(field):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_memory_kb(pid):
    """(resident, proportional) kB of the process and its children (the tool's drawing
    helpers), each summed over them."""
    pids = [pid, *child_pids(pid)]
    return (sum(proc_kb(p, "status", "VmRSS:") for p in pids),
            sum(proc_kb(p, "smaps_rollup", "Pss:") for p in pids))


class SampledRun:
    """One run of command, its memory sampled every 10 ms until it ends: wall
    seconds, exit status, wait4's resource usage, peak summed resident and
    proportional kB, and its standard error. A run past timeout seconds is
    killed and raises RuntimeError."""

    def __init__(self, command, env=None, timeout=600):
        began = time.monotonic()
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        self.peak_kb = 0
        self.peak_pss_kb = 0
        while True:
            pid, status, self.usage = os.wait4(process.pid, os.WNOHANG)
            if pid != 0:
                break
            resident, proportional = tree_memory_kb(process.pid)
            self.peak_kb = max(self.peak_kb, resident)
            self.peak_pss_kb = max(self.peak_pss_kb, proportional)
            if time.monotonic() - began > timeout:
                process.kill()
                os.wait4(process.pid, 0)
                process.stderr.close()
                raise RuntimeError(f"{' '.join(command)} took more than {timeout} s")
            time.sleep(0.01)
        self.seconds = time.monotonic() - began
        self.status = os.waitstatus_to_exitcode(status)
        self.stderr = process.stderr.read().decode(errors="replace")
        process.stderr.close()
        # wait4's largest single process, where that is more than any sum seen.
        self.peak_kb = max(self.peak_kb, self.usage.ru_maxrss)
