"""Reads the text form of an apitrace recording into what the call stream test
checks: the calls before the first buffer swap and, per drawn frame, the spin,
the chain and scatter transforms and the primitive blocks with their sizes.
The dump is verbose, since plain dumps leave out queries such as glGetError."""

import re
import subprocess

CALL = re.compile(r"^(\w+)\((.*)\)")
NUMBER = re.compile(r"= (-?[0-9.]+(?:e[-+]?[0-9]+)?)")
MATRIX_CALLS = {"glMatrixMode", "glLoadIdentity", "glLoadMatrixf", "glLoadMatrixd",
                "glMultMatrixf", "glMultMatrixd", "glTranslatef", "glTranslated", "glRotatef",
                "glRotated", "glScalef", "glScaled", "glFrustum", "glOrtho", "glPushMatrix",
                "glPopMatrix"}


def numbers(arguments):
    return tuple(float(value) for value in NUMBER.findall(arguments))


class Frame:
    def __init__(self):
        self.spin = None         # (angle, x, y, z) of the rotation after the scene shift
        self.chain = []          # translation before each piece
        self.scatter = []        # (translation, rotation) of each piece
        self.blocks = []         # (mode, vertex count) of each glBegin/glEnd block


class Recording:
    def __init__(self):
        self.startup = []        # (name, arguments) of GL calls before the first swap
        self.frames = []         # frames with at least one block, in order
        self.light_positions = []  # (position in the stream, arguments) of GL_POSITION calls
        self.first_matrix_call = None


def read(trace_path):
    """Parses `apitrace dump` of the recording, streaming (a run holds millions of calls)."""
    recording = Recording()
    dump = subprocess.Popen(
        ["apitrace", "dump", "--verbose", "--color=never", "--call-nos=no",
         "--grep=^(?!glNormal3f)", trace_path], stdout=subprocess.PIPE, text=True)
    swapped = False
    frame, pending, last, vertices = Frame(), None, None, 0
    for index, line in enumerate(dump.stdout):
        match = CALL.match(line)
        if not match or line.rstrip().endswith("// fake"):
            continue
        name, arguments = match.groups()
        if name == "glVertex3f":
            vertices += 1
            continue
        if name in MATRIX_CALLS and recording.first_matrix_call is None:
            recording.first_matrix_call = index
        if name == "glLightfv" and "GL_POSITION" in arguments:
            recording.light_positions.append((index, arguments))
        if not swapped and name.startswith("gl") and not name.startswith("glX"):
            recording.startup.append((name, arguments))
        if name == "glXSwapBuffers":
            swapped = True
            if frame.blocks:
                recording.frames.append(frame)
            frame = Frame()
        elif name == "glBegin":
            vertices = 0
            pending = arguments.split("= ")[-1]
        elif name == "glEnd":
            frame.blocks.append((pending, vertices))
        elif name == "glRotatef" and last == ("glTranslatef", (0.0, -8.0, -45.0)):
            frame.spin = numbers(arguments)
        elif name == "glPushMatrix" and last and last[0] == "glTranslatef":
            frame.chain.append(last[1])
        elif name == "glTranslatef" and last and last[0] == "glPushMatrix":
            frame.scatter.append((numbers(arguments), None))
        elif name == "glRotatef" and last and last[0] == "glTranslatef" and frame.scatter \
                and frame.scatter[-1][1] is None:
            frame.scatter[-1] = (frame.scatter[-1][0], numbers(arguments))
        last = (name, numbers(arguments))
    if dump.wait() != 0:
        raise RuntimeError(f"apitrace dump failed on {trace_path}")
    return recording
