"""logo-capture at the edges: a signal or SIGKILL at each step of putting a
set in place, runs racing into one directory, resource limits, and standard
output that is full, non-blocking or a terminal.

A run is stopped at a chosen step by the commit_pause preload (SIGSTOP just
before a chosen call); the test waits for the stop and for the step's files,
acts, and lets the run go on. Whatever happens, the directory must then hold
one whole set, the earlier or the new, and no file of the tool's own.
Run by ctest (label capture), one class per entry:
    test_faults.py --tool LOGO_CAPTURE --commit-pause LIBRARY --out-dir DIR [unittest args]
"""

import fcntl
import hashlib
import os
import pty
import pwd
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import unittest

import xharness
from suite_options import read_suite_options

TOOL = None
COMMIT_PAUSE = None
OUT_DIR = None

# The earlier set, and the new one: six of its names replace earlier files,
# two are new, so both ways back (a second name, no file) are taken.
EARLIER = ("--steps", "0:5", "--size", "80x60")
NEW = ("--steps", "0:7", "--size", "90x70")
JOURNAL = ".logo-capture-journal"
OWN_FILE = re.compile(r"^\.logo-capture-")


def run_tool(*args, env=None, prefix=(), **options):
    env = dict(os.environ, **env) if env else None
    return subprocess.run([*prefix, TOOL, *args], capture_output=True, text=True, timeout=120,
                          env=env, **options)


def contents(directory):
    """Every entry of directory, hidden ones included, with a hash of each file."""
    found = {}
    for name in os.listdir(directory):
        with open(os.path.join(directory, name), "rb") as f:
            found[name] = hashlib.sha256(f.read()).hexdigest()
    return found


def written(directory, *args):
    """The set a run of args writes into directory, by name and hash."""
    result = run_tool(*args, "--out", directory)
    assert result.returncode == 0, result.stderr
    return contents(directory)


def start_paused(test, args, call, nth, suffix=None):
    """A run that stops itself just before the nth call (from 1) of call; it
    is killed when test ends, should it be left stopped."""
    env = dict(os.environ, LD_PRELOAD=COMMIT_PAUSE, LOGO_STOP_CALL=call, LOGO_STOP_NTH=str(nth))
    if suffix:
        env["LOGO_STOP_SUFFIX"] = suffix
    process = subprocess.Popen([TOOL, *args], stderr=subprocess.PIPE, text=True, env=env)
    test.addCleanup(end_process, process)
    xharness.poll(lambda: process.poll() is not None or xharness.process_state(process.pid) == "T",
                  timeout=60, what=f"the run to stop before {call} {nth}")
    assert process.poll() is None, process.communicate()[1]
    return process


def end_process(process):
    if process.poll() is None:
        process.kill()
    process.communicate()


def finish(process):
    """Lets a stopped run go on; returns (status, standard error)."""
    process.send_signal(signal.SIGCONT)
    _, message = process.communicate(timeout=60)
    return process.returncode, message


def own_files(directory):
    return sorted(name for name in os.listdir(directory) if OWN_FILE.match(name))


# The steps of a set's commit: (step, call stopped before, which one, name
# suffix counted, whether the new set stands once the run goes on, files the
# step shows while stopped). Eight targets, six of them with earlier files.
PHASES = [
    ("journal written", "linkat", 1, None, False, lambda own: JOURNAL in own),
    ("half the second names made", "linkat", 4, None, False,
     lambda own: JOURNAL in own and sum(name.endswith(".old") for name in own) == 3),
    ("half the renames made", "renameat", 5, None, False,
     lambda own: JOURNAL in own and sum(name.endswith(".tmp") for name in own) == 4),
    ("past the commit point", "unlinkat", 1, ".old", True,
     lambda own: JOURNAL not in own and sum(name.endswith(".old") for name in own) == 6),
]


