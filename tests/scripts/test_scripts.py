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
import fcntl
import json
import os
import re
import shutil
import signal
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

    def __init__(self, top=BROKEN, web=BROKEN, where=None):
        # In the build tree unless a case needs a place that other users can
        # reach: the tree may sit under a home folder closed to them (/root).
        self.root = tempfile.mkdtemp(dir=where or OUT_DIR)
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

    def env(self, env=None):
        """A clean environment: no CI, no build folders of the caller, no
        display, no supervisor's mark, unless env sets them."""
        clean = {k: v for k, v in os.environ.items()
                 if k not in ("CI", "FORCE", "LOGO_BUILD_DIR", "LOGO_WEB_BUILD_DIR", "DISPLAY",
                              "LOGO_FRESH_CACHE", "LOGO_RUN_MARK")}
        clean.update(PATH=self.path("stand-ins") + os.pathsep + os.environ["PATH"],
                     LOGO_TEST_DPKG_STATES=self.states, LOGO_TEST_APT_LOG=self.apt_log,
                     CMAKE_BUILD_PARALLEL_LEVEL="2", CTEST_PARALLEL_LEVEL="2", **(env or {}))
        return clean

    def run(self, script, *args, env=None, timeout=60, user=()):
        """bash scripts/SCRIPT ARGS in the copy, in the environment of env();
        user is a command prefix such as setpriv's."""
        return subprocess.run([*user, "bash", self.path(f"scripts/{script}"), *args],
                              cwd=self.root, env=self.env(env), capture_output=True, text=True,
                              timeout=timeout)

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
            # A second list that shares a package: it is still installed once.
            tree.write("scripts/packages/other.txt", "never-installed\n")
            tree.write("dpkg-states", "".join(f"{name} {state}\n"
                                              for name, state, _ in PACKAGE_STATES))
            result = tree.run("deps.sh", "sample", "other")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.count("never-installed"), 1, result.stdout)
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


# A build whose tests the scripts can choose among: two that pass at once, and
# one that starts what a suite starts (a private X server through the harness,
# a program in a session of its own) and then waits to be stopped.
TEST_BUILD = """cmake_minimum_required(VERSION 3.16)
project(scratch NONE)
enable_testing()
add_test(NAME alpha COMMAND true)
add_test(NAME beta COMMAND true)
set_tests_properties(alpha beta PROPERTIES LABELS fast)
add_test(NAME hold COMMAND /usr/bin/python3 "{hold}" "{started}")
set_tests_properties(hold PROPERTIES ENVIRONMENT "PYTHONPATH={harness}" LABELS slow)
"""

HOLD = """import os, signal, subprocess, sys
import xharness
with xharness.XServer() as server:
    program = subprocess.Popen(["sleep", "3600"], start_new_session=True)
    with open(sys.argv[1] + ".new", "w") as out:
        out.write(" ".join([os.environ.get("LOGO_RUN_MARK", "-"), str(server.proc.pid),
                            str(program.pid)]))
    os.rename(sys.argv[1] + ".new", sys.argv[1])
    while True:
        signal.pause()
"""


def test_tree(tree):
    """Makes the scratch tree's build TEST_BUILD; returns the file its hold test
    writes once its server and program run."""
    started = tree.path("hold-started")
    tree.write("hold.py", HOLD)
    tree.write("CMakeLists.txt", TEST_BUILD.format(
        hold=tree.path("hold.py"), started=started,
        harness=os.path.join(SOURCE, "support", "harness")))
    return started


class TestArgumentsTest(unittest.TestCase):
    """test.sh hands the options it takes, and whatever follows --, to ctest."""

    def test_ctest_runs_what_was_chosen(self):
        # (arguments, the tests ctest must run)
        cases = [(["-R", "^alpha$"], {"alpha"}),
                 (["-L", "fast", "-j", "2", "--output-on-failure"], {"alpha", "beta"}),
                 (["-E", "alpha|hold", "--repeat", "until-pass:2"], {"beta"}),
                 (["--", "--tests-regex", "^beta$"], {"beta"})]
        with Scratch() as tree:
            test_tree(tree)
            for arguments, chosen in cases:
                with self.subTest(arguments=arguments):
                    result = tree.run("test.sh", *arguments, timeout=120)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    ran = set(re.findall(r"Test +#\d+: (\w+) ", result.stdout))
                    self.assertEqual(ran, chosen, result.stdout)


