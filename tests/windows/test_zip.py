"""The Windows zip's files as a Windows user opens them, without running
anything: the folder's three files at the changelog's time, the README and the
licence as Windows text (CRLF line ends) that name only what the zip holds,
freeglut's notice beside the project's MIT text, and the executable's kind and
imports.

Usage: test_zip.py ZIP FREEGLUT_CACHE
(ctest passes the zip scripts/windows.sh made and the freeglut cache it used.)
"""

import calendar
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ZIP = CACHE = None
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


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    ZIP, CACHE = (os.path.abspath(path) for path in sys.argv[1:])
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
