"""The GL stacks of this machine, what the program, logo-capture and its --check
(offscreen and through a window) must do on each, and how one run of each is made and judged. Read by the
driver-matrix tests (test_drivers.py, ctest label drivers) and by the matrix
report (matrix.py, run by scripts/drivers.sh).

Driver variables go to the program and the tool only, never to Xvfb: a server
started with them offers no GLX visuals at all. Every wait is bounded, so a
broken stack costs seconds.
"""

import os
import re
import subprocess
import tempfile
import threading
import time
from dataclasses import dataclass

import numpy as np

import xharness

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The golden of each kind of stack: a 4-sample window or framebuffer draws the
# edges smooth, a single-sampled one stair-steps them.
GOLDENS = {
    "4 samples": os.path.join(ROOT, "tests", "e2e", "golden", "assembled.png"),
    "1 sample": os.path.join(HERE, "golden", "assembled-1-sample.png"),
}
# The suite's tolerance: a pixel is off when a channel differs by more than
# CHANNEL_LEVELS; a picture matches with at most MAX_FRACTION of its pixels off.
CHANNEL_LEVELS = 16
MAX_FRACTION = 0.005

# Bounds of every wait, in seconds.
WINDOW_WAIT = 15.0     # the window appears, or the program exits
PICTURE_WAIT = 40.0    # the logo stands still: a second or two, far more on a loaded machine
BLACK_WORK = 2.0       # CPU seconds a program may draw on while its window stays black
EXIT_WAIT = 10.0
SCREENSHOT_WAIT = 3.0  # one screenshot of a window that may vanish meanwhile
TOOL_WAIT = 30.0


@dataclass(frozen=True)
class Expect:
    """What one path must give on a stack.

    outcome: "picture" (the logo within tolerance of the golden of `kind`),
    "refused" (a non-zero exit whose standard error matches `message`), or
    "black" (a known fault of the stack: the window stays black although the
    program draws; `message` names the cause and the test turns into a
    failure the day the window shows the logo), or, for the check alone,
    "differs" (the verdict must be "differs", exit 1)."""
    outcome: str
    kind: str = "4 samples"
    message: str = ""


def picture(kind="4 samples"):
    return Expect("picture", kind)


def refused(message):
    return Expect("refused", message=message)


PRESENTS_BLACK = Expect(
    "black", "4 samples",
    "zink on lavapipe draws the frame (its capture matches) but this Mesa presents a "
    "black window: glxgears stays black too")

# --check --window on that stack: judged as the window shows it, black.
CHECK_SEES_BLACK = Expect(
    "differs", "4 samples",
    "the window as shown is black, so --check --window says it differs")

# The program's own one line where the context has no fixed-function GL.
NO_FIXED_FUNCTION = r"^Logo OpenGL: this OpenGL context cannot run fixed-function GL: .*\n$"
# The same from logo-capture --check --window.
NO_FIXED_FUNCTION_TOOL = r"^logo-capture: this OpenGL context cannot run fixed-function GL: .*\n$"
# EGL offers no OpenGL 3.0 compatibility context, which framebuffer objects need.
NO_GL30_CONTEXT = r"^logo-capture: .*OpenGL 3\.0.*\n$"
# freeglut's own words where GLX makes no context for the window.
NO_GLX_CONTEXT = r"Unable to create OpenGL 1\.0 context"


@dataclass(frozen=True)
class Stack:
    name: str        # the ctest name and the row of the report
    label: str       # what the row says, with the variables set
    env: dict
    window: Expect
    capture: Expect
    notes: str = ""
    # --check --window, where it does not follow from the window: a window
    # that shows the logo must match, one that stays black must differ.
    window_check: Expect = None
    # The one line a driver's own fault at exit may give instead of Esc's
    # status 0 (a pattern), where the driver is known to race there.
    exit_fault: str = None

    def check_expect(self, window):
        """What --check (offscreen: as the capture; window: as the window) must give."""
        if not window:
            return self.capture
        if self.window_check is not None:
            return self.window_check
        return picture(self.window.kind)


def _override(version, window=picture(), capture=picture(), notes="", window_check=None):
    return Stack(f"gl-{version}", f"`MESA_GL_VERSION_OVERRIDE={version}`",
                 {"MESA_GL_VERSION_OVERRIDE": version}, window, capture, notes, window_check)


