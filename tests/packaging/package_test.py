"""The Debian package as a user's machine receives it.

Builds the .deb with cpack from a configured and built tree into a private
temporary directory, then checks its files and names, its control data, the
origin of its Depends (dpkg-shlibdeps, from the libraries the executables
link) and of its Recommends (the video libraries logo-capture opens at run
time), the hardening of the executables, the desktop entry, the icons and the
manual pages, and runs lintian, which must report nothing beyond the reasoned
overrides the package carries.

usage: package_test.py CPACK BUILD_DIR SOURCE_DIR VERSION [LOGO_CAPTURE]
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

CPACK = BUILD_DIR = SOURCE_DIR = VERSION = None
CAPTURE = None  # logo-capture's path, when the build has it
PACKAGE = "logo-opengl"
APP_ID = "org.example.LogoOpenGL"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# Up to this size the icons show a part of the logo, not the whole.
SMALL_ICON = 32


def run(*cmd, **kwargs):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, timeout=120,
                          **kwargs).stdout


def box_aspect(covered):
    """Width over height of the box around the True pixels of a mask."""
    rows = np.flatnonzero(covered.any(axis=1))
    cols = np.flatnonzero(covered.any(axis=0))
    assert rows.size and cols.size, "the picture shows no logo"
    return (cols[-1] - cols[0] + 1) / (rows[-1] - rows[0] + 1)


def owning_package(library_path):
    """The Debian package that ships a library, trying the merged-/usr spellings."""
    candidates = [library_path, os.path.realpath(library_path)]
    if library_path.startswith("/lib"):
        candidates.append("/usr" + library_path)
    for path in candidates:
        found = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0].strip()
    raise AssertionError(f"no installed package ships {library_path}")


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="logo-package-")
        # Removed even when a step below fails, which skips tearDownClass.
        cls.addClassCleanup(shutil.rmtree, cls.tmp, ignore_errors=True)
        out = os.path.join(cls.tmp, "out")
        print("packaging: building the package with cpack, then dpkg-deb, man and lintian "
              "checks (about 20 s)", flush=True)
        run(CPACK, "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
            "-B", out, cwd=BUILD_DIR)
        debs = glob.glob(os.path.join(out, "*.deb"))
        assert len(debs) == 1, f"cpack made {debs}"
        cls.deb = debs[0]
        cls.root = os.path.join(cls.tmp, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root)
        listing = run("dpkg-deb", "-c", cls.deb).splitlines()
        cls.entries = {}
        for line in listing:
            fields = line.split(None, 5)
            path = fields[5].split(" -> ")[0]
            cls.entries[path[1:].rstrip("/") or "/"] = (fields[0], fields[1])
        cls.control = {}
        for key in ("Package", "Version", "Section", "Priority", "Maintainer", "Depends",
                    "Recommends", "Architecture", "Description"):
            cls.control[key] = run("dpkg-deb", "-f", cls.deb, key).rstrip("\n")

    def programs(self):
        """The installed commands: build/logo renamed, and the capture tool."""
        return [PACKAGE, "logo-capture"] if CAPTURE else [PACKAGE]

    def test_files_are_the_installed_set_under_usr(self):
        expected = {f"/usr/bin/{name}" for name in self.programs()}
        expected |= {
            f"/usr/share/applications/{APP_ID}.desktop",
            f"/usr/share/man/man6/{PACKAGE}.6.gz",
            f"/usr/share/doc/{PACKAGE}/copyright",
            f"/usr/share/doc/{PACKAGE}/changelog.gz",
        }
        if CAPTURE:
            expected.add("/usr/share/man/man1/logo-capture.1.gz")
        # The icons come with every package, whatever the build has.
        expected |= {f"/usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES}
        files = {p for p, (mode, _) in self.entries.items() if not mode.startswith("d")}
        self.assertEqual(set(), expected - files, "missing from the package")
        for path, (mode, owner) in self.entries.items():
            with self.subTest(path=path):
                self.assertTrue(path == "/" or path.startswith("/usr"), path)
                self.assertEqual("root/root", owner)
                executable = path.startswith("/usr/bin/")
                want = "drwxr-xr-x" if mode.startswith("d") else (
                    "-rwxr-xr-x" if executable else "-rw-r--r--")
                self.assertEqual(want, mode)

    def test_control_fields(self):
        self.assertEqual(PACKAGE, self.control["Package"])
        self.assertEqual(VERSION, self.control["Version"])
        self.assertEqual("graphics", self.control["Section"])
        self.assertRegex(self.control["Maintainer"], r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        summary, *body = self.control["Description"].splitlines()
        self.assertTrue(summary and len(summary) < 80, summary)
        self.assertTrue(any(line.strip() not in ("", ".") for line in body), "no long text")

    def test_depends_names_the_package_of_every_linked_library(self):
        # A hand-kept list drifts from the link line; shlibdeps cannot.
        depends = self.control["Depends"]
        alternatives = {name.strip().split(" ")[0]
                        for group in depends.split(",") for name in group.split("|")}
        for name in self.programs():
            binary = os.path.join(self.root, "usr/bin", name)
            needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                                run("readelf", "-d", binary))
            self.assertTrue(needed, f"{name} links no shared library?")
            resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", run("ldd", binary), re.M))
            for soname in needed:
                with self.subTest(program=name, library=soname):
                    self.assertIn(soname, resolved, "ldd cannot resolve it")
                    self.assertIn(owning_package(resolved[soname]), alternatives, depends)

    def test_recommends_names_the_package_of_every_video_library(self):
        # logo-capture opens them with dlopen for MP4 and WebM alone, where
        # shlibdeps cannot see them; the packaged tool's own video run shows
        # which, in the loader's log of the files it opens.
        if not CAPTURE:
            self.skipTest("this build has no logo-capture")
        video = os.path.join(self.tmp, "video.mp4")
        result = subprocess.run([os.path.join(self.root, "usr/bin/logo-capture"), "--animate",
                                 "--size", "8x6", "--out", video], capture_output=True,
                                text=True, timeout=120, env=dict(os.environ, LD_DEBUG="files"))
        self.assertEqual(0, result.returncode, result.stderr[-2000:])
        opened = set(re.findall(r"file=(libav(?:codec|format|util)\.so\.\d+)", result.stderr))
        self.assertEqual(3, len(opened), opened)
        wanted = {run("dpkg", "-S", f"*/{soname}").split(":")[0] for soname in opened}
        recommends = {name.strip() for name in self.control["Recommends"].split(",")}
        self.assertEqual(wanted, recommends)

    def test_executables_are_stripped_and_hardened(self):
        for name in self.programs():
            binary = os.path.join(self.root, "usr/bin", name)
            with self.subTest(program=name):
                sections = run("readelf", "-S", "-W", binary)
                for unwanted in (".debug_info", ".symtab", ".comment"):
                    self.assertNotIn(" " + unwanted + " ", sections)
                self.assertRegex(run("readelf", "-d", binary), r"FLAGS.*\bNOW\b")
                self.assertIn("GNU_RELRO", run("readelf", "-l", "-W", binary))
                self.assertIn("DYN (Position-Independent Executable", run("readelf", "-h", binary))
                # The stack protector and the fortified functions show as imports.
                imports = run("readelf", "--dyn-syms", "-W", binary)
                self.assertIn("__stack_chk_fail", imports)

    def test_desktop_entry_is_valid_and_names_installed_files(self):
        entry = os.path.join(self.root, f"usr/share/applications/{APP_ID}.desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                text=True)
        self.assertEqual("", result.stdout + result.stderr)
        self.assertEqual(0, result.returncode)
        with open(entry) as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(PACKAGE, keys["Exec"].split()[0])
        self.assertIn(f"/usr/bin/{keys['Exec'].split()[0]}", self.entries)
        self.assertEqual(APP_ID, keys["Icon"])
        self.assertIn(f"/usr/share/icons/hicolor/48x48/apps/{keys['Icon']}.png", self.entries)

    def test_icons_are_the_logo_on_a_transparent_square(self):
        want = None
        if CAPTURE:
            # The logo's own proportions, from a 4:3 capture like the window's.
            reference = os.path.join(self.tmp, "reference.png")
            run(CAPTURE, "--size", "400x300", "--out", reference)
            with Image.open(reference) as image:
                want = box_aspect(np.asarray(image.convert("RGB")).max(axis=2) > 0)
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(self.root, f"usr/share/icons/hicolor/{size}x{size}/apps",
                                    f"{APP_ID}.png")
                with Image.open(path) as image:
                    self.assertEqual((size, size), image.size)
                    self.assertEqual("RGBA", image.mode)
                    pixels = np.asarray(image).astype(int)
                alpha = pixels[:, :, 3]
                # A margin of 1/16 on every side is fully transparent.
                margin = max(1, size // 16)
                for band in (alpha[:margin], alpha[-margin:], alpha[:, :margin],
                             alpha[:, -margin:]):
                    self.assertEqual(0, band.max())
                # Solid inside, smoothed at the edges, in the material's blue.
                self.assertTrue((alpha == 255).any(), "nothing opaque")
                self.assertTrue(((alpha > 0) & (alpha < 255)).any(), "hard edges")
                covered = pixels[alpha > 0]
                self.assertTrue((covered[:, 2] >= covered[:, 0]).all(), "not the logo's blue")
                aspect = box_aspect(alpha > 0)
                if size <= SMALL_ICON:
                    # A part of the logo that fills the square, not the wide logo
                    # squeezed into a strip a few pixels high.
                    self.assertTrue(0.8 <= aspect <= 1.25, aspect)
                elif size >= 128 and want:
                    # Large enough for the proportions to be measured to 5%.
                    self.assertAlmostEqual(want, aspect, delta=want * 0.05)

    def test_every_program_has_a_manual_page_that_renders_cleanly(self):
        pages = {PACKAGE: f"man6/{PACKAGE}.6.gz",
                 "logo-capture": "man1/logo-capture.1.gz"}
        for name in self.programs():
            with self.subTest(program=name):
                page = os.path.join(self.root, "usr/share/man", pages[name])
                result = subprocess.run(["man", "--warnings", "-l", page],
                                        capture_output=True, text=True,
                                        env={**os.environ, "MANWIDTH": "80"})
                self.assertEqual(0, result.returncode, result.stderr)
                self.assertEqual("", result.stderr)
                self.assertIn(name, result.stdout)

    def test_lintian_reports_nothing_left(self):
        result = subprocess.run(
            ["lintian", "--info", "--pedantic", "--tag-display-limit", "0", self.deb],
            capture_output=True, text=True, timeout=120)
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
        self.assertEqual([], tags)
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)

    def test_every_lintian_override_gives_a_reason(self):
        path = os.path.join(SOURCE_DIR, "packaging", "lintian-overrides")
        with open(path) as f:
            lines = [line.rstrip("\n") for line in f]
        for number, line in enumerate(lines):
            if line and not line.startswith("#"):
                with self.subTest(line=number + 1):
                    self.assertTrue(number > 0 and lines[number - 1].startswith("#"),
                                    f"override without a reason comment above it: {line}")


if __name__ == "__main__":
    CPACK, BUILD_DIR, SOURCE_DIR, VERSION = sys.argv[1:5]
    CAPTURE = sys.argv[5] if len(sys.argv) > 5 else None
    unittest.main(argv=sys.argv[:1], verbosity=2)
