"""What logo-capture does to the files around it.

A failed or interrupted run must leave every earlier file as it was and no
file of its own; a run that succeeds keeps an overwritten file's mode, takes
the umask for new files, replaces links as documented and writes names up to
the file system's limit. Run by ctest (label capture), one class per entry:
    test_files.py --tool LOGO_CAPTURE --rename-fault LIBRARY --helper-fault LIBRARY --out-dir DIR
                  [unittest args]
"""

import glob
import hashlib
import os
import re
import signal
import stat
import subprocess
import tempfile
import unittest

import xharness
from suite_options import read_suite_options

TOOL = None
RENAME_FAULT = None  # a preload library that refuses a rename onto LOGO_REFUSED_RENAME
HELPER_FAULT = None  # a preload library that refuses EGL to the drawing helpers
OUT_DIR = None


def run_tool(*args, prefix=(), env=None):
    """The tool's run; env adds to this process's environment."""
    env = dict(os.environ, **env) if env else None
    return subprocess.run([*prefix, TOOL, *args], capture_output=True, text=True, timeout=120,
                          env=env)


def traced_calls(log, marker):
    """The finished calls, in order, of the one traced process whose calls
    include MARKER, from strace -ff's file a process (LOG.PID). One file a
    process keeps every call whole (no unfinished/resumed halves when
    processes interleave) and its descriptors unmixed with the helpers'."""
    logs = glob.glob(log + ".*")
    for name in logs:
        with open(name) as f:
            calls = [line for line in f if " = " in line]
        if any(marker in call for call in calls):
            return calls
    raise AssertionError(f"no traced process of {len(logs)} made a call with {marker}")


def contents(directory):
    """Every entry of directory, hidden ones included, with a hash of each file."""
    found = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                found[name] = hashlib.sha256(f.read()).hexdigest()
        else:
            found[name] = "not a plain file"
    return found


def wait_ended(helpers):
    """Waits until every helper has gone, or only waits to be reaped by whoever
    inherited it."""
    xharness.poll(lambda: all(xharness.process_state(pid) in (None, "Z", "X") for pid in helpers),
                  timeout=30, what="the drawing helpers to end")


def running_with_helpers(process, directory, before):
    """Waits until the run has a file of its own in directory and has forked its
    helpers (the check of the targets makes and removes a file before that);
    returns the helpers' numbers, or none if the run ended first."""
    def started():
        if process.poll() is not None:
            return []
        helpers = xharness.child_pids(process.pid)
        return helpers if helpers and set(os.listdir(directory)) - set(before) else None
    return xharness.poll(started, timeout=60, what="a file of the run and its helpers")


# Two drawing processes, whatever the machine's cores.
TWO_PROCESSES = {"LOGO_CAPTURE_PROCESSES": "2"}


def chattr(flag, path):
    return subprocess.run(["chattr", flag, path], capture_output=True).returncode == 0


# A failed second run into a directory that holds the first run's good set
# (steps 0 to 3 at the default size, or only 0 and 1); the second asks for steps
# 0 to 3 at a larger size. (fault, the first run's steps, reason the message must give)
FAILED_REWRITES = [
    ("unchangeable frame", "0:3", "Operation not permitted"),  # chattr +i, which binds root too
    ("file-size limit", "0:3", "File too large"),  # prlimit --fsize, with SIGXFSZ
    ("full disk", "0:3", "No space left on device"),  # a 64 KiB tmpfs
    # The last of four renames fails, after three new files took their names.
    ("refused rename", "0:3", "Input/output error"),
    # The same where the old files cannot get a second name by a hard link.
    ("refused rename without hard links", "0:3", "Input/output error"),
    # The same where step 2, which took its name before the refusal, had no
    # earlier file: the name must be gone again.
    ("refused rename", "0:1", "Input/output error"),
    ("refused rename without hard links", "0:1", "Input/output error"),
]


