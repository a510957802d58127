"""The Windows zip's files as a Windows user opens them, without running
anything: the folder's three files at the changelog's time, the README and the
licence as Windows text (CRLF line ends) that name only what the zip holds,
freeglut's notice beside the project's MIT text, the executable's kind and
imports, and its resources read back from it: the icon (the program's own
picture, as the Linux build's icons show it), the version information and the
manifest.

Usage: test_zip.py ZIP FREEGLUT_CACHE LINUX_ICONS
(ctest passes the zip scripts/windows.sh made, the freeglut cache it used and
the folder of the icons the Linux build made.)
"""

import calendar
import io
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

import numpy as np
from PIL import Image

import pe_resources

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from test_picture import GOLDEN_FRACTION, GOLDEN_THRESHOLD  # noqa: E402

ZIP = CACHE = ICONS = None
FILES = ("logo-opengl.exe", "README.txt", "LICENSE.txt")
# Windows' own DLLs that the program may import; anything else must come in the zip.
SYSTEM_DLLS = {"advapi32.dll", "gdi32.dll", "glu32.dll", "kernel32.dll", "msvcrt.dll",
               "opengl32.dll", "user32.dll", "winmm.dll"}


def folder():
    return os.path.basename(ZIP)[:-len(".zip")]


def read(name):
    with zipfile.ZipFile(ZIP) as archive:
        return archive.read(f"{folder()}/{name}")


def changelog_time():
    stamp = subprocess.run(["dpkg-parsechangelog", "-l",
                            os.path.join(ROOT, "packaging", "changelog"), "-S", "Timestamp"],
                           capture_output=True, text=True, check=True).stdout
    return int(stamp)


def lines_of(text):
    """The text's lines, without indentation and with runs of spaces as one."""
    return [" ".join(line.split()) for line in text.splitlines()]


