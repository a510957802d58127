"""The assembled logo: pixel probes at projected surface points, a black
background around it, and the stored golden picture."""

import e2e_support
import xharness
from e2e_support import E2ETest, wait_assembled

# Per-channel threshold and the share of pixels allowed above it: room for another
# Mesa build's multisampled edges, none for a moved, missing or recoloured piece.
GOLDEN_THRESHOLD = 16
GOLDEN_FRACTION = 0.005


class AssembledPictureTest(E2ETest):
    @classmethod
    def setUpClass(cls):
        # One run serves every check of the assembled picture.
        with xharness.XServer() as server, xharness.Program(server, e2e_support.BINARY) as program:
            cls.picture = wait_assembled(program)
            program.kill()
        for proc in (program.proc, server.proc):
            if proc.poll() is None:
                raise AssertionError(f"{proc.args} still running after the capture")

    def test_probes(self):
        self.assert_probes(self.picture)

    def test_background_black_around_the_logo(self):
        self.assert_black_outside(self.picture)

    def test_matches_golden(self):
        xharness.assert_pictures_match(self.picture, xharness.load_png(e2e_support.GOLDEN),
                                       f"{self.id()}.golden", e2e_support.OUT,
                                       GOLDEN_THRESHOLD, GOLDEN_FRACTION)
