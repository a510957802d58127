"""Soak: the real program left running for many frames must stay alive, keep
drawing, and hold its resident memory: the figure after the last frame equals
the one after the first thousand within two pages. ctest runs about 20,000
frames (label reliability); scripts/soak.sh runs 200,000 or ten minutes.
"""

import signal
import time
import unittest

import reliability_support as support
from reliability_support import ARGS, xharness

PAGE_KIB = 4


class SoakTest(unittest.TestCase):
    def test_memory_holds_and_frames_keep_coming(self):
        last_frame, time_limit = (200000, 600.0) if ARGS.long else (20000, 240.0)
        probe = support.Probe(support.work_dir("soak"), stops=[1000])
        with xharness.XServer() as server:
            program = support.start(server, probe)
            try:
                support.wait_stopped(program)
                first = support.resident_kib(program.proc.pid)
                start_frames, start_time = probe.frames(), time.monotonic()
                program.cont()
                # Frames keep coming: the count must move in every window of a few seconds.
                seen, seen_at = start_frames, start_time
                while True:
                    now, frames = time.monotonic(), probe.frames()
                    if frames >= last_frame or now - start_time >= time_limit:
                        break
                    if frames > seen:
                        seen, seen_at = frames, now
                    self.assertLess(now - seen_at, 10.0, f"no frame for 10 s after frame {seen}")
                    self.assertIsNone(program.proc.poll(), "the program ended")
                    time.sleep(0.05)
                program.stop()
                support.wait_stopped(program)
                end_frames, elapsed = probe.frames(), time.monotonic() - start_time
                last = support.resident_kib(program.proc.pid)
                program.cont()
                probe.wait_frames(end_frames + 10, program)
                program.key("Escape")
                self.assertEqual(program.wait_exit(30), 0)
            finally:
                program.kill()
        rate = (end_frames - start_frames) / elapsed
        print(f"soak: {end_frames} frames, {rate:.0f} frames/s; VmRSS {first} KiB at frame "
              f"1000, {last} KiB at frame {end_frames} ({last - first:+d} KiB)", flush=True)
        self.assertGreaterEqual(end_frames, min(last_frame, 1000 + 10 * int(time_limit)))
        self.assertLessEqual(abs(last - first), 2 * PAGE_KIB,
                             f"resident memory moved from {first} to {last} KiB")


if __name__ == "__main__":
    support.main()
