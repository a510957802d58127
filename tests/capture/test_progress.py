"""logo-capture's progress line, seen through a pseudo-terminal.

A run on a terminal shows a self-updating line on standard error and leaves
the terminal as it found it: the bytes it wrote are played on a small terminal
model (carriage return, line feed, erase to end of line and wrapping at the
right margin), and what is left on that screen is checked. A pipe, --quiet and
a run within the first second get no line; a failure leaves only its message,
an interrupting signal nothing.
Run by ctest (label capture):
    test_progress.py --tool LOGO_CAPTURE --out-dir DIR [unittest args]
"""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

from suite_options import read_suite_options

TOOL = None
OUT_DIR = None

# The line is set to appear at once (LOGO_CAPTURE_PROGRESS_AFTER=0), so that
# short runs show it: RUN for those that end by themselves, and a longer one
# for those that are cut short once the line is there.
RUN = ("--steps", "0:60", "--size", "300x225")
LONG_RUN = ("--steps", "0:237", "--size", "300x225")
# The most frames a run may have, 14 s on 15 cores here: cut short once the line shows.
ENDLESS_RUN = ("--steps", "0:9999", "--size", "300x225")
LINE = re.compile(rb"\r(logo-capture: \d+ of (?:61|238|10000)[^\r\n\033]*)\033\[K")
LINE_TEXT = re.compile(r"logo-capture: \d+ of \d+")
# Where the terminal takes no escapes: spaces over what a longer line left.
PLAIN_LINE = re.compile(rb"\r(logo-capture: \d+ of (?:61|238)[^\r\n\033]*)")


def play(output, columns):
    """The rows a terminal `columns` wide shows after output, trailing blanks dropped.

    Any control sequence but the three the tool may use fails the test."""
    rows, row, column = [[]], 0, 0
    at = 0

    def next_row():
        rows.append([])
        return row + 1, 0
    while at < len(output):
        byte = output[at:at + 1]
        if output.startswith(b"\033[K", at):
            del rows[row][column:]
            at += 3
            continue
        at += 1
        if byte == b"\r":
            column = 0
        elif byte == b"\n":
            row, column = next_row()
        elif byte[0] < 0x20 or byte == b"\033":
            raise AssertionError(f"unexpected control byte {byte!r} in {output!r}")
        else:
            if column == columns:  # the cursor wraps to the next row
                row, column = next_row()
            rows[row][column:column + 1] = [byte.decode()]
            column += 1
    return ["".join(r).rstrip() for r in rows if "".join(r).strip()]


def tool_env(after, term="xterm"):
    """The tool's environment: the line after `after` seconds, TERM as given
    (None: unset), whatever the environment the tests run in has."""
    env = dict(os.environ)
    for name, value in (("LOGO_CAPTURE_PROGRESS_AFTER", after), ("TERM", term)):
        env.pop(name, None)
        if value is not None:
            env[name] = value
    return env


