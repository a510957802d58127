#!/usr/bin/env python3
"""check_layers.py on a small tree of two layers: each case adds one include
to one file and expects the one fault it must report, or none."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

TABLE = """# Architecture

  | layer | targets | may include |
  |---|---|---|
  | `top/` | `top` | `low/`, the program's `app/` and `opengl.h`, `<GL/…>` |
  | `low/` | `low` | `<png.h>` |
"""

# (file that gets the include, include line, expected fault or None)
CASES = [
    ("top/main.cpp", '#include "low/codec.h"', None),
    ("top/main.cpp", '#include "app/scene.h"', None),
    ("top/main.cpp", '#include "opengl.h"', None),
    ("top/main.cpp", "#include <GL/gl.h>", None),
    ("top/main.cpp", "#include <vector>", None),
    ("top/main.cpp", '#include "helper.h"', None),
    ("low/codec.cpp", '#include "low/codec.h"', None),
    ("low/codec.cpp", "#include <png.h>", None),
    ("low/codec.cpp", '#include "tables.h"', None),
    ("low/codec.cpp", '#include "top/api.h"', 'low/ may not include "top/api.h" (layer top/)'),
    ("low/codec.cpp", "#include <GL/gl.h>", "low/ may not include <GL/gl.h>"),
    ("top/main.cpp", "#include <png.h>", "top/ may not include <png.h>"),
    ("low/codec.cpp", '#include "app/scene.h"', 'low/ may not include "app/scene.h"'),
    ("low/codec.cpp", '#include "opengl.h"', 'low/ may not include "opengl.h"'),
    ("top/main.cpp", '#include "low/tables.h"', '"low/tables.h" is not a public header of low/'),
    ("top/main.cpp", '#include "tables.h"', 'top/ may not include "tables.h"'),
    ("low/include/low/codec.h", '#include "tables.h"',
     'public header includes the internal "tables.h"'),
    ("top/include/top/api.h", '#include "main.h"', 'top/ may not include "main.h"'),
    ("low/include/low/codec.h", '#include "codec.h"', 'include "low/codec.h" by its layer\'s name'),
]

FILES = {
    "top/include/top/api.h": "",
    "top/main.cpp": "",
    "top/helper.h": "",
    "low/include/low/codec.h": "",
    "low/codec.cpp": "",
    "low/tables.h": "",
}


def make_tree(root, extra=None):
    os.makedirs(os.path.join(root, "docs"))
    with open(os.path.join(root, "docs", "architecture.md"), "w", encoding="utf-8") as f:
        f.write(TABLE)
    for name, text in FILES.items():
        path = os.path.join(root, "tools", "capture", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text + (extra[1] + "\n" if extra and extra[0] == name else ""))


class CheckLayersTest(unittest.TestCase):
    def test_each_include(self):
        for name, include, expected in CASES:
            with self.subTest(file=name, include=include), tempfile.TemporaryDirectory() as root:
                make_tree(root, (name, include))
                faults = check_layers.check(root)
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn(f"tools/capture/{name}:1: {expected}", faults[0])

    def test_folder_and_table_agree(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root)
            os.makedirs(os.path.join(root, "tools", "capture", "extra"))
            self.assertEqual(check_layers.check(root),
                             ["tools/capture/extra/ is not in architecture.md's layer table"])
        with tempfile.TemporaryDirectory() as root:
            make_tree(root)
            os.rename(os.path.join(root, "tools", "capture", "low"),
                      os.path.join(root, "tools", "capture", "gone"))
            faults = check_layers.check(root)
            self.assertIn("tools/capture/gone/ is not in architecture.md's layer table", faults)
            self.assertIn("architecture.md's layer table names low/, which tools/capture/ lacks",
                          faults)

    def test_missing_table_is_an_error(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root)
            with open(os.path.join(root, "docs", "architecture.md"), "w", encoding="utf-8") as f:
                f.write("# Architecture\n\nno table\n")
            with self.assertRaises(SystemExit) as raised:
                check_layers.check(root)
            self.assertIn("no '| layer | targets | may include |' table", str(raised.exception))


if __name__ == "__main__":
    unittest.main()
