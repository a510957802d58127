"""Reading what the LD_PRELOAD probes write: the swap timer's summary, its live
swap counter, and the allocation counter's counts. Used by run_bench.py."""

import mmap
import os
import struct


class SwapLog:
    """The swap timer's summary: swap timestamps and resident-size samples (ns, kB)."""

    def __init__(self, path):
        self.loaded = None
        self.swaps = 0
        self.stamps = []
        self.rss = []  # (swap, time, rss_kb, anonymous_kb)
        self.complete = False
        with open(path) as summary:
            for line in summary:
                fields = line.split()
                if not fields:
                    continue
                if fields[0] == "t":
                    self.stamps.append(int(fields[1]))
                elif fields[0] == "rss":
                    self.rss.append(tuple(int(value) for value in fields[1:5]))
                elif fields[0] == "loaded":
                    self.loaded = int(fields[1])
                elif fields[0] == "swaps":
                    self.swaps = int(fields[1])
                elif fields[0] == "end":
                    self.complete = True

    def intervals(self, begin, end):
        """Intervals (ns) between successive swaps that both fall in [begin, end]."""
        inside = [t for t in self.stamps if begin <= t <= end]
        return [b - a for a, b in zip(inside, inside[1:])]


class LiveCounter:
    """The swap count as the running program last wrote it."""

    def __init__(self, path):
        self.path = path
        with open(path, "wb") as counter:
            counter.write(b"\0" * 8)
        self._file = open(path, "r+b")
        self._map = mmap.mmap(self._file.fileno(), 8)

    def value(self):
        return struct.unpack_from("<Q", self._map, 0)[0]

    def close(self):
        self._map.close()
        self._file.close()
        os.unlink(self.path)


def read_alloc_counts(path):
    """(frames, allocations by the program itself, allocations by anyone, per object)."""
    frames, per_object, unattributed = 0, {}, 0
    ours = 0
    with open(path) as counts:
        for line in counts:
            fields = line.split(None, 2)
            if fields[0] == "frames":
                frames = int(fields[1])
            elif fields[0] == "unattributed":
                unattributed = int(fields[1])
            elif fields[0] == "object":
                name = fields[2].strip()
                per_object[name] = int(fields[1])
                if name.endswith("(program)"):
                    ours = int(fields[1])
    return frames, ours, sum(per_object.values()) + unattributed, per_object
