"""The shell blocks of the README and the docs that a reader is told to run,
and a scratch copy of the tree to run them in. Used by test_blocks.py.

A block is runnable when its fence is opened with ```sh runnable. Each of its
lines is one command, run from the top of the tree. A line's comment may say
what it must give besides exit status 0:
    # exits N: WORDS     status N and one line on standard error holding WORDS
    # prints nothing     no output on standard output
"""

import glob
import os
import re
import shutil
import subprocess

FENCE = re.compile(r"^```sh runnable\s*$")
EXITS = re.compile(r"#\s*exits (\d+): (.+?)\s*$")


class Command:
    def __init__(self, where, text):
        self.where = where  # "README.md:41"
        self.text = text
        found = EXITS.search(text)
        self.status = int(found.group(1)) if found else 0
        self.refusal = found.group(2) if found else None
        self.prints_nothing = "# prints nothing" in text

    def __repr__(self):
        return f"{self.where}: {self.text}"


def documents(source):
    """The README, then the docs in name order: the order a reader meets them."""
    return [os.path.join(source, "README.md")] + sorted(
        glob.glob(os.path.join(source, "docs", "*.md")))


def runnable_commands(path, source):
    """Every command of the runnable blocks of one Markdown file, in order."""
    commands = []
    inside = False
    name = os.path.relpath(path, source)
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.rstrip("\n")
            if not inside:
                inside = bool(FENCE.match(line))
            elif line.startswith("```"):
                inside = False
            elif line.strip():
                commands.append(Command(f"{name}:{number}", line.strip()))
    return commands


def copy_tree(source, destination):
    """A scratch clone of the tree as it is now, committed changes or not: the
    files git tracks or would track, in a new repository with one commit, so
    that git status there shows what the commands changed."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "-co", "--exclude-standard"],
                            check=True, capture_output=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        origin = os.path.join(source, name)
        if not os.path.lexists(origin):  # deleted but not yet staged
            continue
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(origin, target, follow_symlinks=False)
    git = ["git", "-C", destination, "-c", "user.name=docs test", "-c", "user.email=docs@test"]
    for step in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "scratch"]):
        subprocess.run(git + step, check=True, capture_output=True)


def reuse_build(tree, build):
    """Points the scratch tree's build/ at an existing build, so the commands
    find their programs built instead of building the whole tree again."""
    os.symlink(build, os.path.join(tree, "build"))
    with open(os.path.join(tree, ".git", "info", "exclude"), "a") as exclude:
        exclude.write("/build\n")


def python_without_system_modules(directory):
    """A python3 that cannot import the system's modules (numpy, PIL), as a
    pyenv interpreter first on PATH; returns the folder to put first on PATH."""
    os.makedirs(directory, exist_ok=True)
    shim = os.path.join(directory, "python3")
    with open(shim, "w") as out:
        out.write("#!/bin/sh\n# no site-packages: numpy and PIL cannot be imported\n"
                  'exec /usr/bin/python3 -S "$@"\n')
    os.chmod(shim, 0o755)
    return directory
