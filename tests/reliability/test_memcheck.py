"""valgrind memcheck on the real program under Xvfb: a few hundred frames, then
Esc. No invalid read or write, no use of uninitialised values and no leak may
remain once the system libraries' own exit-time holdings (valgrind.supp) are
set aside. Run by ctest (label reliability); scripts/soak.sh runs more frames.
"""

import os
import unittest
import xml.etree.ElementTree as ElementTree

import reliability_support as support
from reliability_support import ARGS, xharness

HERE = os.path.dirname(os.path.abspath(__file__))


def read_errors(path):
    """(kind, description, frames) of every unsuppressed error in valgrind's XML log."""
    errors = []
    for error in ElementTree.parse(path).getroot().iter("error"):
        what = error.findtext("xwhat/text") or error.findtext("what") or ""
        frames = [(frame.findtext("fn") or "?", frame.findtext("obj") or "?",
                   frame.findtext("file") or "", frame.findtext("line") or "")
                  for frame in error.find("stack").iter("frame")]
        errors.append((error.findtext("kind"), what, frames))
    return errors


def describe(errors, binary):
    lines = []
    for kind, what, frames in errors:
        where = next((os.path.basename(obj) for _, obj, _, _ in frames
                      if obj == binary or "/lib" not in obj), "system libraries")
        lines.append(f"{kind} (innermost frame outside the system libraries: {where}): {what}")
        lines.extend(f"    {fn} {os.path.basename(obj)} {file}:{line}"
                     for fn, obj, file, line in frames[:12])
    return "\n".join(lines)


class MemcheckTest(unittest.TestCase):
    def test_clean_under_memcheck(self):
        frames = 1000 if ARGS.long else 300
        directory = support.work_dir("memcheck")
        log = os.path.join(directory, "memcheck.xml")
        probe = support.Probe(directory)
        binary = os.path.realpath(ARGS.logo)
        args = ["--tool=memcheck", "--leak-check=full",
                "--show-leak-kinds=definite,indirect,possible",
                "--errors-for-leak-kinds=definite,indirect,possible",
                # Mesa unloads its driver at exit; its symbols are kept so that
                # the leak stacks still name it and the suppressions can match.
                "--keep-debuginfo=yes", "--num-callers=40",
                f"--suppressions={os.path.join(HERE, 'valgrind.supp')}",
                "--xml=yes", f"--xml-file={log}",
                "--log-file=" + os.path.join(directory, "memcheck.log"),
                "--error-exitcode=99", binary]
        support.phase("memcheck: the program starting under valgrind", "about 15 s")
        with xharness.XServer() as server:
            # llvmpipe drawing on the main thread: valgrind runs one thread at a
            # time anyway, and this spares its thread switches.
            env = probe.env(server, LP_NUM_THREADS="0")
            program = support.start(server, probe, args=args, binary="valgrind",
                                    window_timeout=180.0, env=env)
            try:
                support.phase(f"memcheck: {frames} frames at about 5 a second, then the "
                              f"leak check at exit", f"about {frames // 5 + 10} s")
                probe.wait_frames(frames, program, timeout=600.0)
                program.key("Escape")
                status = program.wait_exit(120)
            finally:
                program.kill()
        errors = read_errors(log)
        print(f"memcheck: {probe.frames()} frames, {len(errors)} unsuppressed errors; "
              f"log {log}", flush=True)
        self.assertEqual(errors, [], "\n" + describe(errors, binary))
        self.assertEqual(status, 0)


if __name__ == "__main__":
    support.main()