# zink's presenting thread can still put the last frame into the window while
# the exiting program destroys it: Xlib's default handler then ends the process
# with status 1 and this report (docs/drivers.md).
ZINK_PRESENT_AFTER_EXIT = (r"\AX Error of failed request:  BadDrawable \(invalid Pixmap or Window "
                           r"parameter\)\n  Major opcode of failed request:  72 \(X_PutImage\)\n"
                           r"(  [^\n]*\n?){3}\Z")


STACKS = [
    Stack("llvmpipe", "llvmpipe (default)", {}, picture(), picture()),
    Stack("llvmpipe-software", "llvmpipe, `LIBGL_ALWAYS_SOFTWARE=1`",
          {"LIBGL_ALWAYS_SOFTWARE": "1"}, picture(), picture()),
    Stack("llvmpipe-threads-0", "llvmpipe, `LP_NUM_THREADS=0`", {"LP_NUM_THREADS": "0"},
          picture(), picture()),
    Stack("llvmpipe-threads-1", "llvmpipe, `LP_NUM_THREADS=1`", {"LP_NUM_THREADS": "1"},
          picture(), picture()),
    Stack("softpipe", "softpipe, `GALLIUM_DRIVER=softpipe`", {"GALLIUM_DRIVER": "softpipe"},
          picture("1 sample"), picture("1 sample"),
          "no multisampled visual and GL_MAX_SAMPLES 1: single-sampled everywhere"),
    Stack("zink-lavapipe", "zink on lavapipe, `GALLIUM_DRIVER=zink LIBGL_ALWAYS_SOFTWARE=1`",
          {"GALLIUM_DRIVER": "zink", "LIBGL_ALWAYS_SOFTWARE": "1"}, PRESENTS_BLACK, picture(),
          window_check=CHECK_SEES_BLACK),
    Stack("zink-loader", "zink on lavapipe, `MESA_LOADER_DRIVER_OVERRIDE=zink LIBGL_ALWAYS_SOFTWARE=1`",
          {"MESA_LOADER_DRIVER_OVERRIDE": "zink", "LIBGL_ALWAYS_SOFTWARE": "1"}, picture(),
          picture(), "the loader's route to zink presents its window, as GALLIUM_DRIVER's does not",
          exit_fault=ZINK_PRESENT_AFTER_EXIT),
    Stack("no-flip", "llvmpipe without `GL_MESA_framebuffer_flip_y` and `GL_ARB_clip_control`",
          {"MESA_EXTENSION_OVERRIDE": "-GL_MESA_framebuffer_flip_y -GL_ARB_clip_control"},
          picture(), picture(),
          "as a GL without Mesa's flip would be: the offscreen picture is drawn upside down "
          "by the projection"),
    Stack("zink-device", "zink without `LIBGL_ALWAYS_SOFTWARE` (no Vulkan device but lavapipe)",
          {"GALLIUM_DRIVER": "zink"},
          refused(NO_GLX_CONTEXT), refused(r"(?m)^logo-capture: .*\n"),
          "GLX and EGL refuse lavapipe as a hardware device", refused(NO_GLX_CONTEXT)),
    _override("1.1", capture=refused(NO_GL30_CONTEXT)),
    _override("2.1", capture=refused(NO_GL30_CONTEXT)),
    _override("3.0"),
    _override("3.1"),
    _override("3.1FC", refused(NO_FIXED_FUNCTION),
              refused(r"^logo-capture: .*fixed-function.*\n$"),
              "core only: no fixed-function GL", refused(NO_FIXED_FUNCTION_TOOL)),
    _override("3.3"),
    _override("3.3COMPAT"),
    _override("4.2COMPAT"),
    _override("4.3COMPAT"),
    _override("4.6COMPAT"),
]

BY_NAME = {stack.name: stack for stack in STACKS}


@dataclass(frozen=True)
class WrongStack:
    """A stack bent on purpose: one GL call changed by the preloaded layer
    bent_gl (LOGO_BENT_CALL), or one of llvmpipe's own switches (LP_PERF).
    --check must say "differs" on every path in `paths`."""
    name: str
    what: str                # what the picture lacks or has wrong
    bend: str = ""           # LOGO_BENT_CALL's value
    env: tuple = ()          # other variables, (name, value) pairs
    paths: tuple = ("offscreen", "window")
    drivers: tuple = ("llvmpipe",)  # bent on each: 4 samples, and softpipe's one
    verdict = "differs"

    def environment(self, bent_library, driver="llvmpipe"):
        env = dict(self.env)
        if self.bend:
            env.update(LD_PRELOAD=bent_library, LOGO_BENT_CALL=self.bend)
        if driver == "softpipe":
            env["GALLIUM_DRIVER"] = "softpipe"
        return env


