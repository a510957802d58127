"""The window closed through a window manager (openbox on the test's own Xvfb),
by its close request (WM_DELETE_WINDOW, as a title-bar button sends it) and by
openbox's Alt+F4 binding. The program registers no handler for it; freeglut
then ends the process. It must end, with no process of its session left.
Run by ctest (label reliability).
"""

import os
import re
import subprocess
import unittest

import reliability_support as support
from reliability_support import xharness


def session_members(session):
    """Pids of live processes in the given session."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rpartition(")")[2].split()
        except OSError:
            continue
        if int(fields[3]) == session and fields[0] != "Z":
            members.append(int(entry))
    return members


class WindowManager:
    """openbox on a given server, for as long as the context lasts."""

    def __init__(self, server):
        self.server = server
        self.proc = None

    def __enter__(self):
        self.proc = subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.server.env(), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        xharness.poll(lambda: self.proc.poll() is None and "Openbox" in self.server.run(
            "wmctrl", "-m", check=False), 20, what="openbox to manage the screen")
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def root_windows(server, atom):
    """The window ids a root-window property of openbox's lists (_NET_CLIENT_LIST,
    _NET_ACTIVE_WINDOW), as numbers; empty while the property is unset."""
    out = server.run("xprop", "-root", "-notype", atom, check=False)
    return [int(found, 16) for found in re.findall(r"0x[0-9a-fA-F]+", out.partition(":")[2])]


def wait_managed(server, program):
    """Until openbox lists the window among the ones it manages: only then do its
    close request and its key bindings find it."""
    xharness.poll(lambda: int(program.window) in root_windows(server, "_NET_CLIENT_LIST"),
                  20, what="openbox to manage the window")


def close_by_alt_f4(server, program, attempts=4):
    """Alt+F4 closes the window openbox holds active, and nothing when none is.
    Under load openbox may not have made the window active yet (xdotool's own
    --sync gives up silently), so each attempt asks for it, waits until openbox
    reports it active, types the key and gives the program a while to end; a key
    that went astray is typed again. Returns the attempts it took."""
    window = int(program.window)
    for attempt in range(1, attempts + 1):
        server.run("xdotool", "windowactivate", program.window, check=False)
        try:
            xharness.poll(lambda: program.proc.poll() is not None or
                          root_windows(server, "_NET_ACTIVE_WINDOW") == [window],
                          10, what="openbox to make the window active")
        except xharness.Timeout:
            continue
        if program.proc.poll() is None:
            server.run("xdotool", "key", "alt+F4")
        try:
            program.wait_exit(5)
            return attempt
        except xharness.Timeout:
            pass
    active = [hex(w) for w in root_windows(server, "_NET_ACTIVE_WINDOW")]
    raise AssertionError(f"the program still runs after {attempts} Alt+F4 attempts; "
                         f"active window {active}, ours {hex(window)}")


def close_by_request(server, program):
    server.run("wmctrl", "-c", xharness.TITLE)
    return 1


CLOSE_REQUESTS = [
    ("close request", close_by_request),
    ("Alt+F4", close_by_alt_f4),
]


class WindowManagerCloseTest(unittest.TestCase):
    def test_close_ends_the_process(self):
        for name, close in CLOSE_REQUESTS:
            with self.subTest(name), xharness.XServer() as server, WindowManager(server):
                probe = support.Probe(support.work_dir("window-manager"))
                program = support.start(server, probe)
                try:
                    probe.wait_frames(probe.frames() + 300, program)
                    wait_managed(server, program)
                    attempts = close(server, program)
                    status = program.wait_exit(20)
                    stderr = program.proc.stderr.read().decode(errors="replace")
                finally:
                    program.kill()
                print(f"window manager {name}: exit status {status} after {attempts} "
                      f"attempt(s), "
                      f"stderr {stderr.strip()!r}", flush=True)
                self.assertEqual(status, 0)
                self.assertEqual(session_members(program.proc.pid), [])


if __name__ == "__main__":
    support.main()