def run_on_terminal(args, columns=80, when_shown=None, after="0", timeout=120, term="xterm"):
    """Runs the tool with a pseudo-terminal as standard output and error, the
    line shown after `after` seconds (None: the tool's own second) and TERM
    as given.

    when_shown(process) is called once, as soon as the first progress line has
    arrived. Returns (exit status, every byte the terminal received)."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    # No newline translation: the bytes read are the bytes written.
    attributes = termios.tcgetattr(slave)
    attributes[1] &= ~termios.OPOST
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    process = subprocess.Popen([TOOL, *args], stdin=subprocess.DEVNULL, stdout=slave,
                               stderr=slave, env=tool_env(after, term))
    os.close(slave)
    output = b""
    deadline = time.monotonic() + timeout
    try:
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"logo-capture {args} still running after {timeout} s")
            ready, _, _ = select.select([master], [], [], left)
            if not ready:
                continue
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the last writer closed the terminal
                break
            if not chunk:
                break
            output += chunk
            if when_shown and (LINE.search(output) or PLAIN_LINE.search(output)):
                when_shown(process)
                when_shown = None
        return process.wait(timeout=max(1.0, deadline - time.monotonic())), output
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        os.close(master)


class ProgressTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(dir=OUT_DIR)
        self.addCleanup(shutil.rmtree, self.scratch)

    def test_run_shows_the_line_and_leaves_the_terminal_clean(self):
        # Wide enough for the whole text, and narrow enough that an uncut line
        # would wrap and leave its first row behind.
        for columns, whole in ((80, True), (30, False)):
            with self.subTest(columns=columns):
                status, output = run_on_terminal([*RUN, "--out", self.fresh_directory()],
                                                 columns)
                self.assertEqual(status, 0, output)
                lines = LINE.findall(output)
                self.assertTrue(lines, f"no progress line in {output!r}")
                self.assertTrue(all(len(line) < columns for line in lines), lines)
                if whole:
                    self.assertRegex(lines[0].decode(),
                                     r"^logo-capture: \d+ of 61 frames, \d+:\d\d elapsed, "
                                     r"about \d+:\d\d left$")
                self.assertTrue(output.endswith(b"\r\033[K"), output[-40:])
                self.assertEqual(play(output, columns), [])

    def test_no_line_on_a_pipe_or_within_the_first_second(self):
        result = subprocess.run([TOOL, *RUN, "--out", self.fresh_directory()],
                                capture_output=True, timeout=120, env=tool_env("0"))
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        # On a terminal the tool waits a second by itself before the first line,
        # however fast or slow the machine. The clock here starts before the
        # tool's own, so a run this side saw end within a second ended within
        # the tool's first second too, and must have written nothing at all.
        began = time.monotonic()
        status, output = run_on_terminal([*RUN, "--out", self.fresh_directory()], after=None)
        self.assertEqual(status, 0, output)
        if time.monotonic() - began < 1.0:
            self.assertEqual(output, b"")
        # A run far longer than a second on any machine, stopped once its
        # first line is there: the line may come late, never early.
        began = time.monotonic()
        shown = []

        def stop(process):
            shown.append(time.monotonic())
            process.send_signal(signal.SIGINT)
        status, output = run_on_terminal([*ENDLESS_RUN, "--out", self.fresh_directory()],
                                         after=None, when_shown=stop)
        self.assertTrue(shown, f"no progress line in {output[-200:]!r}")
        self.assertEqual(status, -signal.SIGINT, output[-200:])
        self.assertGreaterEqual(shown[0] - began, 1.0)

    def test_failure_leaves_only_its_message(self):
        directory = self.fresh_directory()
        # Once the line shows, the output directory goes away under the run.
        # Wide, so that the message with its long path stays on one row.
        status, output = run_on_terminal(
            [*LONG_RUN, "--out", directory], columns=300,
            when_shown=lambda _: os.rename(directory, directory + "-moved"))
        self.assertEqual(status, 1, output)
        screen = play(output, 300)
        self.assertEqual(len(screen), 1, screen)
        self.assertRegex(screen[0],
                         r"^logo-capture: the output directory '.*' was moved or removed "
                         r"during the run$")

    def test_interruption_clears_the_line(self):
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                status, output = run_on_terminal(
                    [*LONG_RUN, "--out", self.fresh_directory()],
                    when_shown=lambda process, n=number: process.send_signal(n))
                self.assertEqual(status, -number, output[-200:])
                screen = play(output, 80)
                self.assertFalse([row for row in screen if LINE_TEXT.match(row)], screen)

    def test_plain_line_where_the_terminal_takes_no_escapes(self):
        # (TERM, None: unset); the line and its clearing, without escapes,
        # and on a signal too.
        for term in ("dumb", "", None):
            for interrupted in (False, True):
                with self.subTest(term=term, interrupted=interrupted):
                    status, output = run_on_terminal(
                        [*(LONG_RUN if interrupted else RUN), "--out", self.fresh_directory()],
                        term=term, when_shown=(lambda process: process.send_signal(
                            signal.SIGTERM)) if interrupted else None)
                    self.assertEqual(status, -signal.SIGTERM if interrupted else 0, output)
                    self.assertTrue(PLAIN_LINE.search(output), output[-200:])
                    self.assertNotIn(b"\033", output)
                    self.assertEqual(play(output, 80), [])

    def test_quiet_shows_no_line(self):
        status, output = run_on_terminal(["--quiet", *RUN, "--out", self.fresh_directory()])
        self.assertEqual((status, output), (0, b""))

    def fresh_directory(self):
        return tempfile.mkdtemp(dir=self.scratch)


def main():
    global TOOL, OUT_DIR
    ours = read_suite_options("--tool", "--out-dir")
    TOOL, OUT_DIR = ours.tool, ours.out_dir
    unittest.main()


if __name__ == "__main__":
    main()