class EarlierFilesTest(unittest.TestCase):
    """A run that fails or is interrupted keeps what was there and leaves nothing."""

    def test_failed_sequence_keeps_the_earlier_set(self):
        for fault, earlier, reason in FAILED_REWRITES:
            with self.subTest(fault, earlier=earlier), \
                    tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                if fault == "full disk":
                    self.rewrite_in_small_file_system(directory, earlier, reason)
                else:
                    self.rewrite(directory, fault, earlier, reason)

    def rewrite(self, directory, fault, earlier, reason):
        first = run_tool("--steps", earlier, "--out", directory)
        self.assertEqual(first.returncode, 0, first.stderr)
        before = contents(directory)
        frame = os.path.join(directory, "step-0003.png")
        if fault == "unchangeable frame" and not chattr("+i", frame):
            self.skipTest("this file system has no immutable flag")
        prefix = ("prlimit", "--fsize=6000") if fault == "file-size limit" else ()
        env = ({"LD_PRELOAD": RENAME_FAULT, "LOGO_REFUSED_RENAME": "step-0003.png"}
               if fault.startswith("refused rename") else None)
        if fault == "refused rename without hard links":
            env["LOGO_NO_HARD_LINKS"] = "1"
        try:
            second = run_tool("--steps", "0:3", "--size", "900x700", "--out", directory,
                              prefix=prefix, env=env)
        finally:
            chattr("-i", frame)
        self.assertEqual(second.returncode, 1, second.stderr)
        self.assertIn(reason, second.stderr)
        self.assertEqual(len(second.stderr.splitlines()), 1, second.stderr)
        self.assertEqual(contents(directory), before)

    def rewrite_in_small_file_system(self, directory, earlier, reason):
        # A private mount namespace, so the 64 KiB tmpfs goes with the shell.
        script = """
            set -e
            mount -t tmpfs -o size=64k tmpfs "$1"
            "$2" --steps "$3" --out "$1"
            ls -A "$1" | sort; cat "$1"/* | sha256sum
            set +e
            "$2" --steps 0:3 --size 900x700 --out "$1"
            echo "status $?"
            ls -A "$1" | sort; cat "$1"/* | sha256sum
        """
        result = subprocess.run(["unshare", "--mount", "sh", "-c", script, "sh", directory, TOOL,
                                 earlier],
                                capture_output=True, text=True, timeout=120)
        if "mount:" in result.stderr or "unshare:" in result.stderr:
            self.skipTest(f"no private tmpfs here: {result.stderr.strip()}")
        before, after = result.stdout.split("status ")
        status, after = after.split("\n", 1)
        self.assertEqual(status, "1", result.stderr)
        self.assertIn(reason, result.stderr)
        self.assertEqual(after, before)

    def test_failed_writes_name_the_system_reason(self):
        # (arguments, command prefix, reason): the GIF writer and standard output.
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            gif = os.path.join(directory, "flight.gif")
            with open(gif, "wb") as f:
                f.write(b"earlier")
            for args, prefix, reason in (
                    (["--animate", "--out", gif], ("prlimit", "--fsize=20000"), "File too large"),
                    (["--out", "-"], ("sh", "-c", 'exec "$0" "$@" > /dev/full'),
                     "No space left on device")):
                with self.subTest(args=args[:-1]):
                    result = run_tool(*args, prefix=prefix)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(reason, result.stderr)
                    self.assertEqual(contents(directory), {"flight.gif": hashlib.sha256(
                        b"earlier").hexdigest()})

    def test_interrupted_runs_leave_nothing(self):
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for mode in ("animate", "steps"):
                with self.subTest(signal=number.name, mode=mode), \
                        tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                    self.assert_interrupted_cleanly(number, mode, directory)

    def assert_interrupted_cleanly(self, number, mode, directory):
        if mode == "steps":
            self.assertEqual(run_tool("--steps", "0:3", "--out", directory).returncode, 0)
            args = ["--steps", "0:237", "--size", "600x450", "--out", directory]
        else:
            args = ["--animate", "--size", "1200x900", "--out",
                    os.path.join(directory, "flight.gif")]
        before = contents(directory)
        helpers = self.signal_mid_run(number, args, directory, before)
        self.assertEqual(contents(directory), before)
        # Its drawing helpers end with it.
        wait_ended(helpers)

    def signal_mid_run(self, number, args, directory, before):
        """Sends number to a run once it has files of its own; returns its helpers' numbers."""
        process = subprocess.Popen([TOOL, *args], stderr=subprocess.PIPE, text=True,
                                   env=dict(os.environ, **TWO_PROCESSES))
        try:
            # The signal comes once the run has files of its own to remove and
            # its helper has been started.
            helpers = running_with_helpers(process, directory, before)
            self.assertIsNone(process.poll(), "the run ended before the signal")
            self.assertEqual(len(helpers), 1)
            process.send_signal(number)
            process.wait(60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stderr.close()
        # Ended by the signal itself, as the shell expects of an interrupted tool.
        self.assertEqual(process.returncode, -number)
        return helpers

    def test_helpers_end_with_a_killed_tool(self):
        # No handler runs on SIGKILL, so the run's temporaries stay; the
        # helpers still go.
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            args = ["--animate", "--size", "1200x900", "--out", os.path.join(directory, "a.gif")]
            helpers = self.signal_mid_run(signal.SIGKILL, args, directory, {})
            wait_ended(helpers)

    def test_failed_helper_fails_the_run(self):
        # (how the helper fails, the run's one line): a helper that fails by
        # itself gives its own reason, not only that it exited.
        cases = [("killed", "a drawing helper ended by signal 9 (Killed)"),
                 ("refused its context",
                  "logo-capture: cannot initialise EGL's surfaceless display")]
        for how, words in cases:
            with self.subTest(how), tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                self.assertEqual(run_tool("--steps", "0:3", "--out", directory).returncode, 0)
                before = contents(directory)
                args = ["--steps", "0:237", "--size", "1200x900", "--out", directory]
                if how == "killed":
                    status, message = self.kill_helper_mid_run(args, directory, before)
                else:
                    result = run_tool(*args, env=dict(TWO_PROCESSES, LD_PRELOAD=HELPER_FAULT))
                    status, message = result.returncode, result.stderr
                self.assertEqual(status, 1, message)
                self.assertEqual(message.count("\n"), 1, message)
                self.assertIn(words, message)
                self.assertEqual(contents(directory), before)

    def kill_helper_mid_run(self, args, directory, before):
        """Kills the helper while it has most of its frames to draw; returns the
        run's exit status and standard error."""
        process = subprocess.Popen([TOOL, *args], stderr=subprocess.PIPE, text=True,
                                   env=dict(os.environ, **TWO_PROCESSES))
        try:
            helpers = running_with_helpers(process, directory, before)
            self.assertEqual(len(helpers), 1)
            os.kill(helpers[0], signal.SIGKILL)
            _, message = process.communicate(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        return process.returncode, message


class TargetsTest(unittest.TestCase):
    """Targets: modes, links, long names and checks made before any rendering."""

    def test_modes(self):
        # (umask, mode of a file already there or None, mode expected)
        cases = [(0o022, None, 0o644), (0o077, None, 0o600), (0o002, None, 0o664),
                 (0o022, 0o600, 0o600), (0o077, 0o755, 0o755)]
        for mask, existing, expected in cases:
            with self.subTest(umask=oct(mask), existing=existing), \
                    tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                path = os.path.join(directory, "a.png")
                if existing is not None:
                    with open(path, "w"):
                        pass
                    os.chmod(path, existing)
                result = subprocess.run([TOOL, "--out", path], capture_output=True, text=True,
                                        timeout=60, preexec_fn=lambda: os.umask(mask))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), expected)

    def test_links_at_the_target(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            elsewhere = os.path.join(directory, "elsewhere.png")
            linked = os.path.join(directory, "linked.png")
            other_name = os.path.join(directory, "other-name.png")
            with open(elsewhere, "w") as f:
                f.write("kept")
            os.symlink(elsewhere, linked)
            os.link(elsewhere, other_name)
            for target in (linked, other_name):
                result = run_tool("--out", target)
                self.assertEqual(result.returncode, 0, result.stderr)
                # The name gets a file of its own; what it pointed to is left alone.
                self.assertFalse(os.path.islink(target))
                self.assertEqual(os.stat(target).st_nlink, 1)
            with open(elsewhere) as f:
                self.assertEqual(f.read(), "kept")

    def test_names_up_to_the_limit(self):
        # (length of the file name, exit status)
        for length, status in ((245, 0), (255, 0), (256, 1)):
            with self.subTest(length=length), \
                    tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                name = "n" * (length - 4) + ".png"
                result = run_tool("--out", os.path.join(directory, name))
                self.assertEqual(result.returncode, status, result.stderr)
                if status:
                    self.assertIn("File name too long", result.stderr)
                self.assertEqual(os.listdir(directory), [name] if status == 0 else [])

    def test_long_sequence_under_a_low_descriptor_limit(self):
        # A thousand frames wait for their names with 256 descriptors allowed:
        # each frame's file is closed once written (a run needs under 32).
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            result = run_tool("--steps", "0:999", "--size", "8x6", "--out", directory,
                              prefix=("prlimit", "--nofile=256"))
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(len(os.listdir(directory)), 1000)

    def test_synced_before_and_after_the_rename(self):
        # The calls of a real run, in order: the picture's own file is synced
        # before it takes the target's name, and the directory after.
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            log = os.path.join(directory, "calls")
            result = run_tool("--out", os.path.join(directory, "a.png"),
                              prefix=("strace", "-f", "-ff", "-o", log, "-e",
                                      "trace=openat,fsync,rename,renameat,renameat2"))
            self.assertEqual(result.returncode, 0, result.stderr)
            calls = traced_calls(log, '"a.png"')
        opened = {}
        events = []
        for call in calls:
            made = re.match(r'openat\((\w+), "([^"]+)", [^)]*O_CREAT[^)]*\) = (\d+)', call)
            if made:
                opened[made.group(3)] = made.group(2)
            synced = re.match(r"fsync\((\d+)\)\s+= 0", call)
            if synced:
                events.append(("fsync", opened.get(synced.group(1), synced.group(1))))
            renamed = re.match(r'renameat2?\((\d+), "([^"]+)", \d+, "a.png"', call)
            if renamed:
                events.append(("rename", renamed.group(2)))
                directory_fd = renamed.group(1)
        renames = [name for kind, name in events if kind == "rename"]
        self.assertEqual(len(renames), 1, calls)
        at = events.index(("rename", renames[0]))
        self.assertIn(("fsync", renames[0]), events[:at])
        self.assertIn(("fsync", directory_fd), events[at + 1:])

    def test_set_synced_in_passes(self):
        # A set over earlier files: the journal synced, then the directory,
        # before the first second name; the directory after the last second
        # name, after the last rename, and after the journal goes.
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory, \
                tempfile.TemporaryDirectory(dir=OUT_DIR) as logs:
            args = ("--steps", "0:2", "--size", "40x30", "--out", directory)
            self.assertEqual(run_tool(*args).returncode, 0)
            log = os.path.join(logs, "set-calls")
            result = run_tool(*args, prefix=("strace", "-f", "-ff", "-o", log, "-e",
                                             "trace=openat,fsync,linkat,renameat,renameat2,"
                                             "unlinkat"))
            self.assertEqual(result.returncode, 0, result.stderr)
            calls = traced_calls(log, '".logo-capture-journal"')
        journal_fd = None
        events = []
        for call in calls:
            made = re.match(r'openat\((\w+), "\.logo-capture-journal", [^)]*O_CREAT.*= (\d+)', call)
            if made:
                journal_fd = made.group(2)
            synced = re.match(r"fsync\((\d+)\)\s+= 0", call)
            if synced:
                events.append("fsync journal" if synced.group(1) == journal_fd
                              else f"fsync {synced.group(1)}")
            for kind in ("linkat", "renameat2?"):
                moved = re.match(kind + r'\((\d+), "[^"]+", \d+, "([^"]+)"', call)
                if moved:
                    events.append(f"{kind[:6]} {moved.group(2)}")
                    directory_fd = moved.group(1)
            if re.match(r'unlinkat\(\d+, "\.logo-capture-journal"', call):
                events.append("journal removed")
        sync = f"fsync {directory_fd}"
        links = [i for i, e in enumerate(events) if e.startswith("linkat")]
        renames = [i for i, e in enumerate(events) if e.startswith("rename") and "step-" in e]
        removed = events.index("journal removed")
        self.assertEqual((len(links), len(renames)), (3, 3), events)
        self.assertEqual(events[links[0] - 2:links[0]], ["fsync journal", sync], events)
        self.assertIn(sync, events[links[-1]:renames[0]], events)
        self.assertIn(sync, events[renames[-1]:removed], events)
        self.assertIn(sync, events[removed:], events)

    def test_bad_targets_are_found_before_rendering(self):
        # Without any EGL vendor rendering cannot start, so a message about
        # the target shows that it was checked first.
        env = {"__EGL_VENDOR_LIBRARY_FILENAMES": "/nonexistent/egl-vendor.json"}
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            os.mkdir(os.path.join(directory, "x.gif"))
            os.makedirs(os.path.join(directory, "seq", "step-0002.png"))
            cases = [(["--animate", "--out", f"{directory}/x.gif"], "it is a directory"),
                     (["--steps", "0:3", "--out", f"{directory}/seq"], "it is a directory"),
                     (["--out", f"{directory}/missing/a.png"], "No such file or directory")]
            for args, reason in cases:
                with self.subTest(args=args[:-1]):
                    result = run_tool(*args, env=env)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(reason, result.stderr)
                    self.assertNotIn("EGL", result.stderr)


def main():
    global TOOL, RENAME_FAULT, HELPER_FAULT, OUT_DIR
    ours = read_suite_options("--tool", "--rename-fault", "--helper-fault", "--out-dir")
    TOOL, RENAME_FAULT, HELPER_FAULT, OUT_DIR = (ours.tool, ours.rename_fault, ours.helper_fault,
                                                 ours.out_dir)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
