"""logo-capture at the edges: a signal or SIGKILL at each step of putting a
set in place, runs racing into one directory, what another user can plant in
a shared one, resource limits, and standard output that is full,
non-blocking or a terminal.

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
import random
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


def start_paused(test, args, call, nth, suffix=None, prefix=()):
    """A run (after the command prefix, if any) that stops itself just before
    the nth call (from 1) of call; it is killed when test ends, should it be
    left stopped."""
    env = dict(os.environ, LD_PRELOAD=COMMIT_PAUSE, LOGO_STOP_CALL=call, LOGO_STOP_NTH=str(nth))
    if suffix:
        env["LOGO_STOP_SUFFIX"] = suffix
    process = subprocess.Popen([*prefix, TOOL, *args], stderr=subprocess.PIPE, text=True, env=env)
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



def free_uids(count):
    """count user numbers nobody on this machine has or runs processes as, or None.
    Each is drawn at random from a wide range: tests of this and other build
    trees pick theirs at the same moment, and two that took the first free
    number both would count each other's processes as their user's."""
    running = set()
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            running.add(os.stat(f"/proc/{entry}").st_uid)
        except OSError:
            pass
    found = []
    # Above the subordinate ranges that useradd hands out (from 100000 on).
    for uid in random.SystemRandom().sample(range(2 ** 30, 2 ** 31 - 1), 1000):
        try:
            pwd.getpwuid(uid)
        except KeyError:
            if uid not in running:
                found.append(uid)
                if len(found) == count:
                    return found
    return None


def as_user(uid):
    """The command prefix that runs a command as uid, with no groups."""
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"]


def other_users(test, count):
    """count unused user numbers that can run the tool, or the test is skipped."""
    uids = free_uids(count)
    if os.geteuid() != 0 or shutil.which("setpriv") is None or uids is None:
        test.skipTest("needs root, setpriv and free user numbers to run as other users")
    # A tree cloned under a home closed to others (root's /root) is out of their reach.
    if subprocess.run([*as_user(uids[0]), "test", "-x", TOOL]).returncode != 0:
        test.skipTest(f"user {uids[0]} cannot run {TOOL}: a folder on its path is closed to others")
    return uids


def journal_bytes(entries, damage=False):
    """A journal as the tool writes it: (target, temporary, backup) entries;
    damage turns step-0009 into step-0001 after the hash was taken."""
    body = b"logo-capture journal 1\n" + b"".join(
        b"".join(name.encode() + b"\0" for name in entry) for entry in entries)
    digest = 14695981039346656037
    for byte in body:
        digest = ((digest ^ byte) * 1099511628211) % 2 ** 64
    if damage:
        body = body.replace(b"step-0009", b"step-0001")
    return body + b"end %d %016x\n" % (len(entries), digest)


def file_hashes(paths):
    found = {}
    for path in paths:
        with open(path, "rb") as f:
            found[path] = hashlib.sha256(f.read()).hexdigest()
    return found


class SharedDirectoryTest(unittest.TestCase):
    """What another user who can write into the output directory can cause: at
    most a run that refuses or waits and says so; never a name outside the
    directory touched, nor another user's file put over this user's."""

    def setUp(self):
        self.attacker, self.victim = other_users(self, 2)
        self.scratch = tempfile.mkdtemp(dir=OUT_DIR)
        self.addCleanup(shutil.rmtree, self.scratch)
        os.chmod(self.scratch, 0o755)
        # The victim's files elsewhere, which nothing may change.
        self.canaries = os.path.join(self.scratch, "home")
        os.mkdir(self.canaries)
        for name in ("notes.txt", ".bashrc"):
            with open(os.path.join(self.canaries, name), "w") as f:
                f.write(f"the victim's {name}\n")
        self.canary_paths = [os.path.join(self.canaries, n) for n in os.listdir(self.canaries)]
        self.canary_hashes = file_hashes(self.canary_paths)

    def shared_directory(self, owner=0, mode=0o1777):
        """A /tmp-like directory: everyone may add names, only owners remove them."""
        directory = tempfile.mkdtemp(dir=self.scratch)
        os.chown(directory, owner, owner)
        os.chmod(directory, mode)
        return directory

    def plant(self, path, data, owner):
        with open(path, "wb") as f:
            f.write(data)
        os.chown(path, owner, owner)

    def writable_canary(self):
        """A canary of the victim's that others may write, so that the system
        lets the attacker link it (and only link it)."""
        shared = os.path.join(self.canaries, "shared.txt")
        self.plant(shared, b"the victim's file others may write\n", self.victim)
        os.chmod(shared, 0o666)
        self.canary_paths.append(shared)
        self.canary_hashes = file_hashes(self.canary_paths)
        return shared

    def assert_canaries_kept(self):
        self.assertEqual(file_hashes(self.canary_paths), self.canary_hashes)

    def test_planted_journals_are_left_alone(self):
        # The victim is root here, for whom a trusted journal could reach any
        # file. Each case plants something at the journal's name; a set run
        # refuses and names it, a single picture goes ahead and says it left
        # it alone, and nothing else in the directory or outside it changes.
        outside = os.path.relpath(os.path.join(self.canaries, "notes.txt"), "/")
        own_form = [("step-0001.png", ".logo-capture-1-0.tmp", ".logo-capture-1-0.old")]

        def symlink_to_a_journal(journal):
            elsewhere = os.path.join(self.canaries, "journal")
            self.plant(elsewhere, journal_bytes(own_form), 0)
            os.symlink(elsewhere, journal)
            self.canary_paths.append(elsewhere)
            self.canary_hashes = file_hashes(self.canary_paths)

        def oversized(journal):
            with open(journal, "wb") as f:
                f.write(journal_bytes([("step-0001.png", ".logo-capture-1-0.tmp", "")]))
                f.truncate(2 * 1024 ** 3)

        # (case, how it is planted, what the line says)
        cases = [
            ("another user's, in the tool's own form",
             lambda j: self.plant(j, journal_bytes(own_form), self.attacker),
             f"it belongs to user {self.attacker}"),
            ("an absolute path",
             lambda j: self.plant(j, journal_bytes([("/" + outside, ".logo-capture-1-0.tmp",
                                                     "")]), 0), "not a frame of this tool"),
            ("a path up and out",
             lambda j: self.plant(j, journal_bytes([("step-0001.png", ".logo-capture-1-0.tmp",
                                                     "../home/.bashrc")]), 0),
             "not a backup of this tool"),
            ("a symbolic link", symlink_to_a_journal, "it is a symbolic link"),
            ("a FIFO", os.mkfifo, "it is a FIFO"),
            ("a directory", os.mkdir, "it is a directory"),
            ("a sparse file of 2 GiB", oversized, "larger than any journal of this tool"),
            ("writable by others",
             lambda j: (self.plant(j, journal_bytes(own_form), 0), os.chmod(j, 0o666)),
             "others may write to it"),
        ]
        for name, plant, reason in cases:
            with self.subTest(journal=name):
                directory = self.shared_directory()
                earlier = os.path.join(directory, "step-0001.png")
                self.plant(earlier, b"the victim's earlier frame", 0)
                # The second name the planted journal offers to put back.
                self.plant(os.path.join(directory, ".logo-capture-1-0.old"), b"attacker's",
                           self.attacker)
                plant(os.path.join(directory, JOURNAL))
                before = sorted(os.listdir(directory))
                kept = file_hashes([earlier])
                result = run_tool("--steps", "0:2", "--size", "40x30", "--out", directory)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(f"'{directory}/{JOURNAL}' is in the way", result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertEqual(sorted(os.listdir(directory)), before)
                self.assertEqual(file_hashes([earlier]), kept)
                single = run_tool("--size", "40x30", "--out", os.path.join(directory, "x.png"))
                self.assertEqual(single.returncode, 0, single.stderr)
                self.assertEqual(len(single.stderr.splitlines()), 1, single.stderr)
                self.assertTrue(single.stderr.startswith(
                    f"logo-capture: left alone '{directory}/{JOURNAL}', not a journal of this "
                    "tool: "), single.stderr)
                self.assertIn(reason, single.stderr)
                self.assertEqual(sorted(os.listdir(directory)), sorted([*before, "x.png"]))
                self.assertEqual(file_hashes([earlier]), kept)
                self.assert_canaries_kept()

    def test_damaged_journal_is_not_acted_upon(self):
        # The tool's own journal whose hash does not match was cut short while
        # written, before any name changed: it goes, and the frame it names
        # now (as if renamed into place, which a rollback would remove) stays.
        directory = self.shared_directory()
        frame = os.path.join(directory, "step-0001.png")
        self.plant(frame, b"kept", 0)
        self.plant(os.path.join(directory, JOURNAL),
                   journal_bytes([("step-0009.png", ".logo-capture-1-0.tmp", "")], damage=True), 0)
        os.chmod(os.path.join(directory, JOURNAL), 0o600)
        result = run_tool("--size", "40x30", "--out", os.path.join(directory, "x.png"))
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(sorted(os.listdir(directory)), ["step-0001.png", "x.png"])

    def test_rollback_goes_on_past_an_entry_it_cannot_undo(self):
        # A run killed half-way through its renames; then the first target's
        # second name is swapped for another user's file. The next run puts
        # every other target back, keeps the journal for that one, and says so.
        directory = self.shared_directory(owner=0, mode=0o755)
        earlier = written(directory, *EARLIER)
        process = start_paused(self, [*NEW, "--out", directory], "renameat", 5)
        process.kill()
        process.communicate(timeout=60)
        backups = sorted(name for name in own_files(directory) if name.endswith(".old"))
        first = os.path.join(directory, backups[0])
        self.assertTrue(first.endswith("-0.old"), backups)
        os.chown(first, self.attacker, self.attacker)
        result = run_tool("--size", "40x30", "--out", os.path.join(directory, "x.png"))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("cannot undo what an interrupted earlier run left", result.stderr)
        after = contents(directory)
        self.assertEqual({name: after[name] for name in earlier if name != "step-0000.png"},
                         {name: h for name, h in earlier.items() if name != "step-0000.png"})
        self.assertEqual(sorted(own_files(directory)), sorted([JOURNAL, backups[0]]))

    def test_names_planted_during_a_commit(self):
        # The attacker watches a set's commit and adds names at the second
        # names and temporaries it has not made yet or has renamed already
        # (their process number is in every temporary's name). The hard link
        # is to a file of the victim's that the attacker may read and write,
        # which the system lets it link; renamed over a target it would take
        # the earlier frame's place. Whether the run goes on and undoes its
        # own commit or is killed and the next run does, the earlier set
        # stands and a single picture is written. The victim is not root,
        # who could remove the attacker's names from a sticky directory.
        victim = as_user(self.victim)
        shared = self.writable_canary()

        def at_next_second_name(*link):
            return lambda directory, pid: [
                ["ln", *link, shared, os.path.join(directory, f".logo-capture-{pid}-3.old")]]

        def files_at_renamed_temporaries(directory, pid):
            left = set(os.listdir(directory))
            return [["touch", os.path.join(directory, name)]
                    for name in (f".logo-capture-{pid}-{n}.tmp" for n in range(9))
                    if name not in left]

        # (case, call stopped before, which one, killed, what the attacker runs)
        cases = [("a link to another file at a second name", "linkat", 4, False,
                  at_next_second_name()),
                 ("a link to another file at a second name", "linkat", 4, True,
                  at_next_second_name()),
                 ("a symbolic link at a second name", "linkat", 4, True,
                  at_next_second_name("-s")),
                 ("files at the renamed temporaries", "renameat", 5, True,
                  files_at_renamed_temporaries)]
        for name, call, nth, killed, attack in cases:
            with self.subTest(planted=name, killed=killed):
                directory = self.shared_directory()
                self.assertEqual(run_tool(*EARLIER, "--out", directory, prefix=victim)
                                 .returncode, 0)
                earlier = contents(directory)
                process = start_paused(self, [*NEW, "--out", directory], call, nth,
                                       prefix=victim)
                if killed:
                    process.kill()
                    process.communicate(timeout=60)
                for command in attack(directory, process.pid):
                    subprocess.run([*as_user(self.attacker), *command], check=True)
                if not killed:
                    status, message = finish(process)
                    self.assertEqual(status, 1, message)
                    self.assertEqual(len(message.splitlines()), 1, message)
                single = run_tool("--size", "40x30", "--out", os.path.join(directory, "x.png"),
                                  prefix=victim)
                self.assertEqual((single.returncode, single.stderr), (0, ""))
                kept = {frame: file_hashes([os.path.join(directory, frame)]).popitem()[1]
                        for frame in earlier}
                self.assertEqual(kept, earlier)
                self.assertFalse({"step-0006.png", JOURNAL} & set(os.listdir(directory)))
                self.assert_canaries_kept()

    def test_names_planted_at_a_target(self):
        # Before the run, or after its targets were checked: a hard link to a
        # file of the victim's that the attacker may write must not lend the
        # new frame its mode 0666, nor may a file of the attacker's in a
        # directory of the victim's, which the victim may replace; a file of
        # the attacker's, which a sticky directory of root's lets the victim
        # neither replace nor remove once linked under a second name, is
        # refused in one line before anything is written, and the next run is
        # not blocked by anything left behind.
        victim = as_user(self.victim)
        shared = self.writable_canary()
        self.addCleanup(os.umask, os.umask(0o022))
        link = ["ln", shared]
        own = ["install", "-m", "666", "/dev/null"]
        one = ("--size", "40x30")
        three = ("--steps", "0:2", "--size", "40x30")
        # (case, what the attacker runs with the target's path, the run, after
        # the targets were checked, the directory's owner, refused)
        cases = [("a link to the victim's file", link, one, False, 0, False),
                 ("a link to the victim's file", link, three, False, 0, False),
                 ("the attacker's file", own, one, False, 0, True),
                 ("the attacker's file", own, three, False, 0, True),
                 ("the attacker's file", own, three, True, 0, True),
                 ("the attacker's file", own, one, False, self.victim, False),
                 ("the attacker's file", own, three, False, self.victim, False)]
        for name, plant, args, late, owner, refused in cases:
            with self.subTest(planted=name, files=args[1], after_the_check=late,
                              directory_of=owner):
                directory = self.shared_directory(owner=owner)
                target = os.path.join(directory, "step-0002.png" if len(args) > 2 else "x.png")
                out = directory if len(args) > 2 else target
                attack = [*as_user(self.attacker), *plant, target]
                if late:
                    process = start_paused(self, [*args, "--out", out], "unlinkat", 1, ".tmp",
                                           prefix=victim)
                    subprocess.run(attack, check=True)
                    status, message = finish(process)
                else:
                    subprocess.run(attack, check=True)
                    result = run_tool(*args, "--out", out, prefix=victim)
                    status, message = result.returncode, result.stderr
                self.assert_canaries_kept()
                if not refused:
                    self.assertEqual((status, message), (0, ""))
                    self.assertEqual(os.stat(target).st_mode & 0o777, 0o644)
                    continue
                self.assertEqual(status, 1, message)
                self.assertEqual(os.listdir(directory), [os.path.basename(target)])
                single = run_tool(*one, "--out", os.path.join(directory, "y.png"), prefix=victim)
                self.assertEqual((single.returncode, single.stderr), (0, ""))
                self.assertEqual(message, f"logo-capture: cannot write '{target}': it is user "
                                 f"{self.attacker}'s, and this directory lets only its owner "
                                 "replace it\n")

    def test_dead_runs_files_only_of_this_user(self):
        # Run as an unprivileged user, for whom a live process of another user
        # answers kill(pid, 0) with EPERM, not ESRCH: its temporaries stay.
        # Of a dead run's names only this user's regular files go.
        directory = self.shared_directory(owner=self.victim, mode=0o755)
        dead = next(pid for pid in range(4194000, 300, -1) if not os.path.exists(f"/proc/{pid}"))
        live = os.getpid()
        link_target = os.path.join(self.canaries, ".bashrc")
        planted = {f".logo-capture-{live}-1.tmp": self.victim,      # alive, another user's process
                   f".logo-capture-{dead}-1.tmp": self.victim,      # dead: goes
                   f".logo-capture-{dead}-2.old": self.victim,      # dead: goes
                   f".logo-capture-{dead}-3.tmp": self.attacker,    # not this user's file
                   f".logo-capture-{dead}-04.tmp": self.victim,     # not the tool's form
                   f".logo-capture-0{dead}-6.tmp": self.victim}     # nor is this
        for name, owner in planted.items():
            self.plant(os.path.join(directory, name), b"x", owner)
        os.symlink(link_target, os.path.join(directory, f".logo-capture-{dead}-5.tmp"))
        os.lchown(os.path.join(directory, f".logo-capture-{dead}-5.tmp"), self.victim, self.victim)
        result = subprocess.run([*as_user(self.victim), TOOL, "--size", "40x30", "--out",
                                 os.path.join(directory, "x.png")],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(sorted(os.listdir(directory)),
                         sorted([f".logo-capture-{live}-1.tmp", f".logo-capture-{dead}-3.tmp",
                                 f".logo-capture-{dead}-04.tmp", f".logo-capture-{dead}-5.tmp",
                                 f".logo-capture-0{dead}-6.tmp", "x.png"]))
        self.assert_canaries_kept()


class LockWaitTest(unittest.TestCase):
    """Anyone who can read a directory can hold its lock: a run says whom it
    waits for, waits no longer than --wait, and a single picture takes the
    lock too, so a set's rollback cannot undo it."""

    def hold_lock(self, directory, uid=None):
        """A process (of uid, if given) that holds the directory's lock until
        the test ends; returns it once it holds it."""
        code = ("import fcntl, os, sys; d = os.open(sys.argv[1], os.O_RDONLY); "
                "fcntl.flock(d, fcntl.LOCK_EX); print('held', flush=True); sys.stdin.read()")
        prefix = as_user(uid) if uid is not None else []
        holder = subprocess.Popen([*prefix, "/usr/bin/python3", "-c", code, directory],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (holder.stdin.close(), holder.wait(60), holder.stdout.close()))
        self.assertEqual(holder.stdout.readline(), "held\n")
        return holder

    def test_held_lock(self):
        uid, = other_users(self, 1)
        # (holder's user, --wait, what the lines say, final status); None: no --wait,
        # the holder lets go once the run has said it waits.
        for holder_uid, wait, who in ((uid, "0", f"of another user ({uid})"),
                                      (None, "2", "of this user"),
                                      (uid, None, f"of another user ({uid})")):
            with self.subTest(holder=holder_uid, wait=wait), \
                    tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                os.chmod(directory, 0o755)
                holder = self.hold_lock(directory, holder_uid)
                waiting = f"logo-capture: waiting for the lock on '{directory}', held by " \
                          f"process {holder.pid} {who}"
                args = ["--size", "40x30", "--out", os.path.join(directory, "a.png")]
                run = subprocess.Popen([TOOL, *args, *(["--wait", wait] if wait else [])],
                                       stderr=subprocess.PIPE, text=True)
                if wait is None:
                    self.assertEqual(run.stderr.readline(), waiting + "\n")
                    holder.stdin.close()
                    self.assertEqual(run.wait(60), 0)
                    self.assertEqual(run.stderr.read(), "")
                    run.stderr.close()
                    self.assertEqual(os.listdir(directory), ["a.png"])
                    continue
                lines = run.communicate(timeout=60)[1].splitlines()
                self.assertEqual(run.returncode, 1, lines)
                gave_up = f"logo-capture: gave up waiting for the lock on '{directory}' after " \
                          f"{wait} s; it is held by process {holder.pid} {who}"
                self.assertEqual(lines, [gave_up] if wait == "0"
                                 else [f"{waiting}, for at most {wait} s", gave_up])
                self.assertEqual(os.listdir(directory), [])

    def test_single_picture_is_not_lost_to_a_set_rolled_back(self):
        # A set stops with half its second names made, holding the lock; a
        # single picture into one of its targets waits for it. The set is then
        # interrupted and puts the earlier files back; the single picture
        # lands after that and stays.
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory, \
                tempfile.TemporaryDirectory(dir=OUT_DIR) as alone:
            written(directory, *EARLIER)
            single_args = ["--size", "33x22", "--out"]
            self.assertEqual(run_tool(*single_args, os.path.join(alone, "step-0001.png"))
                             .returncode, 0)
            expected = contents(alone)["step-0001.png"]
            rolled_back = start_paused(self, [*NEW, "--out", directory], "linkat", 4)
            single = subprocess.Popen([TOOL, *single_args,
                                       os.path.join(directory, "step-0001.png")],
                                      stderr=subprocess.PIPE, text=True)
            xharness.poll(lambda: single.poll() is not None or waits_for_lock(single.pid),
                          timeout=60, what="the single picture to wait for the lock")
            rolled_back.send_signal(signal.SIGTERM)
            self.assertEqual(finish(rolled_back)[0], -signal.SIGTERM)
            self.assertEqual(single.wait(60), 0, single.stderr.read())
            single.stderr.close()
            self.assertEqual(contents(directory)["step-0001.png"], expected)


