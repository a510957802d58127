#!/usr/bin/env python3
"""cmake --install into a stated prefix, and the uninstall target taking it
back: every installed file goes, the package's own folders with them, and a
file of someone else's in the same prefix stays. The build folder's manifest
of an earlier install is put back as it was.

usage: install_test.py CMAKE BUILD_DIR PACKAGE [unittest args]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE = BUILD_DIR = PACKAGE = None


def cmake(*args):
    return subprocess.run([CMAKE, *args], capture_output=True, text=True, timeout=300)


def files_under(top):
    return sorted(os.path.relpath(os.path.join(folder, name), top)
                  for folder, _, names in os.walk(top) for name in names)


class InstallTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.prefix = os.path.join(scratch.name, "prefix")
        manifest = os.path.join(BUILD_DIR, "install_manifest.txt")
        if os.path.exists(manifest):
            kept = os.path.join(scratch.name, "earlier-manifest")
            shutil.copy2(manifest, kept)
            self.addCleanup(shutil.copy2, kept, manifest)
        else:
            self.addCleanup(lambda: os.path.exists(manifest) and os.remove(manifest))

    def test_install_then_uninstall(self):
        theirs = os.path.join(self.prefix, "bin", "someone-elses-tool")
        os.makedirs(os.path.dirname(theirs))
        with open(theirs, "w") as planted:
            planted.write("not ours\n")
        installed = cmake("--install", BUILD_DIR, "--prefix", self.prefix)
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        files = files_under(self.prefix)
        for expected in ("bin/logo-opengl", "share/man/man6/logo-opengl.6.gz",
                         f"share/doc/{PACKAGE}/copyright"):
            self.assertIn(expected, files)

        removed = cmake("--build", BUILD_DIR, "--target", "uninstall")
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertIn(f"Uninstalled: {len(files) - 1} of the {len(files) - 1} files", removed.stdout)
        self.assertEqual(files_under(self.prefix), ["bin/someone-elses-tool"])
        for folder in (f"share/doc/{PACKAGE}", f"share/{PACKAGE}"):
            self.assertFalse(os.path.exists(os.path.join(self.prefix, folder)), folder)

        again = cmake("--build", BUILD_DIR, "--target", "uninstall")
        self.assertNotEqual(again.returncode, 0)
        self.assertIn("Nothing to uninstall", again.stdout + again.stderr)


if __name__ == "__main__":
    CMAKE, BUILD_DIR, PACKAGE = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
