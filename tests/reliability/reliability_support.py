"""Shared pieces of the reliability tests: the command line, the preloaded
probe (frames shown, keys delivered), process state and memory from /proc, and
the table of xdotool key names that reach every character code and special key.
Used by the test_*.py files here and by scripts/soak.sh through them.
"""

import argparse
import ctypes
import os
import random
import struct
import sys
import tempfile
import unittest

import xharness

ARGS = argparse.Namespace(logo=None, probe=None, out=None, long=False, seed=None)


def main():
    """Reads our options, leaves the rest to unittest."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--logo", required=True, help="the program's binary")
    parser.add_argument("--probe", required=True, help="the preloaded probe library")
    parser.add_argument("--out", required=True, help="directory for logs and pictures")
    parser.add_argument("--long", action="store_true", help="the long variants")
    parser.add_argument("--seed", type=int, help="seed of the random storms")
    known, rest = parser.parse_known_args()
    vars(ARGS).update(vars(known))
    os.makedirs(ARGS.out, exist_ok=True)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


def work_dir(name):
    """A fresh directory under --out, so that parallel runs never share a file."""
    return tempfile.mkdtemp(prefix=name + "-", dir=ARGS.out)


def phase(what, expected):
    """One line saying what runs now and how long it takes (figures measured on
    2 cores), so that a long run is never silent."""
    print(f"{what} (expected: {expected})", flush=True)


def storm_random(what):
    """A seeded generator; the seed is printed so that a failing storm can be rerun."""
    seed = ARGS.seed if ARGS.seed is not None else int.from_bytes(os.urandom(4), "little")
    print(f"{what}: seed {seed} (rerun with --seed {seed})", flush=True)
    return random.Random(seed)


class Probe:
    """The shared file the preloaded probe writes: frames shown and keys delivered."""

    WORDS = 514

    def __init__(self, directory, stops=(), stop_every=0):
        self.path = os.path.join(directory, "probe.bin")
        self.stops = list(stops)
        self.stop_every = stop_every

    def env(self, server, **extra):
        env = server.env(LOGO_PROBE_FILE=self.path, **extra)
        env["LD_PRELOAD"] = " ".join(filter(None, [ARGS.probe, env.get("LD_PRELOAD")]))
        if self.stops:
            env["LOGO_PROBE_STOPS"] = ",".join(str(frame) for frame in self.stops)
        if self.stop_every:
            env["LOGO_PROBE_STOP_EVERY"] = str(self.stop_every)
        return env

    def words(self):
        try:
            with open(self.path, "rb") as data:
                raw = data.read(8 * self.WORDS)
        except FileNotFoundError:
            return (0,) * self.WORDS
        if len(raw) < 8 * self.WORDS:
            return (0,) * self.WORDS
        return struct.unpack(f"={self.WORDS}Q", raw)

    def frames(self):
        return self.words()[0]

    def keys(self):
        """Keyboard callback calls per character code, 0 to 255."""
        return self.words()[1:257]

    def specials(self):
        """Special-key callback calls per key value, 0 to 255."""
        return self.words()[257:513]

    def samples(self):
        """GL_SAMPLES of the program's window at its first frame (None before it)."""
        value = self.words()[513]
        return value - 1 if value else None

    def wait_frames(self, count, program, timeout=60.0):
        """Waits until at least count frames were shown; fails if the program ends."""
        def reached():
            if program.proc.poll() is not None:
                raise AssertionError(f"the program ended with {program.proc.returncode} "
                                     f"after {self.frames()} frames")
            return self.frames() >= count
        xharness.poll(reached, timeout, interval=0.01, what=f"{count} frames")


def start(server, probe, args=(), binary=None, window_timeout=20.0, env=None):
    """Starts the program (or a wrapper such as valgrind) with the probe preloaded."""
    program = xharness.Program(server, binary or ARGS.logo, args=args,
                               env=env or probe.env(server))
    try:
        program.window = program.wait_window(window_timeout)
    except BaseException:
        program.kill()
        raise
    return program


process_state = xharness.process_state


def wait_stopped(program, timeout=60.0):
    def stopped():
        if program.proc.poll() is not None:
            raise AssertionError(f"the program ended with {program.proc.returncode}")
        return process_state(program.proc.pid) == "T"
    xharness.poll(stopped, timeout, interval=0.01, what="the program to stop itself")