BOTH = ("llvmpipe", "softpipe")


# Blocks are counted from 0 in the frame's drawing order: the swoosh's eight
# strips (0-7), the O's (8-15), the p's bowl (16-23) and stem (24), the e's
# bowl (25-32) and bar (33), the n's arch (34-41) and stems (42, 43), the G's
# strips (44-51), bar (52, 53) and cap (54), the L's upright (55), foot (56)
# and cap (57). Strips on the far side of a tube draw no visible pixel.
WRONG_STACKS = [
    WrongStack("swoosh-strip", "a strip of the swoosh not drawn", "block=1"),
    # The nearest to a right picture measured: a sliver of the swoosh's inside.
    WrongStack("swoosh-sliver", "the swoosh's fifth strip not drawn", "block=4"),
    WrongStack("o-strip", "a strip of the O not drawn", "block=9"),
    WrongStack("p-stem", "the p without its stem", "block=24"),
    WrongStack("e-bar", "the e without its bar", "block=33"),
    WrongStack("n-stem", "the n without its left stem", "block=42"),
    WrongStack("g-strip", "a strip of the G not drawn", "block=45"),
    WrongStack("g-bar", "the G without its bar", "block=52"),
    WrongStack("l-foot", "the L without its foot", "block=56"),
    WrongStack("lighting", "lighting never enabled", "lighting"),
    WrongStack("depth", "the depth test never enabled", "depth"),
    WrongStack("no-depth", "llvmpipe's depth test off (`LP_PERF=no_depth`)",
               env=(("LP_PERF", "no_depth"),)),
    WrongStack("no-shade", "llvmpipe's shading off in windows (`LP_PERF=no_shade`)",
               env=(("LP_PERF", "no_shade"),), paths=("window",)),
    WrongStack("cull", "back faces not culled", "cull"),
    WrongStack("normalize", "normals not renormalised", "normalize"),
    WrongStack("flat", "flat shading", "flat"),
    WrongStack("normals", "every normal tilted by a tenth of its length", "normals=0.1"),
    WrongStack("shininess", "the material's shininess 10 instead of 35", "shininess=10"),
    WrongStack("rotate", "the scene turned 0.1 degrees too far", "rotate=0.1", drivers=BOTH),
    WrongStack("scale", "the scene 0.2% too large", "scale=1.002"),
    # Shifts a single-sampled stack once passed: less than a sample apart
    # from the reference in most edge pixels.
    WrongStack("viewport", "the viewport a pixel to the right", "viewport=1,0", drivers=BOTH),
    WrongStack("wider", "the view 0.3 degrees wider", "frustum=1.00612", drivers=BOTH),
    WrongStack("half-pixel", "the picture half a pixel to the right", "jitter=0.5,0",
               drivers=BOTH),
    WrongStack("step-early", "each frame a step early (turns and scatters 2.6% larger)",
               "explosion=1.026", drivers=BOTH),
    WrongStack("o-moved", "the O a fifth of a unit to the right", "move=0.2,8,15", drivers=BOTH),
    WrongStack("l-darker", "the L 20% darker", "darker=0.8,55,57", drivers=BOTH),
    WrongStack("o-darker", "the O 10% darker", "darker=0.9,8,15", drivers=BOTH),
    # The flight's turns and scatters, which the assembled logo does not show.
    WrongStack("spin-negated", "the scene's spin the other way", "spin=-1", drivers=BOTH),
    WrongStack("turns-doubled", "every piece's own turn doubled", "turns=2", drivers=BOTH),
    WrongStack("scatter-negated", "every scatter the other way", "scatter=-1", drivers=BOTH),
    # States a little wrong, just past what the rule lets through.
    WrongStack("light", "the light turned 5 degrees", "light=5"),
    WrongStack("specular", "the material's specular colour halved", "specular=0.5"),
    WrongStack("clear", "the background 10 levels lighter", "clear=0.04"),
    # States the stream sets, each slightly wrong.
    WrongStack("light-in-scene", "the light given in the scene's space, not the eye's",
               "light-object", drivers=BOTH),
    WrongStack("no-specular", "no specular highlight", "specular=0", drivers=BOTH),
    WrongStack("depth-lequal", "the depth test passing equal depths (LEQUAL, not LESS)",
               "depth-lequal", drivers=BOTH),
    WrongStack("near-plane", "the near plane 1% nearer", "near=0.99", drivers=BOTH),
    WrongStack("taller", "the viewport a pixel taller", "taller=1", drivers=BOTH),
    WrongStack("l-foot-wound", "the L's foot wound the other way", "winding=56", drivers=BOTH),
    WrongStack("thin-fog", "fog left on, thin (density 0.001)", "fog=0.001", drivers=BOTH),
    # A quad in a thousand lost is 7 pixels off on softpipe, within its bound.
    WrongStack("lost-quads", "one quad in a hundred lost", "drop=100", drivers=BOTH),
    WrongStack("gamma", "the picture read back with a gamma of 1.1", "read-gamma=1.1",
               paths=("offscreen",), drivers=BOTH),
    # Drawn right, shown wrong: the window is judged as it is shown.
    WrongStack("paint-at-swap", "the window painted red at each swap", "paint-at-swap",
               paths=("window",)),
    WrongStack("zink-black", "zink by `GALLIUM_DRIVER`, whose window stays black",
               env=(("GALLIUM_DRIVER", "zink"), ("LIBGL_ALWAYS_SOFTWARE", "1")),
               paths=("window",)),
]


