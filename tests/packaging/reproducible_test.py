"""Two builds of one source tree give byte-identical Debian packages.

Configures and builds the tree twice from nothing, in two directories of
different names and lengths, under a different umask and time zone, without
the tests, packs each with cpack and compares the .deb files byte for byte.
On a difference it names the members and files that differ. Every time in the
package must be the newest changelog entry's. Run by ctest (label packaging).

usage: reproducible_test.py CMAKE CPACK SOURCE_DIR
"""

import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

CMAKE = CPACK = SOURCE_DIR = None

# Each build: its directory name and what else differs from the other one.
BUILDS = [("a", {"TZ": "UTC"}, 0o022),
          ("second-build-tree", {"TZ": "Pacific/Kiritimati"}, 0o077)]


def run(cmd, env, umask, cwd=None):
    """Runs a build step; on failure the assertion carries its last lines."""
    result = subprocess.run(cmd, env=env, cwd=cwd, capture_output=True, text=True,
                            timeout=600, preexec_fn=lambda: os.umask(umask))
    if result.returncode != 0:
        tail = "\n".join((result.stdout + result.stderr).splitlines()[-20:])
        raise AssertionError(f"{' '.join(cmd)} failed ({result.returncode}):\n{tail}")


def build_package(work, name, extra_env, umask):
    build = os.path.join(work, name)
    out = os.path.join(work, name + "-out")
    env = dict(os.environ, **extra_env)
    run([CMAKE, "-S", SOURCE_DIR, "-B", build, "-G", "Ninja", "-DLOGO_BUILD_TESTS=OFF",
         "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], env, umask)
    print(f"reproducible: building in {name}/ (about 1 minute on 2 cores)", flush=True)
    run([CMAKE, "--build", build], env, umask)
    run([CPACK, "-G", "DEB", "-B", out], env, umask, cwd=build)
    debs = glob.glob(os.path.join(out, "*.deb"))
    assert len(debs) == 1, f"cpack made {debs}"
    return debs[0]


def members(deb, into):
    """Extracts the ar members of a .deb into a directory; their names in order."""
    os.makedirs(into)
    subprocess.run(["ar", "x", os.path.abspath(deb)], cwd=into, check=True)
    return subprocess.run(["ar", "t", deb], capture_output=True, text=True,
                          check=True).stdout.split()


def tar_contents(path):
    """Per entry of a (compressed) tar: its header fields and its bytes' digest."""
    contents = {}
    with tarfile.open(path) as archive:
        for entry in archive:
            data = archive.extractfile(entry).read() if entry.isfile() else b""
            contents[entry.name] = (entry.mode, entry.uid, entry.gid, entry.mtime,
                                    entry.linkname, hashlib.sha256(data).hexdigest())
    return contents


def differences(first, second, work):
    """Lines naming what differs between two packages."""
    lines = []
    names = [members(deb, os.path.join(work, f"members-{n}")) for n, deb in
             enumerate((first, second))]
    if names[0] != names[1]:
        lines.append(f"ar members {names[0]} against {names[1]}")
    headers = [ar_headers(deb) for deb in (first, second)]
    for name in names[0]:
        if headers[0].get(name) != headers[1].get(name):
            lines.append(f"ar header of {name}: {headers[0].get(name)} against "
                         f"{headers[1].get(name)}")
    for name in names[0]:
        paths = [os.path.join(work, f"members-{n}", name) for n in (0, 1)]
        with open(paths[0], "rb") as a, open(paths[1], "rb") as b:
            if a.read() == b.read():
                continue
        lines.append(f"member {name} differs")
        if ".tar" in name:
            trees = [tar_contents(path) for path in paths]
            for entry in sorted(set(trees[0]) | set(trees[1])):
                if trees[0].get(entry) != trees[1].get(entry):
                    lines.append(f"  {entry}: {trees[0].get(entry)} against {trees[1].get(entry)}")
    return lines


def ar_headers(deb):
    """The member headers of an ar archive (the .deb's outer layer), by member
    name: time, owner, group, mode and size as the header spells them."""
    headers = {}
    with open(deb, "rb") as archive:
        assert archive.read(8) == b"!<arch>\n", f"{deb} is no ar archive"
        while header := archive.read(60):
            name, size = header[:16].decode().strip().rstrip("/"), int(header[48:58])
            headers[name] = header[16:58].decode().split()
            archive.seek(size + size % 2, os.SEEK_CUR)
    return headers


def changelog_time():
    return int(subprocess.run(
        ["dpkg-parsechangelog", "-l", os.path.join(SOURCE_DIR, "packaging", "changelog"),
         "-S", "Timestamp"], capture_output=True, text=True, check=True).stdout)


class ReproducibleTest(unittest.TestCase):
    def test_two_builds_give_the_same_package(self):
        work = tempfile.mkdtemp(prefix="logo-reproducible-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        first, second = (build_package(work, *build) for build in BUILDS)
        digests = []
        for deb in (first, second):
            with open(deb, "rb") as package:
                digests.append(hashlib.sha256(package.read()).hexdigest())
            print(f"reproducible: {digests[-1]}  {os.path.relpath(deb, work)}", flush=True)
        same = digests[0] == digests[1]
        self.assertTrue(same, "\n".join(["the two packages differ:"] +
                                        differences(first, second, work)))
        # The same, and the same because every time is the changelog's.
        when = changelog_time()
        for name, header in ar_headers(first).items():
            with self.subTest(member=name):
                self.assertEqual(when, int(header[0]))
        names = members(first, os.path.join(work, "times"))
        for name in names:
            if ".tar" in name:
                for entry, fields in tar_contents(os.path.join(work, "times", name)).items():
                    with self.subTest(member=name, entry=entry):
                        self.assertEqual(when, fields[3])


if __name__ == "__main__":
    CMAKE, CPACK, SOURCE_DIR = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1], verbosity=2)
