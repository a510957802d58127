"""The Debian package as a user's machine receives it.

Builds the .deb with cpack from a configured and built tree into a private
temporary directory, then checks its files, its control data, the origin of
its Depends (dpkg-shlibdeps, from the libraries the executables link), the
desktop entry, the icons and the manual pages, and runs lintian, which must
report nothing beyond the reasoned overrides the package carries.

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
ICON_SIZES = (32, 48, 64, 128, 256)


def run(*cmd, **kwargs):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, timeout=120,
                          **kwargs).stdout


def lit_box_aspect(path):
    """Width over height of the box around the picture's lit (bluish) pixels."""
    with Image.open(path) as image:
        pixels = np.asarray(image.convert("RGB")).astype(int)
    lit = pixels[:, :, 2] > 40
    rows = np.flatnonzero(lit.any(axis=1))
    cols = np.flatnonzero(lit.any(axis=0))
    assert rows.size and cols.size, f"{path} shows no logo"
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
                    "Architecture", "Description"):
            cls.control[key] = run("dpkg-deb", "-f", cls.deb, key).rstrip("\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def programs(self):
        return ["logo", "logo-capture"] if CAPTURE else ["logo"]

    def test_files_are_the_installed_set_under_usr(self):
        expected = {f"/usr/bin/{name}" for name in self.programs()}
        expected |= {
            "/usr/share/applications/logo.desktop",
            "/usr/share/man/man6/logo.6.gz",
            "/usr/share/doc/logo/copyright",
            "/usr/share/doc/logo/changelog.gz",
        }
        if CAPTURE:
            expected.add("/usr/share/man/man1/logo-capture.1.gz")
            expected |= {f"/usr/share/icons/hicolor/{s}x{s}/apps/logo.png" for s in ICON_SIZES}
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
        self.assertEqual("logo", self.control["Package"])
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

    def test_executables_are_stripped_and_bind_now(self):
        for name in self.programs():
            binary = os.path.join(self.root, "usr/bin", name)
            with self.subTest(program=name):
                sections = run("readelf", "-S", "-W", binary)
                for unwanted in (".debug_info", ".symtab", ".comment"):
                    self.assertNotIn(" " + unwanted + " ", sections)
                self.assertRegex(run("readelf", "-d", binary), r"FLAGS.*\bNOW\b")

    def test_desktop_entry_is_valid_and_names_installed_files(self):
        entry = os.path.join(self.root, "usr/share/applications/logo.desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                text=True)
        self.assertEqual("", result.stdout + result.stderr)
        self.assertEqual(0, result.returncode)
        with open(entry) as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertIn(f"/usr/bin/{keys['Exec'].split()[0]}", self.entries)
        if CAPTURE:
            self.assertIn(f"/usr/share/icons/hicolor/48x48/apps/{keys['Icon']}.png",
                          self.entries)

    def test_icons_are_the_unstretched_logo_padded_to_a_square(self):
        if not CAPTURE:
            self.skipTest("no logo-capture in this build, so no icons")
        # The logo's own proportions, from a 4:3 capture like the window's.
        reference = os.path.join(self.tmp, "reference.png")
        run(CAPTURE, "--size", "400x300", "--out", reference)
        want = lit_box_aspect(reference)
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(self.root, f"usr/share/icons/hicolor/{size}x{size}/apps",
                                    "logo.png")
                with Image.open(path) as image:
                    self.assertEqual((size, size), image.size)
                    pixels = np.asarray(image.convert("RGB"))
                # A margin of 1/16 on every side, and the bands that pad the wide
                # logo to a square, are the scene's black.
                margin = size // 16
                self.assertEqual(0, pixels[:margin].max())
                self.assertEqual(0, pixels[-margin:].max())
                self.assertEqual(0, pixels[:, :margin].max())
                self.assertEqual(0, pixels[:, -margin:].max())
                if size >= 128:
                    # Large enough for the proportions to be measured to 5%.
                    self.assertAlmostEqual(want, lit_box_aspect(path), delta=want * 0.05)

    def test_every_program_has_a_manual_page_that_renders_cleanly(self):
        pages = {"logo": "man6/logo.6.gz", "logo-capture": "man1/logo-capture.1.gz"}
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