@dataclass(frozen=True)
class RightStack(WrongStack):
    """A stack bent in a way a correct one may be: --check must say "matches"
    on every path in `paths`."""
    verdict = "matches"


RIGHT_STACKS = [
    RightStack("covered", "another client's window over the check's when it opens", "cover",
               drivers=BOTH),
    RightStack("more-samples", "a stack that rounds 2 samples up to 4", "max-samples=2"),
    RightStack("dither", "an ordered dither of a level either way", "read-dither",
               paths=("offscreen",), drivers=BOTH),
]


@dataclass
class Outcome:
    """What one path gave: outcome "picture", "black", "refused", "failed"."""
    outcome: str
    picture: object = None      # the picture, HxWx3, where one was made
    fraction: float = 1.0       # share of pixels off against the golden of the kind
    exit_status: int = None
    stderr: str = ""
    fps: float = None           # frames per second, where measured
    line: str = ""              # the check's verdict line


def golden(kind):
    return xharness.load_png(GOLDENS[kind])


def off_fraction(picture, kind):
    return xharness.differing_fraction(picture, golden(kind), CHANNEL_LEVELS)


def stack_env(stack, base, scratch):
    """The environment of the program or the tool on a stack. Mesa's Vulkan
    loader wants a runtime directory and complains on standard error without one."""
    env = dict(base)
    env.update(stack.env)
    env.setdefault("XDG_RUNTIME_DIR", scratch)
    return env


class _StderrReader:
    """Collects a process's standard error on a thread, so that a program that
    prints (GLUT_FPS) never blocks on a full pipe and lines can be waited for."""

    def __init__(self, stream):
        self.lines = []
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for raw in iter(stream.readline, b""):
            self.lines.append(raw.decode(errors="replace"))

    def text(self, timeout=5.0):
        self._thread.join(timeout)
        return "".join(self.lines)


FPS_LINE = re.compile(r"= *([0-9.]+) FPS")


def _window_picture(program):
    """("picture", the assembled picture) once it stands still while the
    program draws on, or ("black", the picture) when the window stays all black
    while the program draws for BLACK_WORK CPU seconds. Bounded by PICTURE_WAIT;
    an AssertionError when the program ends meanwhile."""
    state = {"shot": None, "cpu": 0.0, "black_since": None}

    def settled():
        if program.proc.poll() is not None:
            raise AssertionError(f"the program exited with {program.proc.returncode} "
                                 "while drawing")
        try:
            shot = program.screenshot(timeout=SCREENSHOT_WAIT)
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
            # A program that ends (refusing its context) takes its window
            # away under the screenshot; the next round sees it has exited.
            return None
        cpu = xharness.group_cpu_seconds(program.proc.pid)
        if shot.max() == 0:
            if state["black_since"] is None:
                state["black_since"] = cpu
            if cpu - state["black_since"] >= BLACK_WORK:
                return ("black", shot)
            return None
        state["black_since"] = None
        same = state["shot"] is not None and np.array_equal(shot, state["shot"])
        if not same:
            state["shot"], state["cpu"] = shot, cpu
            return None
        return ("picture", shot) if cpu - state["cpu"] >= 0.05 else None
    return xharness.poll(settled, PICTURE_WAIT, interval=0.05, what="a still picture")


