"""The scripts' failure paths, each run on a scratch copy of the tree's scripts.

The copy has the tree's scripts/, CMakePresets.json and the preset reader, a
top-level and a web/ CMakeLists.txt of the test's own (broken on purpose, or
stand-ins that build in a moment), and stand-ins on PATH for what would change
the machine or take minutes: dpkg-query answers from the test's table of
package states, apt-get and sudo only note that they were called, emcmake runs
cmake without emscripten's toolchain and emcc only tells its version. No root,
no network and no real build are needed.
Run by ctest (label scripts), one class per entry:
    test_scripts.py --source DIR --tool LOGO_CAPTURE --out-dir DIR [unittest args]
"""

import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

import xharness

SOURCE = None  # the tree whose scripts are tested
TOOL = None    # logo-capture, which run.sh's stand-in build links into place
OUT_DIR = None

BROKEN = """cmake_minimum_required(VERSION 3.16)
message(FATAL_ERROR "broken on purpose")
"""

# Stand-ins put first on PATH. dpkg-query -W -f='${Status}' NAME prints the
# status the test's table gives NAME ("absent": dpkg knows no such package),
# and "install ok installed" for any other name.
STAND_INS = {
    "dpkg-query": r"""#!/bin/sh
for name; do :; done
status=$(awk -v name="$name" '$1 == name { $1 = ""; print substr($0, 2) }' \
    "$LOGO_TEST_DPKG_STATES" 2>/dev/null)
if [ "$status" = absent ]; then
    echo "dpkg-query: no packages found matching $name" >&2
    exit 1
fi
printf '%s' "${status:-install ok installed}"
""",
    "apt-get": """#!/bin/sh
echo "$*" >> "$LOGO_TEST_APT_LOG"
""",
    "sudo": """#!/bin/sh
exec "$@"
""",
    "emcmake": """#!/bin/sh
exec "$@"
""",
    # The version web.sh knows, so it adds no note of another.
    "emcc": """#!/bin/sh
echo "emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 3.1.6 ()"
""",
}


class Scratch:
    """A scratch copy of the scripts with its stand-ins; a context manager."""

    def __init__(self, top=BROKEN, web=BROKEN):
        self.root = tempfile.mkdtemp(dir=OUT_DIR)
        shutil.copytree(os.path.join(SOURCE, "scripts"), self.path("scripts"))
        os.makedirs(self.path("cmake"))
        shutil.copy2(os.path.join(SOURCE, "cmake", "PresetBinaryDir.cmake"), self.path("cmake"))
        shutil.copy2(os.path.join(SOURCE, "CMakePresets.json"), self.root)
        self.write("CMakeLists.txt", top)
        self.write("web/CMakeLists.txt", web)
        self.write("web/index.html", "<!doctype html>\n")
        for name, text in STAND_INS.items():
            self.write(f"stand-ins/{name}", text, mode=0o755)
        self.states = self.path("dpkg-states")
        self.apt_log = self.path("apt-get.log")
        self.write("dpkg-states", "")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root)

    def path(self, name):
        return os.path.join(self.root, name)

    def write(self, name, text, mode=0o644):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "w") as f:
            f.write(text)
        os.chmod(self.path(name), mode)

    def run(self, script, *args, env=None, timeout=60):
        """bash scripts/SCRIPT ARGS in the copy, with a clean environment: no CI,
        no build folders of the caller, no display, unless env sets them."""
        clean = {k: v for k, v in os.environ.items()
                 if k not in ("CI", "FORCE", "LOGO_BUILD_DIR", "LOGO_WEB_BUILD_DIR", "DISPLAY")}
        clean.update(PATH=self.path("stand-ins") + os.pathsep + os.environ["PATH"],
                     LOGO_TEST_DPKG_STATES=self.states, LOGO_TEST_APT_LOG=self.apt_log,
                     CMAKE_BUILD_PARALLEL_LEVEL="2", CTEST_PARALLEL_LEVEL="2", **(env or {}))
        return subprocess.run(["bash", self.path(f"scripts/{script}"), *args], cwd=self.root,
                              env=clean, capture_output=True, text=True, timeout=timeout)

    def apt_calls(self):
        if not os.path.exists(self.apt_log):
            return []
        with open(self.apt_log) as f:
            return f.read().splitlines()


# (script, the name its failed step reports, which CMakeLists.txt is broken)
FAILING_STEPS = [
    ("build.sh", "build", "top"),
    # test.sh's first build is the sanitizer build of test-sanitize.sh.
    ("test.sh", "test-sanitize", "top"),
    ("web.sh", "web", "web"),
]