def resident_kib(pid):
    """VmRSS of the process in KiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


def mapping_rss(pid):
    """Resident KiB per mapping of the process, keyed by address range and name."""
    sizes, key = {}, None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and not fields[0].endswith(":"):
                key = f"{fields[0]} {fields[5] if len(fields) > 5 else '[anonymous]'}"
            elif fields[0] == "Rss:":
                sizes[key] = int(fields[1])
    return sizes


def grown_mappings(before, after):
    """The mappings whose resident size changed, as readable lines."""
    keys = sorted(set(before) | set(after))
    return [f"{after.get(key, 0) - before.get(key, 0):+d} KiB {key}" for key in keys
            if after.get(key, 0) != before.get(key, 0)]


def assembled_picture(program, probe, timeout=60.0):
    """The picture once the flight is over: 300 frames from now (a flight takes
    237), then two equal screenshots in a row."""
    probe.wait_frames(probe.frames() + 300, program, timeout)
    return program.wait_still(timeout)


def assert_same_after_storm(after, before, directory):
    """The picture after a storm equals the one before within 3 levels on every pixel."""
    xharness.assert_pictures_match(after, before, "after-storm", directory, 3, 0.0)


def focus(server, program):
    server.run("xdotool", "windowfocus", "--sync", program.window, check=False)


def send_keys(server, program, keys, chunk=60, delay_ms=1):
    """Types the keys, many per xdotool call; each call refocuses the window first."""
    for start_index in range(0, len(keys), chunk):
        focus(server, program)
        server.run("xdotool", "key", "--clearmodifiers", "--delay", str(delay_ms),
                   *keys[start_index:start_index + chunk], check=False, timeout=120)


# Keys that reach the keyboard callback, by character code. Control codes come
# from Ctrl with the key XLookupString folds to them; 128 to 159 have no Latin-1
# key names, so their keysym numbers are bound to a spare keycode by xdotool.
# Ctrl+[ and Ctrl+3 also give 27 and are therefore never used.
_CONTROL_KEYS = {0: "ctrl+space", 8: "BackSpace", 9: "Tab", 10: "ctrl+j", 13: "Return",
                 28: "ctrl+backslash", 29: "ctrl+bracketright", 30: "ctrl+asciicircum",
                 31: "ctrl+underscore", 127: "Delete"}

# Keys that reach the special-key callback, with the value freeglut passes.
# Num_Lock is pressed twice so that the keypad keys stay in their special
# meaning (with Num Lock on, KP_Begin and KP_Delete type digits).
SPECIAL_KEYS = [(f"F{n}", n) for n in range(1, 13)] + [
    ("Left", 0x64), ("Up", 0x65), ("Right", 0x66), ("Down", 0x67), ("Prior", 0x68),
    ("Next", 0x69), ("Home", 0x6A), ("End", 0x6B), ("Insert", 0x6C),
    ("Num_Lock Num_Lock", 0x6D), ("KP_Begin", 0x6E), ("KP_Delete", 0x6F),
    ("Shift_L", 0x70), ("Shift_R", 0x71), ("Control_L", 0x72), ("Control_R", 0x73),
    ("Alt_L", 0x74), ("Alt_R", 0x75), ("Super_L", 0x76), ("Super_R", 0x77)]


def _keysym_name(code):
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XKeysymToString.restype = ctypes.c_char_p
    x11.XKeysymToString.argtypes = [ctypes.c_ulong]
    name = x11.XKeysymToString(code)
    return name.decode() if name else None


def character_key(code):
    """The xdotool key that makes freeglut pass this character code."""
    if code == 27:
        raise ValueError("27 is Esc, which ends the program")
    if code in _CONTROL_KEYS:
        return _CONTROL_KEYS[code]
    if 1 <= code <= 26:
        return "ctrl+" + chr(ord("a") + code - 1)
    if 128 <= code <= 159:
        return f"0x{code:04x}"
    name = _keysym_name(code)
    # A spare keycode holds one keysym, which X reads as the lower case unless
    # Shift is down: the Latin-1 capitals need Shift.
    if 192 <= code <= 222 and code != 215:
        return "shift+" + name
    return name


CHARACTER_KEYS = [(character_key(code), code) for code in range(256) if code != 27]


def key_storm(rng, count, space_share=0.05):
    """count random keys over every character code but Esc and every special key,
    with spaces among them. Returns the xdotool names and the expected deliveries
    (per character code, per special value)."""
    keys, chars, specials = [], [0] * 256, [0] * 256
    for _ in range(count):
        if rng.random() < space_share:
            name, code, special = "space", 32, False
        elif rng.random() < len(CHARACTER_KEYS) / (len(CHARACTER_KEYS) + len(SPECIAL_KEYS)):
            (name, code), special = rng.choice(CHARACTER_KEYS), False
        else:
            (name, code), special = rng.choice(SPECIAL_KEYS), True
        keys.extend(name.split())
        if special:
            specials[code] += 2 if name.startswith("Num_Lock") else 1
        else:
            chars[code] += 1
    return keys, chars, specials


def no_process_left(pid):
    return process_state(pid) in (None, "Z")