def run_window(server, logo, stack, scratch, measure_fps=False):
    """The program on the stack: its window's assembled picture and exit on Esc,
    or its refusal. With measure_fps, freeglut's GLUT_FPS report is read too."""
    env = stack_env(stack, server.env(), scratch)
    if measure_fps:
        env["GLUT_FPS"] = "1000"
    program = xharness.Program(server, logo, env=env)
    reader = _StderrReader(program.proc.stderr)
    try:
        def window_or_exit():
            if program.proc.poll() is not None:
                return "exited"
            ids = server.run("xdotool", "search", "--name", f"^{xharness.TITLE}$",
                             check=False).split()
            if ids and "IsViewable" in server.run("xwininfo", "-id", ids[0], check=False):
                program.window = ids[0]
                return "window"
            return None
        if xharness.poll(window_or_exit, WINDOW_WAIT, what="the window or an exit") == "exited":
            return Outcome("refused", exit_status=program.proc.returncode,
                           stderr=reader.text())
        try:
            kind, shot = _window_picture(program)
        except AssertionError:
            # A program that opened its window and then ended (a context that
            # refuses to draw) is a refusal: its exit status and words count.
            if program.proc.poll() is None:
                raise
            program.proc.wait(EXIT_WAIT)
            return Outcome("refused", exit_status=program.proc.returncode,
                           stderr=reader.text())
        outcome = Outcome(kind, picture=shot)
        if measure_fps:
            # Two reports: the first one may span the start-up.
            xharness.poll(lambda: len([l for l in reader.lines if FPS_LINE.search(l)]) >= 2,
                          EXIT_WAIT, what="two GLUT_FPS reports")
        program.key("Escape")
        try:
            outcome.exit_status = program.wait_exit(EXIT_WAIT)
        except xharness.Timeout:
            outcome.exit_status = None
        outcome.stderr = reader.text()
        rates = [float(m.group(1)) for m in map(FPS_LINE.search, outcome.stderr.splitlines())
                 if m]
        if rates:
            outcome.fps = rates[-1]
        return outcome
    finally:
        program.kill()


def run_tool(tool, stack, scratch, args, display=None):
    env = stack_env(stack, os.environ, scratch)
    env.pop("DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    return subprocess.run([tool, *args], env=env, cwd=scratch, capture_output=True,
                          text=True, timeout=TOOL_WAIT)


def run_capture(tool, stack, scratch):
    """logo-capture's assembled picture on the stack, offscreen, or its refusal."""
    path = os.path.join(scratch, "capture.png")
    result = run_tool(tool, stack, scratch, ["--out", path])
    if result.returncode != 0:
        return Outcome("refused", exit_status=result.returncode, stderr=result.stderr)
    return Outcome("picture", picture=xharness.load_png(path), exit_status=0,
                   stderr=result.stderr)


def run_check(tool, stack, scratch, display=None):
    """logo-capture --check on the stack, offscreen or (with display) through a
    window: outcome "picture" with its verdict line, or "refused"."""
    args = ["--check", "--out", os.path.join(scratch, "check-diff.png")]
    if display:
        args.append("--window")
    result = run_tool(tool, stack, scratch, args, display)
    # The verdict is the last line: Mesa may print its own warnings before it.
    lines = result.stdout.strip().splitlines()
    line = lines[-1] if lines else ""
    if line.startswith(("matches the reference: ", "differs from the reference: ")):
        outcome = Outcome("picture", exit_status=result.returncode, stderr=result.stderr,
                          line=line)
        diff = os.path.join(scratch, "check-diff.png")
        if os.path.exists(diff):
            outcome.picture = xharness.load_png(diff)
        return outcome
    return Outcome("refused", exit_status=result.returncode, stderr=result.stderr, line=line)


