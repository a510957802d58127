"""No multisampled visual: under Mesa's softpipe driver the X server's GLX
offers no visual with sample buffers. The program asks for multisampling;
freeglut then settles for a visual without it. The window must open, draw the
logo without samples, and end with status 0 on Esc. Run by ctest (label
reliability).
"""

import os
import subprocess
import unittest

import numpy as np

import reliability_support as support
from reliability_support import xharness

SOFTPIPE = {"GALLIUM_DRIVER": "softpipe"}


def multisampled_visuals(server, extra):
    """GLX visuals with a non-zero sample count, as glxinfo lists them."""
    listing = subprocess.run(["glxinfo"], env=server.env(**extra), capture_output=True,
                             text=True, timeout=60, check=True).stdout
    header = next(line for line in listing.splitlines() if line.strip().startswith("id dep"))
    samples_column = header.split().index("ns")
    rows = [line.split() for line in listing.splitlines() if line.startswith("0x")]
    return [row[0] for row in rows if row[samples_column] != "0"]


class NoMultisampleVisualTest(unittest.TestCase):
    def test_window_opens_without_samples(self):
        directory = support.work_dir("no-multisample")
        with xharness.XServer() as server:
            self.assertNotEqual(multisampled_visuals(server, {}), [],
                                "llvmpipe should offer multisampled visuals")
            self.assertEqual(multisampled_visuals(server, SOFTPIPE), [],
                             "softpipe offers multisampled visuals: no setup without them")
            pictures = {}
            for name, extra in (("llvmpipe", {}), ("softpipe", SOFTPIPE)):
                probe = support.Probe(support.work_dir(f"no-multisample-{name}"))
                program = support.start(server, probe, env=probe.env(server, **extra))
                try:
                    picture = support.assembled_picture(program, probe)
                    pictures[name] = (probe.samples(), picture)
                    program.key("Escape")
                    self.assertEqual(program.wait_exit(30), 0, name)
                finally:
                    program.kill()
        self.assertEqual(pictures["llvmpipe"][0], 4)
        self.assertEqual(pictures["softpipe"][0], 0)
        # The same logo, only with stair-stepped edges: few pixels differ.
        fraction = xharness.differing_fraction(pictures["softpipe"][1], pictures["llvmpipe"][1],
                                               48)
        lit = float((np.asarray(pictures["softpipe"][1]).max(axis=2) > 40).mean())
        print(f"no multisample: GL_SAMPLES {pictures['softpipe'][0]} under softpipe, "
              f"{fraction:.2%} of the pixels differ from the 4-sample picture, "
              f"{lit:.1%} lit", flush=True)
        xharness.save_png(pictures["softpipe"][1], os.path.join(directory, "softpipe.png"))
        xharness.assert_pictures_match(pictures["softpipe"][1], pictures["llvmpipe"][1],
                                       "softpipe-against-4-samples", directory, 48, 0.05)
        self.assertGreater(lit, 0.05, "the picture is empty")


if __name__ == "__main__":
    support.main()
