"""Resizing the window: the picture stretches with it, the frustum stays, and
the smallest sizes X allows leave the program running and the picture intact."""

import ctypes
import ctypes.util

import numpy as np

import xharness

from e2e_support import E2ETest, wait_assembled, wait_for
from xharness import differing_fraction

STRETCHED = ((600, 225), (300, 450), (450, 150), (200, 300))


def lit_box(picture):
    """(col0, row0, col1, row1) of everything not black."""
    rows, cols = np.nonzero(picture.max(axis=2) > 3)
    return cols.min(), rows.min(), cols.max(), rows.max()


def resize_error(display, window, width, height):
    """Asks the X server itself to resize, returning the X error code it answers with
    (0 for none). xdotool silently skips a zero size, so this goes through Xlib."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    codes = []

    class ErrorEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                    ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                    ("minor_code", ctypes.c_ubyte)]

    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ErrorEvent))
    handler = handler_type(lambda _display, event: codes.append(event.contents.error_code) or 0)
    xlib.XSetErrorHandler.argtypes = [handler_type]
    xlib.XSetErrorHandler.restype = ctypes.c_void_p
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open {display}")
    previous = xlib.XSetErrorHandler(handler)
    try:
        xlib.XResizeWindow(connection, int(window), width, height)
        xlib.XSync(connection, 0)
    finally:
        xlib.XCloseDisplay(connection)
        xlib.XSetErrorHandler(ctypes.cast(previous, handler_type))
    return codes[0] if codes else 0


class StretchTest(E2ETest):
    def test_picture_fills_windows_of_other_shapes(self):
        server = self.server()
        program = self.program(server)
        original = wait_assembled(program)
        c0, r0, c1, r1 = lit_box(original)
        for width, height in STRETCHED:
            with self.subTest(size=f"{width}x{height}"):
                program.resize(width, height)
                self.assertEqual(program.geometry()[2:], (width, height))
                # Horizontal extent follows the width, vertical the height, independently.
                sx, sy = width / 300, height / 225
                expected = np.array([c0 * sx, r0 * sy, (c1 + 1) * sx - 1, (r1 + 1) * sy - 1])

                def stretched(shot):
                    return shot.shape == (height, width, 3) and shot.max() > 0 and \
                        np.abs(np.array(lit_box(shot)) - expected).max() <= 2
                try:
                    wait_for(program, stretched, f"the logo spanning {expected.round(1)}")
                finally:
                    self.save(program.screenshot(), f"{width}x{height}")
                shot = wait_assembled(program)
                self.assert_probes(shot, width, height)
                self.assert_black_outside(shot, width, height)


class DegenerateSizeTest(E2ETest):
    def test_smallest_sizes_and_back(self):
        server = self.server()
        program = self.program(server)
        original = wait_assembled(program)
        # X forbids a zero width or height (BadValue, code 2): a zero-height window
        # cannot exist, and the window keeps its size.
        self.assertEqual(resize_error(server.display, program.window, 300, 0), 2)
        self.assertEqual(program.geometry()[2:], (300, 225))
        for width, height in ((300, 1), (1, 1), (1, 225)):
            with self.subTest(size=f"{width}x{height}"):
                program.resize(width, height)
                self.assertEqual(program.geometry()[2:], (width, height))
                program.wait_still()
                self.assertIsNone(program.proc.poll(), "the program ended")
                program.resize(300, 225)
                try:
                    wait_for(program, lambda shot: shot.shape == original.shape and
                             (shot == original).all(), f"the picture back after {width}x{height}")
                except xharness.Timeout:
                    back = program.screenshot()
                    self.fail(f"picture after {width}x{height} differs on "
                              f"{differing_fraction(back, original, 0):.4%} of pixels; "
                              f"{self.save(back, f'after_{width}x{height}')}")
