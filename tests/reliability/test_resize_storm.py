"""Resize storm: hundreds of random window sizes, the degenerate and the largest
ones among them, mixed with random keys, on the real program. It must survive
every one, and back at 300 by 225 show the same assembled picture as before.
Run by ctest (label reliability) and by scripts/soak.sh (--long: more sizes,
larger windows).
"""

import ctypes
import unittest

import reliability_support as support
from reliability_support import ARGS, xharness

BAD_VALUE = 2


def x_refuses_zero_size(display, window):
    """Asks the X server directly for a 0 by 0 window; returns the error code it sends."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
    codes = []

    def record(_display, event):
        # XErrorEvent: type, display, resourceid, serial, then error_code (a byte).
        codes.append(ctypes.cast(event, ctypes.POINTER(ctypes.c_ubyte))[32])
        return 0
    handler = handler_type(record)
    x11.XSetErrorHandler.argtypes = [handler_type]
    x11.XSetErrorHandler(handler)
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise AssertionError(f"cannot open {display}")
    try:
        x11.XResizeWindow(connection, int(window), 0, 0)
        x11.XSync(connection, 0)
    finally:
        x11.XCloseDisplay(connection)
    return codes


def storm_sizes(rng, count, largest):
    """Degenerate and extreme sizes first among random ones. xdotool reads 0 as
    "keep this side", so the zero sizes leave that side as it was."""
    fixed = [(0, 0), (1, 1), (0, 200), (200, 0), (1, 400), (400, 1), *largest, (1, 1)]
    sizes = [(rng.randint(1, 1600), rng.randint(1, 1200)) for _ in range(count)]
    for position, size in zip(rng.sample(range(count), len(fixed)), fixed):
        sizes[position] = size
    return sizes


class ResizeStormTest(unittest.TestCase):
    def test_survives_and_recovers(self):
        if ARGS.long:
            count = 1000
            largest = [(32767, 1), (1, 32767), (4096, 4096), (16384, 16384), (32767, 16384),
                       (32767, 32700)]
        else:
            count = 300
            largest = [(32767, 1), (1, 32767), (32767, 16), (4096, 4096)]
        rng = support.storm_random("resize storm")
        sizes = storm_sizes(rng, count, largest)
        keys = [name for name, _ in support.CHARACTER_KEYS + support.SPECIAL_KEYS]
        directory = support.work_dir("resize-storm")
        probe = support.Probe(directory)
        with xharness.XServer() as server:
            program = support.start(server, probe)
            try:
                before = support.assembled_picture(program, probe)
                self.assertEqual(x_refuses_zero_size(server.display, program.window),
                                 [BAD_VALUE], "X accepted a 0 by 0 window")
                support.phase(f"resize storm: {len(sizes)} window sizes, keys among them",
                              f"about {len(sizes) // 15 + 1} s")
                for width, height in sizes:
                    command = ["xdotool", "windowsize", program.window, str(width), str(height)]
                    if rng.random() < 0.3:
                        command += ["windowfocus", "--sync", program.window,
                                    "key", "--clearmodifiers", *rng.choice(keys).split()]
                    server.run(*command, check=False, timeout=60)
                    # A frame drawn at every size, not only at the last of a burst.
                    probe.wait_frames(probe.frames() + 2, program, timeout=120.0)
                program.resize(300, 225)
                self.assertEqual(program.geometry()[2:], (300, 225))
                after = support.assembled_picture(program, probe)
                support.assert_same_after_storm(after, before, directory)
                program.key("Escape")
                self.assertEqual(program.wait_exit(30), 0)
            finally:
                program.kill()
        print(f"resize storm: {len(sizes)} sizes up to {max(w for w, _ in sizes)} by "
              f"{max(h for _, h in sizes)}, {probe.frames()} frames", flush=True)


if __name__ == "__main__":
    support.main()