class ZipTest(unittest.TestCase):
    def test_one_folder_of_three_files_at_the_changelog_time(self):
        with zipfile.ZipFile(ZIP) as archive:
            entries = {info.filename: info for info in archive.infolist()}
        self.assertEqual(sorted(entries), sorted(f"{folder()}/{name}" for name in FILES))
        # Zip times have a two-second grain, in UTC as scripts/windows.sh packs them.
        expected = changelog_time()
        for name, info in entries.items():
            self.assertEqual(calendar.timegm(info.date_time + (0, 0, 0)) // 2, expected // 2, name)

    def test_text_files_have_windows_line_ends_only(self):
        for name in ("README.txt", "LICENSE.txt"):
            with self.subTest(name):
                text = read(name)
                self.assertTrue(text.endswith(b"\r\n"), "the last line is not ended")
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "a line ends in LF alone")
                self.assertEqual(text.count(b"\r"), text.count(b"\r\n"), "a lone CR")
                text.decode("ascii")

    def test_readme_names_only_files_in_the_zip_and_links_nothing(self):
        readme = read("README.txt").decode()
        named = set(re.findall(r"[\w.-]+\.(?:exe|txt|dll|md|png|gif|html|zip|sh)\b", readme))
        self.assertEqual(named - set(FILES) - {os.path.basename(ZIP)}, set())
        self.assertIn("logo-opengl.exe", named)
        for pattern in (r"\]\(", r"https?://", r"`", "Debian", "apt-get"):
            self.assertNotRegex(readme, pattern)

    def test_licence_holds_the_mit_text_and_freeglut_notice(self):
        licence = lines_of(read("LICENSE.txt").decode())
        with open(os.path.join(ROOT, "packaging", "copyright")) as source:
            mit = source.read().split("\nLicense: MIT\n ")[-1]
        with open(os.path.join(CACHE, "freeglut", "COPYING")) as source:
            notice = source.read()
        for what, text in (("the MIT text", mit.replace("\n .\n", "\n\n")), ("freeglut's notice", notice)):
            wanted = lines_of(text.strip())
            self.assertTrue(any(licence[i:i + len(wanted)] == wanted for i in range(len(licence))),
                            f"LICENSE.txt lacks {what}")

    def test_executable_is_a_windows_program_importing_only_system_dlls(self):
        with tempfile.TemporaryDirectory() as unpacked:
            with zipfile.ZipFile(ZIP) as archive:
                exe = archive.extract(f"{folder()}/logo-opengl.exe", unpacked)
            headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe],
                                     capture_output=True, text=True, check=True).stdout
        self.assertRegex(headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")
        imported = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
        self.assertEqual(imported - SYSTEM_DLLS - {name.lower() for name in FILES}, set())


def rgba(png):
    return np.asarray(Image.open(io.BytesIO(png)).convert("RGBA")).astype(int)


class ResourcesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.resources = pe_resources.resources(read("logo-opengl.exe"))
        cls.version = re.search(r"-(\d+)\.(\d+)\.(\d+)-win64$", folder()).groups()

    def test_icon_is_the_programs_picture_at_every_size(self):
        group = self.resources[(14, 1)]
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((reserved, kind), (0, 1))
        images = {}
        for index in range(count):
            *_, size, icon = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
            picture = rgba(self.resources[(3, icon)])
            self.assertEqual(len(self.resources[(3, icon)]), size)
            images[picture.shape[0]] = picture
        self.assertLessEqual({16, 24, 32, 48, 256}, set(images))
        if not os.path.isdir(ICONS):
            self.skipTest(f"no Linux icons in {ICONS} to compare with (logo-capture not built)")
        for size, picture in sorted(images.items()):
            with self.subTest(size=size):
                path = os.path.join(ICONS, f"{size}x{size}", "apps", "org.example.LogoOpenGL.png")
                with open(path, "rb") as linux:
                    expected = rgba(linux.read())
                self.assertEqual(picture.shape, expected.shape)
                # Premultiplied, so that the colour of a transparent pixel does not count.
                difference = np.abs(picture * picture[..., 3:] - expected * expected[..., 3:]) / 255
                wrong = np.count_nonzero(difference.max(axis=2) > GOLDEN_THRESHOLD)
                self.assertLessEqual(wrong, GOLDEN_FRACTION * size * size,
                                     f"{wrong} of {size * size} pixels differ from {path}: "
                                     "remake packaging/windows/logo-opengl.ico with "
                                     "packaging/windows/make_ico.py")

    def test_version_information_names_the_program_and_its_version(self):
        info = self.resources[(16, 1)]
        # VS_FIXEDFILEINFO follows the key "VS_VERSION_INFO", at a 4-byte boundary.
        fixed = info.index(b"\xbd\x04\xef\xfe")
        major_minor, patch_build = struct.unpack_from("<II", info, fixed + 8)
        major, minor, patch = (int(part) for part in self.version)
        self.assertEqual((major_minor, patch_build), ((major << 16) | minor, patch << 16))
        strings = dict(re.findall(r"(\w+)\0+([^\0]+)\0", info.decode("utf-16-le", "replace")))
        self.assertEqual(strings.get("ProductName"), "Logo OpenGL")
        self.assertEqual(strings.get("FileDescription"), "Logo OpenGL")
        self.assertEqual(strings.get("FileVersion"), ".".join(self.version))
        self.assertEqual(strings.get("OriginalFilename"), "logo-opengl.exe")

    def test_manifest_declares_dpi_awareness_supported_systems_and_no_elevation(self):
        # Windows refuses to start a program whose manifest is not well-formed XML.
        manifest = ElementTree.fromstring(self.resources[(24, 1)])
        found = {element.tag.split("}")[1]: element for element in manifest.iter()}
        self.assertEqual(found["requestedExecutionLevel"].get("level"), "asInvoker")
        self.assertEqual(found["dpiAwareness"].text.split(",")[0], "PerMonitorV2")
        self.assertEqual(found["dpiAware"].text, "true/pm")
        systems = {element.get("Id") for element in manifest.iter()
                   if element.tag.endswith("}supportedOS")}
        windows_7, windows_10 = ("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                                 "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")
        self.assertLessEqual({windows_7, windows_10}, systems)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    ZIP, CACHE, ICONS = (os.path.abspath(path) for path in sys.argv[1:])
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