class ResourceLimitTest(unittest.TestCase):
    """Limits the driver cannot live under are refused before the run starts,
    in one line; the run is an unprivileged user's, whose processes count."""

    def test_limits(self):
        uid, = other_users(self, 1)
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
                    [*as_user(uid), "prlimit", limit, TOOL, "--size", "40x30", mode, *out[:-1], "--out", out[-1]],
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


    def test_process_limit_at_its_edge(self):
        # The tool says how many threads a run needs; with exactly that many
        # allowed the run works, with one fewer it refuses. An estimate too
        # low shows as a hang or a failure at the edge, one that miscounts
        # the running threads as a refusal there.
        uid, = other_users(self, 1)
        for threads, mode in (("2", "--step"), ("8", "--step"), ("2", "--animate")):
            with self.subTest(threads=threads, mode=mode), \
                    tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                os.chmod(directory, 0o777)
                out = os.path.join(directory, "a.png" if mode == "--step" else "a.gif")

                def run(limit):
                    return subprocess.run(
                        [*as_user(uid), "prlimit", f"--nproc={limit}", TOOL, "--size", "40x30",
                         *([mode] if mode == "--animate" else []), "--out", out],
                        capture_output=True, text=True, timeout=120,
                        env=dict(os.environ, LP_NUM_THREADS=threads))

                refused = run(1)
                needs = re.search(r"with 0 of this user's threads running; this run needs (\d+) more",
                                  refused.stderr)
                self.assertIsNotNone(needs, refused.stderr)
                edge = int(needs.group(1))
                at_edge = run(edge)
                self.assertEqual((at_edge.returncode, at_edge.stderr), (0, ""))
                os.remove(out)
                below = run(edge - 1)
                self.assertEqual(below.returncode, 1, below.stderr)
                self.assertIn(f"the process limit (ulimit -u) is {edge - 1}", below.stderr)
                self.assertEqual(os.listdir(directory), [])