PATH_VERDICT = re.compile(
    r"(?P<path>offscreen|window) (?:matches \((?P<frames>[0-9]+) frames?, at most "
    r"(?P<most>[0-9,]+) pixels? off in one|differs \([0-9]+ of [0-9]+ frames; "
    r"(?P<frame>[^:;]+): (?P<off>[0-9,]+) pixels? off).*?largest difference "
    r"(?P<largest>[0-9]+) levels?")


def path_verdicts(line):
    """{path: (verdict, pixels off in the frame with most, that frame or "",
    largest difference)} from a verdict line."""
    verdicts = {}
    for m in PATH_VERDICT.finditer(line):
        matches = m.group("frames") is not None
        off = m.group("most") if matches else m.group("off")
        verdicts[m.group("path")] = ("matches" if matches else "differs",
                                     int(off.replace(",", "")),
                                     "" if matches else m.group("frame"),
                                     int(m.group("largest")))
    return verdicts


def judge_check(outcome, expect):
    """As judge, for the check's verdict: the line and exit status it must give."""
    if expect.outcome == "differs":
        if not outcome.line.startswith("differs from the reference: ") or \
                outcome.exit_status != 1:
            return f"expected \"differs\" ({expect.message}), got exit " \
                   f"{outcome.exit_status}: {outcome.line!r}"
        return None
    if expect.outcome != "picture":
        if outcome.outcome == "refused" and not outcome.line.startswith("cannot check: "):
            return f"a check that cannot run says so on standard output, not {outcome.line!r}"
        return judge(outcome, expect)
    if outcome.outcome != "picture":
        return f"expected a verdict, got exit {outcome.exit_status}: {outcome.stderr.strip()!r}"
    if not outcome.line.startswith("matches the reference: ") or outcome.exit_status != 0:
        return f"expected a match, got exit {outcome.exit_status}: {outcome.line!r}"
    # The kind, then where the samples lie when GL says.
    if not re.search(rf", {expect.kind}( at [^;]*)?(;|$)", outcome.line):
        return f"the verdict names another kind of stack than {expect.kind}: {outcome.line!r}"
    return None


def judge(outcome, expect):
    """One line of what went wrong, or None when the outcome is what the stack must give."""
    if expect.outcome == "picture":
        if outcome.outcome != "picture":
            return f"expected the logo, got {outcome.outcome}: " \
                   f"exit {outcome.exit_status}, {outcome.stderr.strip()!r}"
        outcome.fraction = off_fraction(outcome.picture, expect.kind)
        if outcome.fraction > MAX_FRACTION:
            return f"{outcome.fraction:.2%} of the pixels are off by more than " \
                   f"{CHANNEL_LEVELS} levels against the {expect.kind} golden " \
                   f"(at most {MAX_FRACTION:.1%} may be)"
        return None
    if expect.outcome == "refused":
        if outcome.outcome != "refused" or outcome.exit_status in (0, None):
            return f"expected a refusal, got {outcome.outcome} with exit {outcome.exit_status}"
        if not re.search(expect.message, outcome.stderr):
            return f"the refusal's words {outcome.stderr!r} do not match {expect.message!r}"
        return None
    if expect.outcome == "black":
        if outcome.outcome == "picture":
            outcome.fraction = off_fraction(outcome.picture, expect.kind)
            return "the window now shows a picture: the presentation fault is gone; " \
                   "expect the logo here instead of a black window"
        if outcome.outcome != "black":
            return f"expected the known black window, got {outcome.outcome}: " \
                   f"exit {outcome.exit_status}, {outcome.stderr.strip()!r}"
        return None
    raise ValueError(expect.outcome)


def scratch_dir(parent=None):
    return tempfile.TemporaryDirectory(prefix="drivers-", dir=parent)


def elapsed(start):
    return f"{time.monotonic() - start:.1f}s"


def tool_arguments(parser=None):
    """The command line of a test of logo-capture with the preload: --tool
    and --bent, as absolute paths, and what else parser takes."""
    import argparse
    parser = parser or argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--bent", required=True)
    args = parser.parse_args()
    args.tool, args.bent = os.path.abspath(args.tool), os.path.abspath(args.bent)
    return args


def run_suite(test_case):
    """Runs the test case's tests and exits with their status."""
    import sys
    import unittest
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(test_case)
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
