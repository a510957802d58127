"""The Windows zip as a user meets it, under Wine: unpacked into a folder of its
own, its program run on a private X server in a private Wine prefix, made once
for the whole suite. Checks the executable's kind and imports, the window, the
settled picture against the end-to-end golden with the end-to-end tolerance,
the keys, and the message box of a context that refuses the set-up. At the end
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

import calendar
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import e2e_support  # noqa: E402
import xharness  # noqa: E402
from e2e_support import catch, wait_assembled  # noqa: E402
from test_keys import OTHER_KEYS, STRONGLY  # noqa: E402
from test_picture import GOLDEN_FRACTION, GOLDEN_THRESHOLD  # noqa: E402
from xharness import differing_fraction  # noqa: E402

WINE = "/usr/lib/wine/wine64"  # the 64-bit loader itself: /usr/bin/wine asks for wine32 on stderr
ZIP = PROBE = OUT = None

# Windows' own DLLs that the program may import; anything else must come in the zip.
SYSTEM_DLLS = {"advapi32.dll", "gdi32.dll", "glu32.dll", "kernel32.dll", "msvcrt.dll",
               "opengl32.dll", "user32.dll", "winmm.dll"}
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
        """The command lines of the processes that carry this suite's mark."""
        mark = f"LOGO_WINE_MARK={self.work}".encode()
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/environ", "rb") as environ:
                    if mark not in environ.read().split(b"\0"):
                        continue
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    found.append(cmdline.read().replace(b"\0", b" ").decode(errors="replace"))
            except OSError:
                continue
        return found

    def program(self, exe, title=xharness.TITLE, **env):
        """Starts a Windows program and waits for its window of the given title."""
        return xharness.Program(self.server, WINE, args=[exe], env=dict(self.env, **env),
                                title=title).__enter__()


def changelog_time():
    stamp = subprocess.run(["dpkg-parsechangelog", "-l",
                            os.path.join(ROOT, "packaging", "changelog"), "-S", "Timestamp"],
                           capture_output=True, text=True, check=True).stdout
    return int(stamp)


class WineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.unpacked = tempfile.mkdtemp(prefix="logo-zip-")
        cls.addClassCleanup(shutil.rmtree, cls.unpacked, ignore_errors=True)
        subprocess.run(["unzip", "-q", ZIP, "-d", cls.unpacked], check=True)
        folder = os.path.basename(ZIP)[:-len(".zip")]
        cls.exe = os.path.join(cls.unpacked, folder, "logo-opengl.exe")
        cls.wine = Wine().__enter__()
        cls.addClassCleanup(cls.end_wine)

    @classmethod
    def end_wine(cls):
        cls.wine.__exit__()
        left = cls.wine.running()
        if left:
            raise AssertionError(f"still running after the suite: {left}")

    def program(self, exe=None, **kwargs):
        program = self.wine.program(exe or self.exe, **kwargs)
        self.addCleanup(program.kill)
        return program

    def save(self, picture, name):
        os.makedirs(OUT, exist_ok=True)
        path = os.path.join(OUT, f"{self.id()}.{name}.png")
        xharness.save_png(picture, path)
        return path

    def test_zip_holds_the_program_readme_and_licence_at_the_changelog_time(self):
        folder = os.path.basename(ZIP)[:-len(".zip")]
        with zipfile.ZipFile(ZIP) as archive:
            entries = {info.filename: info for info in archive.infolist()}
            self.assertEqual(sorted(entries), sorted(
                f"{folder}/{name}" for name in ("logo-opengl.exe", "README.txt", "LICENSE.txt")))
            for name, source in (("README.txt", "README.md"),
                                 ("LICENSE.txt", os.path.join("packaging", "copyright"))):
                with open(os.path.join(ROOT, source), "rb") as original:
                    self.assertEqual(archive.read(f"{folder}/{name}"), original.read(), name)
        # Zip times have a two-second grain, in UTC as scripts/windows.sh packs them.
        expected = changelog_time()
        for name, info in entries.items():
            self.assertEqual(calendar.timegm(info.date_time + (0, 0, 0)) // 2, expected // 2, name)

    def test_executable_is_a_windows_program_importing_only_system_dlls(self):
        headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", self.exe],
                                 capture_output=True, text=True, check=True).stdout
        self.assertRegex(headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")
        imported = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
        shipped = {name.lower() for name in os.listdir(os.path.dirname(self.exe))}
        self.assertEqual(imported - SYSTEM_DLLS - shipped, set())

    def test_window_title_place_and_size(self):
        program = self.program()
        info = self.wine.server.run("xwininfo", "-id", program.window)
        self.assertRegex(info, r'xwininfo: Window id: 0x[0-9a-f]+ "Logo OpenGL"\n')
        self.assertEqual(program.geometry(), INSIDE)

    def test_settled_picture_matches_the_golden(self):
        program = self.program()
        picture = wait_assembled(program)
        xharness.assert_pictures_match(picture, xharness.load_png(e2e_support.GOLDEN),
                                       f"{self.id()}.golden", OUT, GOLDEN_THRESHOLD,
                                       GOLDEN_FRACTION)

    def test_space_scatters_then_reassembles_the_same_picture(self):
        program = self.program()
        assembled = wait_assembled(program)
        program.stop()
        program.key("space")
        flying = catch(program, lambda shot: differing_fraction(shot, assembled) > STRONGLY)
        self.save(flying, "after_space")
        program.cont()
        again = wait_assembled(program)
        xharness.assert_pictures_match(again, assembled, f"{self.id()}.again", OUT, 0, 0.0)
        self.assertIsNone(program.proc.poll())

    def test_other_keys_change_nothing(self):
        program = self.program()
        assembled = wait_assembled(program)
        for key in OTHER_KEYS:
            program.key(key)
            shot = wait_assembled(program)
            self.assertIsNone(program.proc.poll(), f"the program ended on {key}")
            if not (shot == assembled).all():
                self.fail(f"{key} changed the picture; {self.save(shot, key)}")

    def test_escape_exits_zero_with_nothing_on_standard_error(self):
        golden = xharness.load_png(e2e_support.GOLDEN)
        for moment in ("in flight", "assembled"):
            with self.subTest(moment):
                program = self.program()
                if moment == "in flight":
                    program.stop()
                    self.assertGreater(differing_fraction(program.screenshot(), golden),
                                       STRONGLY, "the first picture is already assembled")
                    # The key waits in the stopped program's queue and is its next event.
                    program.key("Escape")
                    program.cont()
                else:
                    wait_assembled(program)
                    program.key("Escape")
                self.assertEqual(program.wait_exit(), 0)
                self.assertEqual(program.proc.stderr.read(), b"")

    def test_refused_context_is_named_in_a_message_box(self):
        # The box's caption is the program's name; the probe's own window has another.
        probe = self.program(PROBE, title="Logo OpenGL")
        self.assertIsNone(probe.proc.poll(), "the probe ended before the box was closed")
        left, top, width, height = probe.geometry()
        self.assertNotEqual((width, height), (300, 225), "that is a logo window, not a box")
        self.save(probe.screenshot(), "message_box")
        probe.key("Return")
        self.assertEqual(probe.wait_exit(), 1)
        self.assertRegex(probe.proc.stderr.read().decode(),
                         r"^Logo OpenGL: this OpenGL context cannot run fixed-function GL: its "
                         r"set-up failed with GL_INVALID_ENUM \(OpenGL .*\); the logo needs a "
                         r"compatibility or legacy context\r?\n$")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    ZIP, PROBE, OUT = (os.path.abspath(path) for path in sys.argv[1:])
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(WineTest)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
