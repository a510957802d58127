"""The arm64 Debian package: made as the amd64 one is (the same files, modes
and links, the same dependencies by name, lintian silent), and installed with
dpkg -i into a copy of the arm64 root, where its capture tool runs under
emulation and draws the single-sampled golden.

Usage: test_package.py ARM64_BUILD_DIR VERSION CPACK AMD64_BUILD_DIR OUTPUT_DIR
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

import test_emulated  # noqa: E402
import xharness  # noqa: E402

DEB = CPACK = AMD64_BUILD = SYSROOT = OUT = None
ONE_SAMPLE_GOLDEN = os.path.join(ROOT, "tests", "drivers", "golden", "assembled-1-sample.png")


def run(*cmd, **kwargs):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, timeout=300,
                          **kwargs).stdout


def contents(deb):
    """(mode, owner, path, link target) of every member of a package."""
    members = []
    for line in run("dpkg-deb", "--contents", deb).splitlines():
        fields = line.split(None, 5)
        path, _, target = fields[5].partition(" -> ")
        members.append((fields[0], fields[1], path, target))
    return sorted(members)


def dependency_names(deb, field):
    value = run("dpkg-deb", "--field", deb, field).strip()
    return sorted(re.sub(r"\s*\([^)]*\)", "", alternative).strip()
                  for alternative in value.split(","))


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="logo-arm64-package-")
        # The amd64 package of the same commit, from the amd64 build.
        run(CPACK, "--config", os.path.join(AMD64_BUILD, "CPackConfig.cmake"), "-B", cls.scratch,
            env={**os.environ, "TZ": "UTC0"})
        cls.amd64 = glob.glob(os.path.join(cls.scratch, "*.deb"))[0]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_architecture(self):
        self.assertEqual(run("dpkg-deb", "--field", DEB, "Architecture").strip(), "arm64")

    def test_same_files_and_dependencies_as_amd64(self):
        self.assertEqual(contents(DEB), contents(self.amd64))
        for field in ("Depends", "Recommends"):
            self.assertEqual(dependency_names(DEB, field), dependency_names(self.amd64, field),
                             field)

    def test_lintian_is_silent(self):
        result = subprocess.run(["lintian", "--fail-on", "error,warning,info,pedantic", DEB],
                                capture_output=True, text=True, timeout=300)
        self.assertEqual((result.returncode, result.stdout), (0, ""))

    def test_installs_and_runs_in_an_arm64_root(self):
        work = tempfile.mkdtemp(prefix="logo-arm64-root-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        result = subprocess.run(
            ["bash", os.path.join(HERE, "install_in_root.sh"), ROOT, SYSROOT, DEB, work],
            capture_output=True, text=True, timeout=600)
        log = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, log)
        version = run("dpkg-deb", "--field", DEB, "Version").strip()
        self.assertIn(f"== logo-capture --version\nlogo-capture {version}\n", log)
        self.assertRegex(log, r"== logo-capture --check\nmatches the reference: offscreen matches")
        xharness.assert_pictures_match(xharness.load_png(os.path.join(work, "logo.png")),
                                       xharness.load_png(ONE_SAMPLE_GOLDEN), "installed", OUT,
                                       0, 0.0)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    build, version, CPACK, AMD64_BUILD, OUT = sys.argv[1:]
    DEB = os.path.join(build, f"logo-opengl_{version}_arm64.deb")
    SYSROOT = test_emulated.built_against(build)
    os.makedirs(OUT, exist_ok=True)
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
