"""The commands the README and the docs give, run as a reader runs them: every
line of their runnable blocks, in the order written, in a scratch clone of the
tree, with no display and a python3 first on PATH that lacks the system's
modules, as a pyenv one does. Each must exit 0, or give the status and the one
line its comment documents; the tree must be as clean in git afterwards as
before (regenerated pictures whose pixels did not change keep their bytes).
The scratch clone uses this build's programs, so nothing is built again.

usage: test_blocks.py SOURCE_DIR BUILD_DIR OUT_DIR [unittest args]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import doc_blocks

SOURCE = BUILD = OUT_DIR = None
# Commands the test does not run, each with the reason.
NOT_RUN = {
    "scripts/test.sh": "the whole suite, this test among it; CI runs it as written",
}
# Long enough for a regeneration of every golden on a loaded machine (about
# 20 s alone), short enough that a hung command ends the test.
COMMAND_TIMEOUT = 600


def reader_environment(scratch):
    """The environment of someone at a terminal with no display: none of the
    test's own settings, a pyenv-like python3 first, and a fresh cache of its
    own so that no command can reach the machine's."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "CI", "LOGO_BUILD_DIR", "LOGO_WEB_BUILD_DIR",
                 "PYTHONPATH"):
        env.pop(name, None)
    shims = doc_blocks.python_without_system_modules(os.path.join(scratch, "shims"))
    env["PATH"] = shims + os.pathsep + env["PATH"]
    env["LOGO_FRESH_CACHE"] = os.path.join(scratch, "fresh-cache")
    return env


def without_comment(text):
    return text.split("#", 1)[0].strip()


class ParseTest(unittest.TestCase):
    def test_only_runnable_blocks_and_their_expectations(self):
        with tempfile.TemporaryDirectory(dir=OUT_DIR) as directory:
            path = os.path.join(directory, "page.md")
            with open(path, "w") as page:
                page.write("```sh\nnot run\n```\n\n```sh runnable\nfirst   # a note\n\n"
                           "second   # exits 2: needs a value\nthird # prints nothing\n```\n"
                           "```\nnot run either\n```\n")
            commands = doc_blocks.runnable_commands(path, directory)
        self.assertEqual([(c.where, c.status, c.refusal, c.prints_nothing) for c in commands],
                         [("page.md:6", 0, None, False), ("page.md:8", 2, "needs a value", False),
                          ("page.md:9", 0, None, True)])


class RunnableBlocksTest(unittest.TestCase):
    def setUp(self):
        # One scratch clone at a time: the last run's stays for a look until the next.
        self.scratch = os.path.join(OUT_DIR, "scratch")
        shutil.rmtree(self.scratch, ignore_errors=True)
        os.makedirs(self.scratch)
        self.tree = os.path.join(self.scratch, "tree")
        doc_blocks.copy_tree(SOURCE, self.tree)
        doc_blocks.reuse_build(self.tree, BUILD)
        self.env = reader_environment(self.scratch)

    def run_command(self, command):
        return subprocess.run(["bash", "-e", "-o", "pipefail", "-c", command.text],
                              cwd=self.tree, env=self.env, capture_output=True, text=True,
                              timeout=COMMAND_TIMEOUT)

    def check(self, command, result):
        said = f"{command.where}: `{command.text}`"
        tail = "\n".join(result.stderr.splitlines()[-8:])
        self.assertEqual(result.returncode, command.status,
                         f"{said} exited {result.returncode}, not {command.status}:\n{tail}")
        if command.refusal is not None:
            lines = result.stderr.splitlines()
            self.assertEqual(len(lines), 1, f"{said} must refuse in one line:\n{result.stderr}")
            self.assertIn(command.refusal, lines[0], said)
        if command.prints_nothing:
            self.assertEqual(result.stdout, "", f"{said} must print nothing")

    def folders(self):
        """The tree's folders outside git's and the ignored build and output ones."""
        found = set()
        for top, names, _ in os.walk(self.tree):
            if top == self.tree:
                names[:] = [n for n in names if n != ".git" and n != "out"
                            and not n.startswith("build")]
            names[:] = [n for n in names if n != "__pycache__"]
            found.add(os.path.relpath(top, self.tree))
        return found

    def test_every_runnable_command_in_order(self):
        before = self.folders()
        commands = [command for path in doc_blocks.documents(self.tree)
                    for command in doc_blocks.runnable_commands(path, self.tree)]
        self.assertTrue(any(c.where.startswith("README.md:") for c in commands),
                        "the README has no runnable block")
        for command in commands:
            with self.subTest(command=repr(command)):
                if without_comment(command.text) in NOT_RUN:
                    print(f"docs: not run here, {command!r}: "
                          f"{NOT_RUN[without_comment(command.text)]}", flush=True)
                    continue
                self.check(command, self.run_command(command))
        status = subprocess.run(["git", "status", "--porcelain"], cwd=self.tree,
                                capture_output=True, text=True, check=True).stdout
        self.assertEqual(status, "", "the documented commands left changes in the tree")
        # Git shows no empty folder: a scratch folder left behind shows here.
        self.assertEqual(sorted(self.folders() - before), [],
                         "the documented commands left folders in the tree")


if __name__ == "__main__":
    SOURCE, BUILD, OUT_DIR = (os.path.abspath(p) for p in sys.argv[1:4])
    os.makedirs(OUT_DIR, exist_ok=True)
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