class SignalTest(unittest.TestCase):
    """A signal to test.sh stops everything the run started, whatever its session."""

    def test_nothing_left_running(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name), Scratch() as tree:
                started = test_tree(tree)
                # In a session of its own, as a terminal or a CI runner starts it,
                # so that the signal goes to the script alone.
                run = subprocess.Popen(["bash", tree.path("scripts/test.sh"), "-R", "^hold$"],
                                       cwd=tree.root, env=tree.env(), start_new_session=True,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                try:
                    xharness.poll(lambda: os.path.exists(started) or run.poll() is not None,
                                  timeout=120, what="the hold test's server and program")
                    if run.poll() is not None:
                        self.fail(f"test.sh ended first: {run.stdout.read().decode()}")
                    with open(started) as marks:
                        mark, *pids = marks.read().split()
                    self.assertNotEqual(mark, "-", "no LOGO_RUN_MARK in the test's environment")
                    run.send_signal(number)
                    output = run.communicate(timeout=45)[0].decode()
                finally:
                    if run.poll() is None:  # the script's own sweep, then by force
                        run.send_signal(signal.SIGTERM)
                        try:
                            run.wait(20)
                        except subprocess.TimeoutExpired:
                            os.killpg(run.pid, signal.SIGKILL)
                            run.wait()
                self.assertEqual(run.returncode, -number, output)
                self.assertIn(f"got {number.name}: stopping what it started", output)
                self.assertEqual(xharness.marked_processes("LOGO_RUN_MARK", mark), [])
                for pid in pids:
                    self.assertIn(xharness.process_state(pid), (None, "Z"), f"{pid} still runs")


# The bench's runner as bench.sh starts it, replaced by one that prints what it was given.
BENCH_STAND_IN = """import json, sys
print(json.dumps(sys.argv[1:]))
"""


class BenchArgumentsTest(unittest.TestCase):
    """bench.sh hands its options on to the bench's runner, each as given."""

    def test_options_reach_the_runner(self):
        # (bench.sh's arguments, what the runner gets after --targets and --work)
        cases = [(["--strict", "--capture-only"], ["--strict", "--capture-only"]),
                 (["--rounds=3", "--plots", "plots", "--smoke"],
                  ["--rounds", "3", "--plots", "plots", "--smoke"]),
                 (["--memory-seconds", "0.5", "--startup-runs=4", "--strict"],
                  ["--memory-seconds", "0.5", "--startup-runs", "4", "--strict"])]
        working = "cmake_minimum_required(VERSION 3.16)\nproject(scratch NONE)\n"
        with Scratch(top=working) as tree:
            tree.write("bench/run_bench.py", BENCH_STAND_IN)
            for arguments, passed in cases:
                with self.subTest(arguments=arguments):
                    result = tree.run("bench.sh", *arguments, timeout=120)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    given = json.loads(result.stdout.splitlines()[-1])
                    self.assertEqual(given[:1] + given[2:3], ["--targets", "--work"], given)
                    self.assertEqual(given[4:], passed)


# What clean.sh may find, relative to the scratch tree: built here (the cache
# names the tree), built from another tree, and a folder of the user's.
CLEAN_FIXTURE = ["build/CMakeCache.txt", "build-ci/a", "build-web/a", "out/logo.png",
                 "scripts/__pycache__/x.pyc", "moved/CMakeCache.txt", "moved-web/CMakeCache.txt",
                 "other-tree/CMakeCache.txt", "users/CMakeCache.txt", "users/thesis.tex",
                 "fresh/bookworm-minbase/etc/debian_version", "fresh/archives/a.deb",
                 "fresh/build.1/a", "fresh/notes", "arm64/root-1/packages"]
FRESH = ["fresh/bookworm-minbase", "fresh/archives", "fresh/build.1"]
ARM64 = ["arm64"]
OURS = ["build", "build-ci", "build-web", "out", "scripts/__pycache__", "moved", "moved-web"]


class EmulatedRootTest(unittest.TestCase):
    """Where no user namespace can be made (inside a chroot), the emulated
    root says so, after unshare's own reason, and not some later step's."""

    def test_unshare_refused(self):
        with Scratch() as tree:
            tree.write("stand-ins/unshare",
                       "#!/bin/sh\necho 'unshare: unshare failed: Operation not permitted' >&2\n"
                       "exit 1\n", mode=0o755)
            tree.write("stand-ins/qemu-aarch64-static", "#!/bin/sh\n", mode=0o755)
            result = subprocess.run(
                ["bash", "-c", "source scripts/lib/emulated.sh && in_emulated_root true"],
                cwd=tree.root, env=tree.env(), capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertEqual(result.stderr.splitlines(),
                             ["unshare: unshare failed: Operation not permitted",
                              "arm64: no user namespace to be had (unshare --user failed)"])


class CleanTest(unittest.TestCase):
    """clean.sh removes what this tree made, the shared fresh cache only with
    --all, and never a folder it did not make."""

    def fixture(self, tree):
        for name in CLEAN_FIXTURE:
            tree.write(name, "")
        for name, source in (("moved", tree.root), ("moved-web", tree.path("web")),
                             ("other-tree", tree.path("elsewhere")),
                             ("users", tree.path("elsewhere"))):
            tree.write(f"{name}/CMakeCache.txt", f"CMAKE_HOME_DIRECTORY:INTERNAL={source}\n")
        # The user's folder is named as the build folder, the other tree's as the page's.
        return {"LOGO_FRESH_CACHE": tree.path("fresh"), "LOGO_ARM64_CACHE": tree.path("arm64"),
                "LOGO_BUILD_DIR": tree.path("moved"),
                "LOGO_WEB_BUILD_DIR": tree.path("moved-web")}

    def left(self, tree):
        return {name for name in CLEAN_FIXTURE if os.path.exists(tree.path(name))}

    def test_what_goes(self):
        # (arguments, folders the fixture is named by, what goes)
        cases = [([], {}, OURS),
                 (["--all"], {}, OURS + FRESH + ARM64),
                 (["--dry-run", "--all"], {}, []),
                 ([], {"LOGO_BUILD_DIR": "users", "LOGO_WEB_BUILD_DIR": "other-tree"},
                  [name for name in OURS if not name.startswith("moved")])]
        for arguments, named, gone in cases:
            with self.subTest(arguments=arguments, named=named), Scratch() as tree:
                env = self.fixture(tree)
                env.update({key: tree.path(value) for key, value in named.items()})
                result = tree.run("clean.sh", *arguments, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                expected = {name for name in CLEAN_FIXTURE
                            if not any(name.startswith(g + "/") for g in gone)}
                self.assertEqual(self.left(tree), expected)
                said = set(re.findall(r"(?m)^clean: (?:would remove|removing) (\S+) ",
                                      result.stdout))
                self.assertEqual(said, {tree.path(g) for g in (gone or OURS + FRESH + ARM64)})
                self.assertEqual("--all" not in arguments,
                                 f"kept {tree.path('fresh')}" in result.stdout, result.stdout)

    def test_fresh_run_in_progress_keeps_the_cache(self):
        with Scratch() as tree:
            env = self.fixture(tree)
            with open(tree.path("fresh/lock"), "w") as lock:
                fcntl.flock(lock, fcntl.LOCK_EX)
                result = tree.run("clean.sh", "--all", env=env)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr.splitlines(),
                             [f"clean: a fresh test run holds {tree.path('fresh/lock')}; "
                              "run again when it ends"])
            self.assertTrue(all(os.path.exists(tree.path(name)) for name in FRESH))

    def test_cache_of_root_asked_of_a_user(self):
        # As a user the shared cache cannot be removed: one line saying how.
        nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        if os.geteuid() != 0:
            self.skipTest("needs root to make a cache that is root's and run as a user")
        with Scratch(where=tempfile.gettempdir()) as tree:
            tree.write("fresh/archives/a.deb", "")
            for top, _, _ in os.walk(tree.root):
                os.chmod(top, 0o755)
            result = tree.run("clean.sh", "--all", user=nobody,
                              env={"LOGO_FRESH_CACHE": tree.path("fresh"),
                                   "LOGO_ARM64_CACHE": tree.path("arm64")})
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            self.assertEqual(result.stderr.splitlines(),
                             [f"clean: {tree.path('fresh')} is root's to remove "
                              "(sudo scripts/clean.sh --all)"])
            self.assertTrue(os.path.exists(tree.path("fresh/archives/a.deb")))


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