class CommitPhaseTest(unittest.TestCase):
    """A signal or SIGKILL at each step of a commit, and the run after a kill."""

    @classmethod
    def setUpClass(cls):
        cls.earlier_dir = tempfile.mkdtemp(dir=OUT_DIR)
        cls.earlier = written(cls.earlier_dir, *EARLIER)
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            cls.new = written(directory, *NEW)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.earlier_dir)

    def put_earlier_set(self, directory):
        for name in self.earlier:
            shutil.copy(os.path.join(self.earlier_dir, name), directory)

    def test_signal_at_each_step(self):
        # A signal before the commit point puts the earlier set back and ends
        # the run by the signal; after it, the run has done its work and says so.
        cases = [(phase, signal.SIGTERM) for phase in PHASES]
        cases += [(PHASES[2], signal.SIGINT), (PHASES[2], signal.SIGHUP)]
        for phase, number in cases:
            name, call, nth, suffix, new_stands, shown = phase
            with self.subTest(step=name, signal=number.name), \
                    tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                self.put_earlier_set(directory)
                process = start_paused(self, [*NEW, "--out", directory], call, nth, suffix)
                self.assertTrue(shown(own_files(directory)), own_files(directory))
                process.send_signal(number)
                status, message = finish(process)
                self.assertEqual(status, 0 if new_stands else -number, message)
                self.assertEqual(contents(directory), self.new if new_stands else self.earlier)

    def test_kill_at_each_step_then_the_next_run(self):
        # A single picture into the directory is the next run: it finds what
        # the killed one left and undoes or finishes it.
        for name, call, nth, suffix, new_stands, shown in PHASES:
            with self.subTest(step=name), tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                self.put_earlier_set(directory)
                process = start_paused(self, [*NEW, "--out", directory], call, nth, suffix)
                self.assertTrue(shown(own_files(directory)))
                process.kill()
                process.communicate(timeout=60)
                next_run = run_tool("--size", "80x60", "--out", os.path.join(directory, "x.png"))
                self.assertEqual(next_run.returncode, 0, next_run.stderr)
                after = contents(directory)
                del after["x.png"]
                self.assertEqual(after, self.new if new_stands else self.earlier)

    def test_journal_left_again_changes_nothing(self):
        # A journal found a second time, after its rollback (whole), or cut
        # short while it was written (torn), is removed and nothing else moves.
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            self.put_earlier_set(directory)
            process = start_paused(self, [*NEW, "--out", directory], "renameat", 5)
            with open(os.path.join(directory, JOURNAL), "rb") as f:
                journal = f.read()
            process.send_signal(signal.SIGTERM)
            self.assertEqual(finish(process)[0], -signal.SIGTERM)
            for form, text in (("whole", journal), ("torn", journal[:len(journal) // 2])):
                with self.subTest(journal=form):
                    with open(os.path.join(directory, JOURNAL), "wb") as f:
                        f.write(text)
                    next_run = run_tool("--out", os.path.join(directory, "x.png"))
                    self.assertEqual(next_run.returncode, 0, next_run.stderr)
                    os.remove(os.path.join(directory, "x.png"))
                    self.assertEqual(contents(directory), self.earlier)

    def test_target_turned_directory_is_named_so(self):
        # A directory made at the target while the run draws: the rename
        # fails, and the line says what the target is.
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            target = os.path.join(directory, "a.png")
            process = start_paused(self, ["--out", target], "renameat", 1)
            os.mkdir(target)
            status, message = finish(process)
            self.assertEqual((status, message),
                             (1, f"logo-capture: cannot write '{target}': it is a directory\n"))
            self.assertEqual(os.listdir(directory), ["a.png"])

    def test_check_names_a_directory_at_its_picture(self):
        # --check writes its difference picture only at the end, unchecked
        # before: the verdict says why there is none.
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            target = os.path.join(directory, "d.png")
            os.mkdir(target)
            result = run_tool("--check", "--out", target)
            self.assertIn(f"no difference picture: cannot write '{target}': it is a directory",
                          result.stdout)
            self.assertEqual(os.listdir(directory), ["d.png"])

    def test_single_picture_is_the_earlier_file_or_the_new(self):
        # One rename is the whole commit. Once it is under way a signal no
        # longer stops the run; a kill just before it leaves the earlier file
        # and a temporary, which the next run into the directory removes.
        for number, new_stands in ((signal.SIGTERM, True), (signal.SIGKILL, False)):
            with self.subTest(signal=number.name), \
                    tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                target = os.path.join(directory, "a.png")
                self.assertEqual(run_tool("--size", "90x70", "--out", target).returncode, 0)
                new = contents(directory)
                self.assertEqual(run_tool("--size", "80x60", "--out", target).returncode, 0)
                earlier = contents(directory)
                process = start_paused(self, ["--size", "90x70", "--out", target], "renameat", 1)
                process.send_signal(number)
                status, message = finish(process)
                self.assertEqual(status, 0 if new_stands else -number, message)
                if not new_stands:
                    self.assertTrue(own_files(directory))
                    next_run = run_tool("--out", os.path.join(directory, "b.png"))
                    self.assertEqual(next_run.returncode, 0, next_run.stderr)
                    os.remove(os.path.join(directory, "b.png"))
                self.assertEqual(contents(directory), new if new_stands else earlier)


class ConcurrentRunsTest(unittest.TestCase):
    """Runs into one directory put their sets in place one at a time."""

    RUN = ("--steps", "0:29", "--size", "40x30")

    def test_ten_runs_at_once_leave_one_whole_set(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as scratch:
            # Each run's own set, from a directory of its own, then all ten
            # into one directory at once.
            alone = [os.path.join(scratch, str(r)) for r in range(10)]
            shared = os.path.join(scratch, "shared")
            for directory in [*alone, shared]:
                os.mkdir(directory)
            for targets in ([(r, alone[r]) for r in range(10)], [(r, shared) for r in range(10)]):
                runs = [subprocess.Popen([TOOL, *self.RUN, "--restarts", str(r), "--out", out],
                                         stderr=subprocess.PIPE, text=True) for r, out in targets]
                results = [(run.communicate(timeout=120)[1], run.returncode) for run in runs]
                self.assertEqual(results, [("", 0)] * 10)
            final = contents(shared)
            self.assertIn(final, [contents(directory) for directory in alone], sorted(final))

    def test_a_second_run_waits_for_the_first(self):
        # The first stops half-way through its renames, holding the lock; the
        # second is seen blocked on it, and its set is the one that stands.
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory, \
                tempfile.TemporaryDirectory(dir=OUT_DIR) as alone:
            second_set = written(alone, *EARLIER)
            first = start_paused(self, [*NEW, "--out", directory], "renameat", 4)
            second = subprocess.Popen([TOOL, *EARLIER, "--out", directory],
                                      stderr=subprocess.PIPE, text=True)
            xharness.poll(lambda: second.poll() is not None or waits_for_lock(second.pid),
                          timeout=60, what="the second run to wait for the lock")
            self.assertIsNone(second.poll(), "the second run did not wait")
            self.assertEqual(finish(first), (0, ""))
            self.assertEqual(second.wait(60), 0, second.stderr.read())
            second.stderr.close()
            # The second run's names, with the two the first alone wrote.
            final = contents(directory)
            self.assertEqual({name: final[name] for name in second_set}, second_set)
            self.assertEqual(sorted(set(final) - set(second_set)),
                             ["step-0006.png", "step-0007.png"])


def waits_for_lock(pid):
    """Whether pid waits in /proc/locks for a lock another holds ("->" lines)."""
    with open("/proc/locks") as locks:
        return any("->" in line and line.split()[5] == str(pid) for line in locks)



def free_uid():
    """A user number nobody on this machine has or runs processes as, or None."""
    running = set()
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            running.add(os.stat(f"/proc/{entry}").st_uid)
        except OSError:
            pass
    for uid in range(61000, 62000):
        try:
            pwd.getpwuid(uid)
        except KeyError:
            if uid not in running:
                return uid
    return None


class ResourceLimitTest(unittest.TestCase):
    """Limits the driver cannot live under are refused before the run starts,
    in one line; the run is an unprivileged user's, whose processes count."""

    def test_limits(self):
        uid = free_uid()
        if os.geteuid() != 0 or shutil.which("setpriv") is None or uid is None:
            self.skipTest("needs root, setpriv and a free user number to run as another user")
        # A tree cloned under a home closed to others (root's /root) is out of that user's reach.
        reach = subprocess.run(["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups",
                                "test", "-x", TOOL])
        if reach.returncode != 0:
            self.skipTest(f"user {uid} cannot run {TOOL}: a folder on its path is closed to others")
        # (prlimit's limit, run, what the one line says; None: the run works)
        address_space = "the address-space limit (ulimit -v) is 800000 KiB"
        cases = [("--nproc=4096", "--animate", None),
                 ("--nproc=5", "--animate", "the process limit (ulimit -u) is 5"),
                 ("--nproc=5", "--steps", "the process limit (ulimit -u) is 5"),
                 (f"--as={800000 * 1024}", "--animate", address_space),
                 (f"--as={800000 * 1024}", "--step", address_space)]
        for limit, mode, message in cases:
            with self.subTest(limit=limit, mode=mode), \
                    tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                os.chmod(directory, 0o777)
                out = {"--animate": [os.path.join(directory, "a.gif")],
                       "--steps": ["0:9", directory],
                       "--step": ["0", os.path.join(directory, "a.png")]}[mode]
                # Eight rasterizer threads a context, whatever the machine's
                # cores, so that each limit is short on every machine.
                result = subprocess.run(
                    ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups",
                     "prlimit", limit, TOOL, "--size", "40x30", mode, *out[:-1], "--out", out[-1]],
                    capture_output=True, text=True, timeout=120,
                    env=dict(os.environ, LP_NUM_THREADS="8"))
                if message is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(len(os.listdir(directory)), 1)
                    continue
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(os.listdir(directory), [])


def waiting_bytes(reader):
    """How many bytes the pipe's read end holds unread."""
    return struct.unpack("i", fcntl.ioctl(reader, termios.FIONREAD, b"\0\0\0\0"))[0]


class StandardOutputTest(unittest.TestCase):
    """Standard output full, non-blocking or a terminal."""

    def test_full_standard_output_fails_the_run(self):
        # (arguments, the line's start)
        cases = [(["--check"], "cannot write the verdict to standard output"),
                 (["--help"], "cannot write the text to standard output"),
                 (["--out", "-"], "cannot write the picture to standard output")]
        for args, message in cases:
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                result = subprocess.run([TOOL, *args], stdout=full, stderr=subprocess.PIPE,
                                        text=True, timeout=120)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr,
                                 f"logo-capture: {message}: No space left on device\n")

    def test_non_blocking_pipe_gets_the_whole_picture(self):
        # A picture of several pipe buffers, read only once the tool has
        # filled the pipe and found it full.
        args = ["--size", "1200x900"]
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            path = os.path.join(directory, "a.png")
            self.assertEqual(run_tool(*args, "--out", path).returncode, 0)
            with open(path, "rb") as f:
                expected = f.read()
        reader, writer = os.pipe()
        os.set_blocking(writer, False)
        process = subprocess.Popen([TOOL, *args, "--out", "-"], stdout=writer,
                                   stderr=subprocess.PIPE)
        os.close(writer)
        # Nothing is read until the pipe is full: the tool's next write finds
        # no room.
        capacity = fcntl.fcntl(reader, fcntl.F_GETPIPE_SZ)
        xharness.poll(lambda: process.poll() is not None or waiting_bytes(reader) >= capacity,
                      timeout=60, what="the pipe to fill")
        with os.fdopen(reader, "rb") as pipe:
            received = pipe.read()
        _, message = process.communicate(timeout=120)
        self.assertEqual(process.returncode, 0, message)
        self.assertGreater(len(expected), 2 * capacity)
        self.assertEqual(received, expected)

    def test_picture_is_not_sent_to_a_terminal(self):
        master, slave = pty.openpty()
        try:
            result = subprocess.run([TOOL, "--out", "-"], stdout=slave, stderr=subprocess.PIPE,
                                    text=True, timeout=120)
            os.set_blocking(master, False)
            try:
                shown = os.read(master, 4096)
            except BlockingIOError:
                shown = b""
        finally:
            os.close(slave)
            os.close(master)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertIn("standard output is a terminal", result.stderr)
        self.assertEqual(shown, b"")


def main():
    global TOOL, COMMIT_PAUSE, OUT_DIR
    ours = read_suite_options("--tool", "--commit-pause", "--out-dir")
    TOOL, COMMIT_PAUSE, OUT_DIR = ours.tool, ours.commit_pause, ours.out_dir
    # The tool draws alone: helpers change nothing in how files are put in
    # place, and ten runs with two helpers each would crowd a small machine.
    os.environ["LOGO_CAPTURE_PROCESSES"] = "1"
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