class StepFailureTest(unittest.TestCase):
    """A step that fails stops its script with the step's name, its log and its status."""

    def test_step_runner_exits_with_the_commands_status(self):
        # Whatever shell options its caller set, shown or quiet output.
        with Scratch() as tree:
            tree.write("scripts/one-step.sh", """set -u
eval "$1"
source "$(dirname "$0")/lib/logged.sh"
logged_step demo "$2" "the demo step" sh -c 'echo its output; echo its complaint >&2; exit 3'
echo "after the step"
""")
            log = tree.path("logs/demo.log")
            for options in ("set -euo pipefail", "set -e", ""):
                for quiet in ("0", "1"):
                    with self.subTest(options=options, quiet=quiet):
                        result = tree.run("one-step.sh", options, log,
                                          env={"logged_quiet": quiet})
                        self.assertEqual(result.returncode, 3, result.stdout + result.stderr)
                        self.assertNotIn("after the step", result.stdout)
                        lines = result.stderr.splitlines()
                        self.assertEqual(lines[0], "demo: the demo step failed (exit 3): sh -c "
                                         "echo its output; echo its complaint >&2; exit 3")
                        self.assertIn("    its complaint", lines)
                        self.assertEqual(lines[-1], f"demo: the whole log is {log}")

    def test_failed_configure_stops_the_script(self):
        working = "cmake_minimum_required(VERSION 3.16)\nproject(scratch NONE)\n"
        for script, name, broken in FAILING_STEPS:
            with self.subTest(script), Scratch(top=BROKEN if broken == "top" else working,
                                               web=BROKEN if broken == "web" else working) as tree:
                result = tree.run(script)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertRegex(result.stderr, rf"(?m)^{name}: configuring .* failed \(exit 1\)")
                self.assertIn("broken on purpose", result.stderr)
                # The report is the last thing the script said: nothing ran after it.
                log = re.search(rf"(?m)^{name}: the whole log is (.+)\n\Z", result.stderr)
                self.assertIsNotNone(log, result.stderr)
                self.assertTrue(os.path.isfile(log.group(1)))


# (environment, argument of logo_use_preset, preset, build folder in the copy)
PRESET_CASES = [
    ({}, None, "dev", "build"),
    ({"CI": "1"}, None, "ci", "build-ci"),
    ({"CI": "1"}, "sanitize", "sanitize", "build-sanitize"),
    ({}, "sanitize", "sanitize", "build-sanitize"),
    ({"LOGO_BUILD_DIR": "elsewhere"}, None, "dev", "elsewhere"),
    # The sanitizer build keeps its own folder.
    ({"CI": "1", "LOGO_BUILD_DIR": "elsewhere"}, "sanitize", "sanitize", "build-sanitize"),
]


class PresetsTest(unittest.TestCase):
    """The preset and folder the scripts choose."""

    def test_chosen_preset(self):
        with Scratch() as tree:
            tree.write("scripts/show-preset.sh", """set -euo pipefail
source "$(dirname "$0")/lib/logged.sh"
source "$(dirname "$0")/lib/presets.sh"
logo_use_preset "$@"
echo "$logo_preset $logo_build_dir"
""")
            for env, argument, preset, folder in PRESET_CASES:
                with self.subTest(env=env, argument=argument):
                    result = tree.run("show-preset.sh", *([argument] if argument else []),
                                      env=env)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout, f"{preset} {tree.path(folder)}\n")


def silent_display():
    """A display whose socket takes connections and never answers, as a hung
    server's would: (name, the listening socket, which the caller closes)."""
    while True:
        name = xharness.free_display()
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            # The abstract socket X clients try first on Linux: no file to leave behind.
            listener.bind(f"\0/tmp/.X11-unix/X{name[1:]}")
        except OSError:
            listener.close()
            continue
        listener.listen(16)
        return name, listener


# A build of two stand-ins: the capture tool under test, and a program that
# only notes that it was started.
RUN_BUILD = """cmake_minimum_required(VERSION 3.16)
project(scratch NONE)
add_custom_target(logo ALL COMMAND ${{CMAKE_COMMAND}} -E create_symlink "{logo}" logo)
add_custom_target(logo-capture ALL
                  COMMAND ${{CMAKE_COMMAND}} -E create_symlink "{tool}" logo-capture)
"""