class EnvironmentTest(unittest.TestCase):
    """Every environment value the tool reads has a range: at its ends the run
    works, past them it is refused in one line with status 2 before anything
    is drawn or written."""

    def test_values_at_and_beyond_their_ranges(self):
        # (variable, value, refused); a single picture, which draws alone, so
        # LOGO_CAPTURE_PROCESSES at 8 costs nothing (its refusals are among
        # test_capture's error cases).
        cases = [("LOGO_CAPTURE_PROCESSES", "1", False), ("LOGO_CAPTURE_PROCESSES", "8", False),
                 ("LP_NUM_THREADS", "0", False), ("LP_NUM_THREADS", "1024", False),
                 ("LP_NUM_THREADS", "1025", True), ("LP_NUM_THREADS", "-1", True),
                 ("LP_NUM_THREADS", "99999999999999999999", True), ("LP_NUM_THREADS", "4x", True),
                 ("LP_NUM_THREADS", " 4", True),
                 ("LOGO_CAPTURE_PROGRESS_AFTER", "0", False),
                 ("LOGO_CAPTURE_PROGRESS_AFTER", "60", False),
                 ("LOGO_CAPTURE_PROGRESS_AFTER", "60.5", True),
                 ("LOGO_CAPTURE_PROGRESS_AFTER", "nan", True),
                 ("LOGO_CAPTURE_RENDER_ONLY", "0", False),
                 ("LOGO_CAPTURE_RENDER_ONLY", "1", True)]
        for variable, value, refused in cases:
            with self.subTest(variable=variable, value=value), \
                    tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
                result = run_tool("--size", "40x30", "--out", os.path.join(directory, "a.png"),
                                  env={variable: value})
                if not refused:
                    self.assertEqual((result.returncode, result.stderr), (0, ""))
                    continue
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(f"{variable} ", result.stderr)
                self.assertIn(f"not '{value}'", result.stderr)
                self.assertEqual(os.listdir(directory), [])

    def test_huge_thread_count_under_an_address_space_limit(self):
        # Once clamped by strtol and overflowed in the thread arithmetic, so
        # the limit check passed and the driver crashed: now the largest
        # allowed count is refused by the limit check, in one line.
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            result = run_tool("--steps", "0:2", "--size", "40x30", "--out", directory,
                              env={"LP_NUM_THREADS": "1024"},
                              prefix=("prlimit", f"--as={800000 * 1024}"))
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
            self.assertIn("the address-space limit (ulimit -v) is 800000 KiB", result.stderr)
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
