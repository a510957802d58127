"""Splits a callgrind dump's instruction count by the object the code lives in.

Used by run_bench.py. Reads the dump format directly: self costs are charged to
the object of the function they occur in; the inclusive cost line that follows
each calls= line is skipped, so the parts add up to the dump's total.
"""

import os
import re

GROUPS = ("ours", "GL/Mesa", "GLUT", "X11", "other")

_MESA = re.compile(r"libGL|libgallium|swrast_dri|_dri\.so|libglapi|libLLVM|libGLU|libdrm|"
                   r"libOpenGL|libEGL|libgbm|libelf|libz\.|libzstd|libexpat|libsensors|libffi|"
                   r"libtinfo|libedit|libxml2|libicu")
_X11 = re.compile(r"libX|libxcb|libxshmfence")


def group_of(obj, program):
    """The group of one object, given the path of the measured program."""
    if obj == "???":
        return "GL/Mesa"  # code without an object: the driver's compiled shaders
    if os.path.realpath(obj) == os.path.realpath(program):
        return "ours"
    name = os.path.basename(obj)
    if "libglut" in name:
        return "GLUT"
    if _X11.match(name):
        return "X11"
    if _MESA.match(name):
        return "GL/Mesa"
    return "other"


def _name(value, table):
    """Resolves callgrind's compressed '(id) name' / '(id)' references."""
    value = value.strip()
    match = re.match(r"\((\d+)\)\s*(.*)", value)
    if not match:
        return value
    ident, name = match.groups()
    if name:
        table[ident] = name
    return table.get(ident, "???")


def split(path, program):
    """(instructions per group, per object, total from the dump's own totals line)."""
    objects, per_object = {}, {}
    current = "???"
    skip_next = False
    total = None
    with open(path) as dump:
        for line in dump:
            if skip_next:
                skip_next = False
                continue
            first = line[:1]
            if first.isdigit() or first in "+-*":
                fields = line.split()
                if len(fields) >= 2:
                    per_object[current] = per_object.get(current, 0) + int(fields[1])
                continue
            if line.startswith("ob="):
                current = _name(line[3:], objects)
            elif line.startswith("cob="):
                _name(line[4:], objects)
            elif line.startswith("calls="):
                skip_next = True
            elif line.startswith("totals:") or line.startswith("summary:"):
                total = int(line.split()[1])
    groups = dict.fromkeys(GROUPS, 0)
    for obj, cost in per_object.items():
        groups[group_of(obj, program)] += cost
    return groups, per_object, total
