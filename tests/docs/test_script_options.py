"""The scripts' own promises, which the README states once for all of them:
--help answers at once and an unknown argument is refused in one line with
status 2, both before anything is installed, configured or built; and CI
counts as set only when it is not empty, 0 or false.

The scripts run from a scratch copy of scripts/, with stand-ins first on PATH
for every tool that installs or builds; each stand-in leaves a mark and fails,
so a script that reached one is caught, and nothing of the real tree is touched.

usage: test_script_options.py SOURCE_DIR OUT_DIR [unittest args]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = OUT_DIR = None
SCRIPTS = ["scripts/arm64.sh", "scripts/bench.sh", "scripts/build.sh", "scripts/clean.sh",
           "scripts/deps.sh", "scripts/drivers.sh", "scripts/make-pictures.sh",
           "scripts/regen-goldens.sh", "scripts/run.sh", "scripts/soak.sh",
           "scripts/test-sanitize.sh", "scripts/test.sh", "scripts/web.sh", "scripts/windows.sh",
           "tests/capture/regen_golden.sh"]
# Tools a script may run only after its arguments are read.
WORK = ["apt-get", "sudo", "dpkg-query", "cmake", "ctest", "ninja", "emcmake", "xdpyinfo",
        "flock", "du"]
# (script, arguments, words of the one-line refusal)
REFUSALS = [
    ("scripts/soak.sh", ["--seed"], "--seed needs a value"),
    ("scripts/soak.sh", ["--seed", "x"], "whole number"),
    ("scripts/bench.sh", ["--rounds"], "--rounds needs a value"),
    ("scripts/bench.sh", ["--rounds=x"], "whole number"),
    ("scripts/bench.sh", ["--targets", "x"], "unknown option '--targets'"),
    ("scripts/drivers.sh", ["a.png", "b.png"], "one montage file at most"),
    ("scripts/drivers.sh", ["--help=x"], "unknown option"),
    ("scripts/run.sh", ["now"], "takes no arguments"),
    ("scripts/regen-goldens.sh", ["web"], "unknown argument 'web'"),
    ("scripts/web.sh", ["--serv"], "unknown argument"),
    ("scripts/web.sh", ["--serve", "--figures"], "not both"),
    ("scripts/deps.sh", [], "names no package group (the groups: arm64 bench build"),
    # ctest would ignore what it does not know and run every test.
    ("scripts/test.sh", ["-l", "unit"], "unknown option '-l'"),
    ("scripts/test.sh", ["unit"], "unexpected argument 'unit'"),
    ("scripts/test.sh", ["-L"], "-L needs a value"),
    ("scripts/test.sh", ["-j", "many"], "number of jobs, not 'many'"),
    ("scripts/test-sanitize.sh", ["-R", "x", "--bogus"], "unknown option '--bogus'"),
    ("scripts/test-sanitize.sh", ["-jx"], "number of jobs, not 'x'"),
    ("scripts/bench.sh", ["--strict=1"], "unknown option"),
    ("scripts/clean.sh", ["--al"], "unknown argument '--al'"),
]
# (script, arguments it takes and goes on with: to installing, where the
# stand-ins stop it)
ACCEPTED = [
    ("scripts/test.sh", ["-L", "unit|e2e", "-LE", "slow", "-j", "2", "--output-on-failure"]),
    ("scripts/test.sh", ["-R", "^x$", "-E", "y", "--repeat", "until-pass:3", "-j4", "-V"]),
    ("scripts/test.sh", ["--", "--anything", "goes"]),
    ("scripts/test-sanitize.sh", ["--tests-regex=x", "--timeout", "30", "-N"]),
    ("scripts/deps.sh", ["build"]),
]


class ScriptOptionsTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(dir=OUT_DIR)
        self.addCleanup(scratch.cleanup)
        self.tree = os.path.join(scratch.name, "tree")
        shutil.copytree(os.path.join(SOURCE, "scripts"), os.path.join(self.tree, "scripts"))
        os.makedirs(os.path.join(self.tree, "tests", "capture"))
        shutil.copy2(os.path.join(SOURCE, "tests", "capture", "regen_golden.sh"),
                     os.path.join(self.tree, "tests", "capture"))
        self.marks = os.path.join(scratch.name, "marks")
        stand_ins = os.path.join(scratch.name, "bin")
        os.makedirs(stand_ins)
        for tool in WORK:
            path = os.path.join(stand_ins, tool)
            with open(path, "w") as out:
                out.write(f'#!/bin/sh\necho {tool} >> "{self.marks}"\nexit 1\n')
            os.chmod(path, 0o755)
        self.env = dict(os.environ, PATH=stand_ins + os.pathsep + os.environ["PATH"])
        self.env.pop("CI", None)

    def run_script(self, script, *args):
        return subprocess.run([os.path.join(self.tree, script), *args], cwd=self.tree,
                              env=self.env, capture_output=True, text=True, timeout=60)

    def assert_no_work(self, script):
        self.assertFalse(os.path.exists(self.marks),
                         f"{script} ran tools before reading its arguments: "
                         f"{open(self.marks).read().split() if os.path.exists(self.marks) else ''}")
        self.assertEqual(sorted(os.listdir(self.tree)), ["scripts", "tests"], script)

    def assert_refused(self, script, result, words):
        lines = result.stderr.splitlines()
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith(os.path.basename(script).split(".")[0]), lines[0])
        self.assertIn(words, lines[0])
        self.assert_no_work(script)

    def test_help_at_once(self):
        for script in SCRIPTS:
            with self.subTest(script=script):
                result = self.run_script(script, "--help")
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertIn("sage:", result.stdout)
                self.assertNotIn("#", result.stdout.splitlines()[0])
                self.assert_no_work(script)

    def test_unknown_option_refused_in_one_line(self):
        for script in SCRIPTS:
            with self.subTest(script=script):
                self.assert_refused(script, self.run_script(script, "--no-such-option"),
                                    "--no-such-option")

    def test_bad_arguments_refused_in_one_line(self):
        for script, args, words in REFUSALS:
            with self.subTest(script=script, args=args):
                self.assert_refused(script, self.run_script(script, *args), words)

    def test_accepted_arguments_go_on(self):
        for script, args in ACCEPTED:
            with self.subTest(script=script, args=args):
                result = self.run_script(script, *args)
                self.assertNotEqual(result.returncode, 2, result.stderr)
                self.assertTrue(os.path.exists(self.marks), f"{script} stopped: {result.stderr}")
                os.remove(self.marks)


class CiTest(unittest.TestCase):
    def test_ci_counts_when_set_and_not_false(self):
        # (value of CI or None for unset, whether the scripts run as under CI)
        cases = [(None, False), ("", False), ("0", False), ("false", False), ("FALSE", False),
                 ("False", False), ("no", False), ("NO", False), ("off", False), ("Off", False),
                 ("1", True), ("true", True), ("yes", True), ("on", True)]
        options = os.path.join(SOURCE, "scripts", "lib", "options.sh")
        for value, under_ci in cases:
            with self.subTest(CI=value):
                env = dict(os.environ)
                env.pop("CI", None)
                if value is not None:
                    env["CI"] = value
                result = subprocess.run(["bash", "-c", f'source "{options}"; logo_ci'], env=env)
                self.assertEqual(result.returncode == 0, under_ci)


if __name__ == "__main__":
    SOURCE, OUT_DIR = (os.path.abspath(p) for p in sys.argv[1:3])
    os.makedirs(OUT_DIR, exist_ok=True)
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
