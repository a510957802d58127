#!/usr/bin/env python3
"""Every include of logo-capture's sources against the layer table.

    check_layers.py SOURCE_DIR

docs/architecture.md holds the table (`| layer | targets | may include |`);
each row names a folder of tools/capture/ and, in backticks, what its files
may include besides their own layer:
  `encode/`      another layer's public headers (`#include "encode/x.h"`,
                 found in tools/capture/encode/include/encode/)
  `app/`         a folder of the program's headers, `opengl.h` one header
  `<webp/…>`     a library's headers by prefix, `<png.h>` one header
A library named in any row is governed: only the rows naming it include it.
A bare `#include "x.h"` reaches a header beside the including file (the
layer's internals) and is refused in a public header, which other layers
include. Prints one line per fault and exits 1 if there is any.
"""

import os
import re
import sys

TABLE_HEADER = re.compile(r"^\|\s*layer\s*\|\s*targets\s*\|\s*may include\s*\|", re.I)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
SOURCE_SUFFIXES = (".h", ".cpp")


def read_table(architecture):
    """{layer: (quoted prefixes, quoted names, angle prefixes, angle names)}."""
    rows = {}
    with open(architecture, encoding="utf-8") as f:
        lines = [line.strip() for line in f.read().splitlines()]
    start = next((i for i, line in enumerate(lines) if TABLE_HEADER.match(line)), None)
    if start is None:
        raise SystemExit(f"check_layers: no '| layer | targets | may include |' table in {architecture}")
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip("|").split("|")]
        if len(cells) != 3:
            raise SystemExit(f"check_layers: a layer row needs three cells: {line}")
        layer = cells[0].strip("`").rstrip("/")
        allowed = ([], [], [], [])
        for token in re.findall(r"`([^`]+)`", cells[2]):
            angle = token.startswith("<")
            name = token.strip("<>").replace("…", "")
            slot = (2 if angle else 0) + (0 if name.endswith("/") else 1)
            allowed[slot].append(name)
        rows[layer] = allowed
    if not rows:
        raise SystemExit(f"check_layers: the layer table in {architecture} has no rows")
    return rows


def sources(folder):
    for directory, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(directory, name)


def include_faults(path, layer, rows, capture, governed):
    """One message per include of `path` that its layer may not make."""
    quoted_prefixes, quoted_names, angle_prefixes, angle_names = rows[layer]
    public_header = os.sep + "include" + os.sep in os.path.relpath(path, capture)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for match in INCLUDE.finditer(text):
        kind, name = match.groups()
        line = text.count("\n", 0, match.start()) + 1
        where = f"{os.path.relpath(path, os.path.dirname(os.path.dirname(capture)))}:{line}"
        if kind == "<":
            allowed = name in angle_names or any(name.startswith(p) for p in angle_prefixes)
            if not allowed and any(name == g or (g.endswith("/") and name.startswith(g))
                                   for g in governed):
                yield f"{where}: {layer}/ may not include <{name}>"
            continue
        if "/" in name:
            top = name.split("/")[0]
            if top in rows:
                if top != layer and top + "/" not in quoted_prefixes:
                    yield f"{where}: {layer}/ may not include \"{name}\" (layer {top}/)"
                elif not os.path.isfile(os.path.join(capture, top, "include", name)):
                    yield f"{where}: \"{name}\" is not a public header of {top}/"
            elif top + "/" not in quoted_prefixes:
                yield f"{where}: {layer}/ may not include \"{name}\""
        elif name in quoted_names:
            continue
        elif public_header and os.path.isfile(os.path.join(capture, layer, name)):
            yield f"{where}: public header includes the internal \"{name}\""
        elif public_header and os.path.isfile(os.path.join(os.path.dirname(path), name)):
            yield f"{where}: include \"{layer}/{name}\" by its layer's name"
        elif not os.path.isfile(os.path.join(os.path.dirname(path), name)):
            yield f"{where}: {layer}/ may not include \"{name}\""


def check(root):
    capture = os.path.join(root, "tools", "capture")
    rows = read_table(os.path.join(root, "docs", "architecture.md"))
    governed = {name for row in rows.values() for name in row[2] + row[3]}
    faults = []
    for layer in sorted(os.listdir(capture)):
        if not os.path.isdir(os.path.join(capture, layer)):
            continue
        if layer not in rows:
            faults.append(f"tools/capture/{layer}/ is not in architecture.md's layer table")
            continue
        for path in sources(os.path.join(capture, layer)):
            faults.extend(include_faults(path, layer, rows, capture, governed))
    for layer in rows:
        if not os.path.isdir(os.path.join(capture, layer)):
            faults.append(f"architecture.md's layer table names {layer}/, which tools/capture/ lacks")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
