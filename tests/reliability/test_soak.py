"""Soak: the real program left running for many frames must stay alive, keep
drawing, and hold its resident memory. The process stops itself every 1000
frames for a reading of VmRSS. ctest runs about 20,000 frames (label
reliability); scripts/soak.sh runs 200,000 or ten minutes.
"""

import time
import unittest

import reliability_support as support
from reliability_support import ARGS, xharness

PAGE_KIB = 4
PERIOD = 1000


class SoakTest(unittest.TestCase):
    def test_memory_holds_and_frames_keep_coming(self):
        last_frame, time_limit = (200000, 600.0) if ARGS.long else (20000, 240.0)
        probe = support.Probe(support.work_dir("soak"), stop_every=PERIOD)
        readings = []
        support.phase(f"soak: {last_frame} frames or {time_limit:.0f} s, resident memory read "
                      f"every {PERIOD} frames", f"at most {time_limit:.0f} s")
        with xharness.XServer() as server:
            # glibc hands the top of its heap back and takes it again as Mesa's
            # per-frame allocations come and go, which moves VmRSS by up to 128
            # KiB either way; with no trimming VmRSS is the heap's high-water mark.
            env = probe.env(server, GLIBC_TUNABLES="glibc.malloc.trim_threshold=1073741824")
            program = support.start(server, probe, env=env)
            try:
                start_time = time.monotonic()
                while True:
                    # Each stop must come within 30 s: frames keep coming.
                    support.wait_stopped(program, timeout=30.0)
                    readings.append((probe.frames(), support.resident_kib(program.proc.pid),
                                     support.mapping_rss(program.proc.pid)))
                    if readings[-1][0] >= last_frame or \
                            time.monotonic() - start_time >= time_limit:
                        break
                    program.cont()
                elapsed = time.monotonic() - start_time
                program.cont()
                probe.wait_frames(readings[-1][0] + 10, program)
                program.key("Escape")
                self.assertEqual(program.wait_exit(30), 0)
            finally:
                program.kill()
        (first_frame, first, first_maps), (end_frame, last, last_maps) = readings[0], readings[-1]
        rises = [(frame, kib - previous) for (_, previous, _), (frame, kib, _)
                 in zip(readings, readings[1:]) if kib > previous]
        print(f"soak: {end_frame} frames, {(end_frame - first_frame) / elapsed:.0f} frames/s; "
              f"VmRSS {first} KiB at frame {first_frame}, {last} KiB at frame {end_frame} "
              f"({last - first:+d} KiB); rises (frame, KiB): {rises}", flush=True)
        self.assertEqual(first_frame, PERIOD)
        self.assertGreaterEqual(end_frame, min(last_frame, 10 * int(time_limit)))
        grown = "\n".join(support.grown_mappings(first_maps, last_maps))
        # Measured: with 8 or more cores VmRSS does not move by a single page over
        # 200,000 frames. On 2 cores the heap that Mesa, Xlib and freeglut share
        # reaches new high-water marks in a few steps of one to seven pages up
        # to about frame 41,000 (56 KiB in all) and never again. A leak keeps
        # rising: it would pass that bound or, in the long run, rise late.
        self.assertLessEqual(last - first, 16 * PAGE_KIB,
                             f"VmRSS moved from {first} to {last} KiB, rises {rises}:\n{grown}")
        if ARGS.long:
            late = [(frame, kib) for frame, kib in rises if frame > end_frame // 2]
            self.assertEqual(late, [], f"VmRSS still rose in the second half:\n{grown}")


if __name__ == "__main__":
    support.main()
