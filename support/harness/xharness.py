"""Running the real program under a private X server, as a user would.

Each XServer starts its own Xvfb on a display number the server picks itself
(-displayfd), so parallel tests never collide, and stops it on exit. Waits are
bounded polls for a condition, never bare sleeps. Pictures are numpy arrays of
shape (height, width, 3), uint8 RGB; assert_pictures_match is the one picture
assertion of every suite. Used by the tests and the benchmarks, which find this
module through PYTHONPATH (ctest sets it; so do the scripts).
"""

import io
import os
import random
import select
import signal
import subprocess
import time

import numpy as np
from PIL import Image

TITLE = "Logo OpenGL"


def _interrupted(number, frame):
    raise KeyboardInterrupt(f"ended by {signal.Signals(number).name}")


# SIGTERM and SIGHUP end a test as Ctrl-C does, through the with-blocks that
# stop its X servers and programs, which run in sessions of their own and would
# otherwise outlive it (a CI timeout, a closed terminal). unittest stops at a
# KeyboardInterrupt, where it would go on to the next test after SystemExit.
for _number in (signal.SIGTERM, signal.SIGHUP):
    if signal.getsignal(_number) == signal.SIG_DFL:
        signal.signal(_number, _interrupted)


class Timeout(AssertionError):
    pass


def poll(condition, timeout=20.0, interval=0.02, what="condition"):
    """Calls condition() until it returns something other than None or False."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value is not None and value is not False:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


class XServer:
    """A private Xvfb; use as a context manager."""

    def __init__(self, width=1280, height=1024, extra_args=(), depth=24):
        self.size = (width, height)
        self.depth = depth
        self.extra_args = list(extra_args)
        self.proc = None
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.size[0]}x{self.size[1]}x{self.depth}", "-nolisten", "tcp", "-noreset",
             *self.extra_args],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        # Bounded: an Xvfb that hangs before it reports would otherwise stall the test.
        with os.fdopen(read_end) as pipe:
            ready = select.select([pipe], [], [], 30)[0]
            number = pipe.readline().strip() if ready else ""
        if not number:
            status = self.proc.poll()
            self.stop()
            raise RuntimeError("Xvfb reported no display number within 30 s" if status is None
                               else f"Xvfb exited with status {status} before it had a display")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()

    def env(self, **extra):
        env = dict(os.environ, DISPLAY=self.display)
        env.update(extra)
        return env

    def run(self, *args, check=True, timeout=20):
        """Runs an X client (xdotool, xwininfo, ...) against this server."""
        result = subprocess.run(list(args), env=self.env(), capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{args!r} failed: {result.stderr.strip()}")
        return result.stdout


def served_displays():
    """Display numbers some X server listens on here (socket file or abstract socket)."""
    numbers = set()
    if os.path.isdir("/tmp/.X11-unix"):
        numbers.update(int(name[1:]) for name in os.listdir("/tmp/.X11-unix")
                       if name[:1] == "X" and name[1:].isdigit())
    with open("/proc/net/unix") as table:
        for line in table:
            path = line.split()[-1]
            for prefix in ("@/tmp/.X11-unix/X", "/tmp/.X11-unix/X"):
                if path.startswith(prefix) and path[len(prefix):].isdigit():
                    numbers.add(int(path[len(prefix):]))
    return numbers


def free_display():
    """A display number with no server, no socket and no lock file, far above
    those Xvfb -displayfd picks."""
    taken = served_displays()
    for number in random.sample(range(2000, 60000), 200):
        if number not in taken and not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise RuntimeError("no free display number found")


def program_env(env):
    """The environment for the program under test.

    LOGO_PROGRAM_PRELOAD, when set (scripts/test-sanitize.sh sets it), becomes the
    LD_PRELOAD of the program alone, not of the X clients the tests run."""
    preload = os.environ.get("LOGO_PROGRAM_PRELOAD")
    if not preload:
        return env
    env = dict(env)
    env["LD_PRELOAD"] = " ".join(filter(None, [preload, env.get("LD_PRELOAD")]))
    return env


class Program:
    """A program's process with its window, on a given X server. The window is
    found by its title: the program's own unless another is given."""

    def __init__(self, server, binary, args=(), env=None, title=TITLE, window_timeout=20.0):
        self.server = server
        self.title = title
        self.window_timeout = window_timeout
        self.proc = subprocess.Popen(
            [binary, *args], env=program_env(env or server.env()), stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, start_new_session=True)
        self.window = None

    def __enter__(self):
        self.window = self.wait_window()
        return self

    def __exit__(self, *exc):
        self.kill()

    def wait_window(self, timeout=None):
        def find():
            if self.proc.poll() is not None:
                raise AssertionError(
                    f"{self.proc.args[0]} exited with {self.proc.returncode} before its window "
                    f"appeared: {self.proc.stderr.read().decode(errors='replace')}")
            out = self.server.run("xdotool", "search", "--name", f"^{self.title}$", check=False)
            ids = out.split()
            if not ids:
                return None
            info = self.server.run("xwininfo", "-id", ids[0], check=False)
            return ids[0] if "IsViewable" in info else None
        return poll(find, self.window_timeout if timeout is None else timeout,
                    what=f"the window titled {self.title!r}")

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGCONT)
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.proc.wait(10)
        for stream in (self.proc.stdout, self.proc.stderr):
            if stream:
                stream.close()

    def stop(self):
        os.kill(self.proc.pid, signal.SIGSTOP)

    def cont(self):
        os.kill(self.proc.pid, signal.SIGCONT)

    def wait_exit(self, timeout=10.0):
        poll(lambda: self.proc.poll() is not None, timeout, what="the program to exit")
        return self.proc.returncode

    def key(self, *keys):
        """Focuses the window and types the keys (xdotool key names) through XTEST.

        Errors are not raised: a key such as Escape may end the program while
        xdotool is still finishing its key release."""
        self.server.run("xdotool", "windowfocus", "--sync", self.window, check=False)
        self.server.run("xdotool", "key", *keys, check=False)

    def geometry(self):
        """(x, y, width, height) of the window's inside, in screen pixels."""
        info = self.server.run("xwininfo", "-id", self.window)
        fields = {}
        for line in info.splitlines():
            if ":" in line:
                name, _, value = line.strip().partition(":")
                fields[name.strip()] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def resize(self, width, height):
        self.server.run("xdotool", "windowsize", "--sync", self.window, str(width), str(height),
                        check=False)

    def screenshot(self, timeout=20):
        """The window's picture. import waits out its timeout when the window
        vanishes under it, so callers whose program may end meanwhile pass a
        short one."""
        data = subprocess.run(["import", "-window", self.window, "png:-"],
                              env=self.server.env(), capture_output=True, timeout=timeout,
                              check=True).stdout
        return np.asarray(Image.open(io.BytesIO(data)).convert("RGB"))

    def wait_still(self, timeout=20.0, work=0.05, lit=False):
        """The picture once it stays the same while the program draws on.

        Equal screenshots alone also come from a program the machine did not
        schedule for a moment; the program draws without pause, so its CPU time
        must grow by `work` seconds (many frames) while the picture stays the
        same. With lit, an all-black picture does not count."""
        state = {"shot": None, "cpu": 0.0}

        def still():
            try:
                shot = self.screenshot()
            except subprocess.CalledProcessError:
                return None
            cpu = group_cpu_seconds(self.proc.pid)
            same = state["shot"] is not None and shot.shape == state["shot"].shape and \
                np.array_equal(shot, state["shot"])
            if not same or (lit and shot.max() == 0):
                state["shot"], state["cpu"] = shot, cpu
                return None
            return shot if cpu - state["cpu"] >= work else None
        return poll(still, timeout, interval=0.05, what="a still picture")


