"""The window closed through a window manager (openbox on the test's own Xvfb),
by its close request (WM_DELETE_WINDOW, as a title-bar button sends it) and by
openbox's Alt+F4 binding. The program registers no handler for it; freeglut
then ends the process. It must end, with no process of its session left.
Run by ctest (label reliability).
"""

import os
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


CLOSE_REQUESTS = [
    ("close request", ["wmctrl", "-c", xharness.TITLE]),
    ("Alt+F4", None),
]


class WindowManagerCloseTest(unittest.TestCase):
    def test_close_ends_the_process(self):
        for name, command in CLOSE_REQUESTS:
            with self.subTest(name), xharness.XServer() as server, WindowManager(server):
                probe = support.Probe(support.work_dir("window-manager"))
                program = support.start(server, probe)
                try:
                    probe.wait_frames(probe.frames() + 300, program)
                    if command:
                        server.run(*command)
                    else:
                        # openbox focuses a new window; Alt+F4 goes to openbox's binding.
                        server.run("xdotool", "windowactivate", "--sync", program.window,
                                   check=False)
                        server.run("xdotool", "key", "alt+F4")
                    status = program.wait_exit(20)
                    stderr = program.proc.stderr.read().decode(errors="replace")
                finally:
                    program.kill()
                print(f"window manager {name}: exit status {status}, "
                      f"stderr {stderr.strip()!r}", flush=True)
                self.assertEqual(status, 0)
                self.assertEqual(session_members(program.proc.pid), [])


if __name__ == "__main__":
    support.main()