class RunTest(unittest.TestCase):
    """run.sh renders offscreen wherever no display can be opened."""

    def test_no_usable_display_renders_offscreen(self):
        silent, listener = silent_display()
        with listener, Scratch() as tree:
            started = tree.path("window-started")
            tree.write("window-stand-in", f'#!/bin/sh\ntouch "{started}"\nexit 3\n', mode=0o755)
            tree.write("CMakeLists.txt",
                       RUN_BUILD.format(logo=tree.path("window-stand-in"), tool=TOOL))
            # (what the display is, DISPLAY)
            cases = [("unset", None), ("unserved", xharness.free_display()),
                     ("accepts and never answers", silent)]
            for what, display in cases:
                with self.subTest(what):
                    shutil.rmtree(tree.path("out"), ignore_errors=True)
                    result = tree.run("run.sh", env={"DISPLAY": display} if display else {})
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertFalse(os.path.exists(started), "run.sh started the program")
                    self.assertIn("rendered offscreen", result.stdout)
                    with Image.open(tree.path("out/logo.png")) as picture:
                        self.assertEqual((picture.format, picture.size), ("PNG", (300, 225)))
                    with Image.open(tree.path("out/flight.gif")) as flight:
                        self.assertEqual((flight.format, flight.n_frames), ("GIF", 238))


# A package list of the test's own: (name, dpkg's status or "absent", whether
# deps.sh must install it).
PACKAGE_STATES = [
    ("kept", "install ok installed", False),
    ("removed-but-configured", "deinstall ok config-files", True),
    ("selected-for-removal", "deinstall ok installed", True),
    ("half-unpacked", "install ok unpacked", True),
    ("never-installed", "absent", True),
]


class DepsTest(unittest.TestCase):
    """deps.sh installs what is not fully installed, and refuses a list it does not have."""

    def test_unknown_group_is_refused(self):
        for groups in (["no-such-group"], ["build", "no-such-group"]):
            with self.subTest(groups=groups), Scratch() as tree:
                result = tree.run("deps.sh", *groups)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn("no-such-group", result.stderr)
                self.assertEqual(tree.apt_calls(), [])

    def test_packages_not_fully_installed_are_installed(self):
        with Scratch() as tree:
            tree.write("scripts/packages/sample.txt",
                       "# Packages in each state dpkg may report.\n" +
                       "".join(f"{name}\n" for name, _, _ in PACKAGE_STATES))
            tree.write("dpkg-states", "".join(f"{name} {state}\n"
                                              for name, state, _ in PACKAGE_STATES))
            result = tree.run("deps.sh", "sample")
            self.assertEqual(result.returncode, 0, result.stderr)
            calls = tree.apt_calls()
            self.assertEqual(len(calls), 2, calls)
            self.assertRegex(calls[0], r"(^| )update( |$)")
            install = calls[1].split()
            self.assertIn("install", install)
            self.assertEqual(sorted(name for name in install if not name.startswith("-")
                                    and "=" not in name and name != "install"),
                             sorted(name for name, _, wanted in PACKAGE_STATES if wanted))

    def test_nothing_to_install_calls_no_apt(self):
        with Scratch() as tree:
            result = tree.run("deps.sh", "build", "capture")
            self.assertEqual((result.returncode, result.stderr), (0, ""))
            self.assertEqual(tree.apt_calls(), [])


WEB_BUILD = """cmake_minimum_required(VERSION 3.16)
project(page NONE)
configure_file(index.html ${PROJECT_BINARY_DIR}/index.html COPYONLY)
"""


class WebDirectoryTest(unittest.TestCase):
    """web.sh builds the page into LOGO_WEB_BUILD_DIR, which the web tests load."""

    def test_page_goes_where_asked(self):
        with Scratch(web=WEB_BUILD) as tree:
            page = tree.path("elsewhere/page")
            result = tree.run("web.sh", env={"LOGO_WEB_BUILD_DIR": page})
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertTrue(os.path.isfile(os.path.join(page, "index.html")))
            self.assertTrue(os.path.isfile(os.path.join(page, "logs", "build.log")))
            self.assertFalse(os.path.exists(tree.path("build-web")))


def main():
    global SOURCE, TOOL, OUT_DIR
    parser = argparse.ArgumentParser()
    for name in ("--source", "--tool", "--out-dir"):
        parser.add_argument(name, required=True)
    ours, rest = parser.parse_known_args()
    sys.argv[1:] = rest
    # Real paths, as the scripts print their folders.
    SOURCE, TOOL, OUT_DIR = (os.path.realpath(ours.source), os.path.realpath(ours.tool),
                             os.path.realpath(ours.out_dir))
    os.makedirs(OUT_DIR, exist_ok=True)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