def process_state(pid):
    """The one-letter state of /proc/<pid>/stat (R, S, T, Z, ...) or None when gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rpartition(")")[2].split()[0]
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None


def child_pids(pid):
    """The processes whose parent is pid (for logo-capture, its drawing helpers)."""
    children = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            children.append(int(entry))
    return children


def marked_processes(name, value):
    """"PID: command line" of every process whose environment holds NAME=VALUE:
    a suite marks what it starts with a variable that every child inherits, and
    so finds anything of it left running, whatever its name or parent."""
    mark = f"{name}={value}".encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if mark not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
            found.append(f"{pid}: {command}")
        except OSError:
            continue  # ended meanwhile, or not ours to read
    return found


def group_cpu_seconds(pgid):
    """CPU time used so far by the processes of one process group."""
    ticks = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == pgid:
            ticks += int(fields[11]) + int(fields[12])
    return ticks / os.sysconf("SC_CLK_TCK")


def save_png(picture, path):
    Image.fromarray(np.asarray(picture, dtype=np.uint8)).save(path)


def load_png(path):
    return np.asarray(Image.open(path).convert("RGB"))


def _channel_error(actual, expected):
    """Per pixel, the largest difference over the channels; None when the sizes differ."""
    actual = np.asarray(actual, dtype=np.int16)
    expected = np.asarray(expected, dtype=np.int16)
    if actual.shape != expected.shape:
        return None
    return np.abs(actual - expected).max(axis=2)


def differing_fraction(actual, expected, channel_threshold=16):
    """The share of pixels where some channel differs by more than channel_threshold;
    1.0 when the pictures differ in size."""
    error = _channel_error(actual, expected)
    return 1.0 if error is None else float((error > channel_threshold).mean())


def compare(actual, expected, channel_threshold=16, max_fraction=0.005):
    """Fuzzy comparison as image-regression suites make it.

    A pixel differs when any channel is off by more than channel_threshold; the
    pictures match when at most max_fraction of the pixels differ. Returns
    (matches, fraction, diff_picture); diff_picture is None when the sizes differ.
    """
    error = _channel_error(actual, expected)
    if error is None:
        return False, 1.0, None
    bad = error > channel_threshold
    fraction = float(bad.mean())
    diff = np.zeros(error.shape + (3,), dtype=np.uint8)
    diff[..., 0] = np.clip(error * 4, 0, 255)
    diff[bad] = (255, 255, 0)
    return fraction <= max_fraction, fraction, diff


def assert_pictures_match(actual, expected, name, out_dir, channel_threshold=16,
                          max_fraction=0.005):
    """Fails unless actual matches expected as compare() judges it. On failure the
    two pictures and their difference go to out_dir as NAME-actual.png,
    NAME-expected.png and NAME-diff.png, and the message is one line."""
    ok, fraction, diff = compare(actual, expected, channel_threshold, max_fraction)
    if ok:
        return
    os.makedirs(out_dir, exist_ok=True)
    stem = os.path.join(out_dir, name)
    save_png(actual, stem + "-actual.png")
    save_png(expected, stem + "-expected.png")
    if diff is not None:
        save_png(diff, stem + "-diff.png")
    raise AssertionError(
        f"{name}: {fraction:.4%} of pixels off by more than {channel_threshold} "
        f"(allowed {max_fraction:.4%}), {np.shape(actual)} against {np.shape(expected)}; "
        f"pictures in {stem}-*.png")
