"""The Windows zip as a user meets it, under Wine: unpacked into a folder of its
own, its program run on a private X server in a private Wine prefix, made once
for the whole suite. Checks the window, the
settled picture against the end-to-end golden with the end-to-end tolerance,
the keys (the end-to-end suite's own tests, run against this program), and the
message boxes of GL failures: no opengl32.dll (Wine's own disabled), no
driver (a second X server, without GLX), a fatal error of freeglut's, a
context that refuses the set-up (a probe). At the end
the Wine server ends everything it started, and nothing of the suite may still
run.

Usage: test_wine.py ZIP REFUSAL_PROBE OUTPUT_DIR
(ctest passes the zip scripts/windows.sh made and the probe built beside it.)

Wine hands GL to the host's Mesa, so the picture is the Linux window's. Its
own diagnostics are off (WINEDEBUG=-all): with them, every run says
"err:gdi:CreateDCW no driver found", as GLUT asks for a display device by the
X display's name that the Windows side inherits. Wine frames the window
itself, with no window manager: the inside of the window, where GL draws,
starts at (204, 23), 4 pixels of border and 19 of caption from the (200, 0)
the program asks for.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import e2e_support  # noqa: E402
import test_keys  # noqa: E402
import xharness  # noqa: E402
from e2e_support import wait_assembled  # noqa: E402
from test_picture import GOLDEN_FRACTION, GOLDEN_THRESHOLD  # noqa: E402

WINE = "/usr/lib/wine/wine64"  # the 64-bit loader itself: /usr/bin/wine asks for wine32 on stderr
ZIP = PROBE = OUT = None
EXE = None  # the unpacked zip's program
WINE_SESSION = None  # the Wine of the whole suite, made by setUpModule

# Where Wine shows a window with no window manager: the position the program asks for
# plus Wine's own frame.
INSIDE = (204, 23, 300, 225)


class Wine:
    """A private X server, Wine prefix and persistent Wine server; use as a
    context manager. Every process of it carries LOGO_WINE_MARK in its
    environment, so that its end can be proved."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="logo-wine-")
        self.prefix = os.path.join(self.work, "prefix")
        self.server = None
        self.wineserver = None
        self.env = None

    def __enter__(self):
        try:
            self.server = xharness.XServer().__enter__()
            # mscoree and mshtml off: no offer to install .NET or a browser engine.
            self.env = self.server.env(WINEPREFIX=self.prefix, WINEDEBUG="-all",
                                       WINEDLLOVERRIDES="mscoree,mshtml=",
                                       LOGO_WINE_MARK=self.work)
            os.mkdir(self.prefix)
            # In the foreground, so that the suite owns it; persistent, so that the
            # prefix's services stay up between the runs instead of starting each time.
            self.wineserver = subprocess.Popen(
                ["wineserver", "--foreground", "--persistent"], env=self.env,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            # Into a file: the services wineboot starts inherit its output and keep
            # a pipe open for as long as they run.
            log = os.path.join(self.work, "wineboot.log")
            with open(log, "wb") as output:
                status = subprocess.run([WINE, "wineboot", "--init"], env=self.env,
                                        stdout=output, stderr=output, timeout=300).returncode
            if status != 0:
                with open(log, errors="replace") as output:
                    raise RuntimeError(f"wineboot --init failed ({status}): "
                                       f"{output.read().strip()}")
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        if self.wineserver:
            subprocess.run(["wineserver", "--kill"], env=self.env, capture_output=True,
                           timeout=60)
            self.wineserver.wait(60)
            xharness.poll(lambda: not self.running(), 30, what="the Wine processes to end")
        if self.server:
            self.server.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def running(self):
        """The processes that carry this suite's mark."""
        return xharness.marked_processes("LOGO_WINE_MARK", self.work)

    def program(self, exe):
        """Starts a Windows program and waits for its window titled "Logo OpenGL"."""
        return xharness.Program(self.server, WINE, args=[exe], env=self.env).__enter__()


def setUpModule():
    """Unpacks the zip as a user would and makes the suite's Wine."""
    global EXE, WINE_SESSION
    unpacked = tempfile.mkdtemp(prefix="logo-zip-")
    unittest.addModuleCleanup(shutil.rmtree, unpacked, ignore_errors=True)
    subprocess.run(["unzip", "-q", ZIP, "-d", unpacked], check=True)
    EXE = os.path.join(unpacked, os.path.basename(ZIP)[:-len(".zip")], "logo-opengl.exe")
    e2e_support.configure(EXE, OUT)
    WINE_SESSION = Wine().__enter__()
    unittest.addModuleCleanup(end_wine)


def end_wine():
    WINE_SESSION.__exit__()
    left = WINE_SESSION.running()
    if left:
        raise AssertionError(f"still running after the suite: {left}")


class UnderWine:
    """Runs an end-to-end test's body against the zip's program under Wine: its
    server is the suite's X server, its program the Windows one."""

    def server(self, **kwargs):
        return WINE_SESSION.server

    def program(self, server=None, binary=None, args=()):
        program = WINE_SESSION.program(binary or EXE)
        self._started.append(program.proc)
        self.addCleanup(program.kill)
        return program


# The keys as the end-to-end suite presses them: Esc in flight and assembled
# exits 0 with nothing on standard error, space scatters and reassembles the
# same picture, the 25 other keys change nothing.
class EscapeUnderWineTest(UnderWine, test_keys.EscapeTest):
    pass


class SpaceUnderWineTest(UnderWine, test_keys.SpaceTest):
    pass


class OtherKeysUnderWineTest(UnderWine, test_keys.OtherKeysTest):
    pass


class WineTest(UnderWine, e2e_support.E2ETest):
    """What only the Windows build has: Wine's window and the message boxes."""

    def test_window_title_place_and_size(self):
        program = self.program()
        info = WINE_SESSION.server.run("xwininfo", "-id", program.window)
        self.assertRegex(info, r'xwininfo: Window id: 0x[0-9a-f]+ "Logo OpenGL"\n')
        self.assertEqual(program.geometry(), INSIDE)

    def test_settled_picture_matches_the_golden(self):
        program = self.program()
        picture = wait_assembled(program)
        xharness.assert_pictures_match(picture, xharness.load_png(e2e_support.GOLDEN),
                                       f"{self.id()}.golden", OUT, GOLDEN_THRESHOLD,
                                       GOLDEN_FRACTION)

    def test_gl_failures_are_named_in_a_message_box(self):
        # What a user without a console must see: each failure in a box titled with
        # the program's name, the process waiting for it, then status 1 and the
        # one line on standard error too.
        without_glx = xharness.XServer(extra_args=["-extension", "GLX"]).__enter__()
        self.addCleanup(without_glx.stop)
        no_opengl32 = WINE_SESSION.env["WINEDLLOVERRIDES"] + ";opengl32="
        cases = (
            ("no opengl32.dll (Wine's own disabled)", WINE_SESSION.server, EXE, (),
             {"WINEDLLOVERRIDES": no_opengl32},
             r"Windows could not load OPENGL32\.dll, which the logo is drawn with: this "
             r"installation of Windows has no OpenGL"),
            ("no OpenGL driver (an X server without GLX)", without_glx, EXE, (), {},
             r"Windows gave the window no OpenGL context: no OpenGL driver offers a "
             r"double-buffered RGBA pixel format with a depth buffer \(.*\)"),
            ("a fatal error of freeglut's own", WINE_SESSION.server, EXE, ("-display",), {},
             r"the window system failed: freeglut: -display parameter must be followed by "
             r"display name"),
            # No GL stack under Wine refuses fixed-function GL: the probe raises the error.
            ("a context that refuses the set-up", WINE_SESSION.server, PROBE, (), {},
             r"this OpenGL context cannot run fixed-function GL: its set-up failed with "
             r"GL_INVALID_ENUM \(OpenGL .*\); the logo needs a compatibility or legacy context"),
        )
        for name, server, binary, args, environment, reason in cases:
            with self.subTest(name):
                env = dict(WINE_SESSION.env, DISPLAY=server.display, **environment)
                program = xharness.Program(server, WINE, args=[binary, *args], env=env)
                self._started.append(program.proc)
                self.addCleanup(program.kill)
                program.window = message_box(server, program)
                self.save(program.screenshot(timeout=5), f"message_box.{len(self._started)}")
                self.assertIsNone(program.proc.poll(), "it ended before the box was closed")
                close_box(program)
                self.assertEqual(program.proc.returncode, 1)
                self.assertRegex(program.proc.stderr.read().decode(),
                                 rf"^Logo OpenGL: {reason}\r?\n$")


def message_box(server, program):
    """The box titled "Logo OpenGL" that the program shows: of its windows with
    that title, the one that is not the 300 by 225 logo window."""
    def find():
        if program.proc.poll() is not None:
            raise AssertionError(f"it exited with {program.proc.returncode} and showed no box: "
                                 f"{program.proc.stderr.read().decode(errors='replace')}")
        ids = server.run("xdotool", "search", "--name", "^Logo OpenGL$", check=False).split()
        for window in ids:
            info = server.run("xwininfo", "-id", window, check=False)
            if "IsViewable" in info and not re.search(r"Width: 300\n.*Height: 225\n", info, re.S):
                return window
        return None
    return xharness.poll(find, 20, what="a message box titled 'Logo OpenGL'")


def close_box(program):
    """Presses Return in the box until the process ends: a key that reaches the
    box before it takes input is lost."""
    def ended():
        if program.proc.poll() is not None:
            return True
        program.key("Return")
        return None
    xharness.poll(ended, 20, interval=0.5, what="the program to end once its box is closed")

if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    ZIP, PROBE, OUT = (os.path.abspath(path) for path in sys.argv[1:])
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
