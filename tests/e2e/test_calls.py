"""The OpenGL calls of the real process, recorded with apitrace: start-up state,
the light given once, 58 primitive blocks per frame, the spin and the scatter
transforms along a first flight and along the flight a space starts."""

import math
import os

import e2e_support
import motion
import projection
import xharness
from call_dump import read
from e2e_support import wait_assembled
from xharness import differing_fraction

STARTUP = [
    ("glShadeModel", "mode = GL_SMOOTH"),
    ("glEnable", "cap = GL_DEPTH_TEST"),
    ("glLightfv", "light = GL_LIGHT0, pname = GL_POSITION, params = {1, 1, 1, 0}"),
    ("glLightfv", "light = GL_LIGHT0, pname = GL_AMBIENT, params = {0.3, 0.3, 0.3, 1}"),
    ("glLightfv", "light = GL_LIGHT0, pname = GL_DIFFUSE, params = {0.8, 0.8, 0.8, 1}"),
    ("glEnable", "cap = GL_LIGHTING"),
    ("glEnable", "cap = GL_LIGHT0"),
    ("glColor3f", "red = 1, green = 1, blue = 1"),
    ("glClearColor", "red = 0, green = 0, blue = 0, alpha = 1"),
    ("glPolygonMode", "face = GL_FRONT_AND_BACK, mode = GL_FILL"),
    ("glEnable", "cap = GL_NORMALIZE"),
    ("glCullFace", "mode = GL_BACK"),
    ("glEnable", "cap = GL_CULL_FACE"),
    ("glGetError", ""),  # the program's check that the context accepted all of it
    ("glFlush", ""),  # part of the windowing library's buffer swap
]

STRIP, FAN = "GL_QUAD_STRIP", "GL_TRIANGLE_FAN"
BLOCKS = ([(STRIP, 98)] * 8                                   # swoosh
          + [(STRIP, 50)] * 8                                 # O
          + [(STRIP, 34)] * 8 + [(STRIP, 18)]                 # p: bowl, stem
          + [(STRIP, 34)] * 8 + [(STRIP, 18)]                 # e: bowl, crossbar
          + [(STRIP, 18)] * 8 + [(STRIP, 18)] * 2             # n: arch, legs
          + [(STRIP, 48)] * 8 + [(STRIP, 18)] * 2 + [(FAN, 10)]  # G: body, bar, cap
          + [(STRIP, 18)] * 2 + [(FAN, 10)])                  # L: strokes, cap

# Keys sent while assembled, before the space: none may restart or scatter.
QUIET_KEYS = ("a", "Return", "ctrl+c", "Up", "F1", "Page_Down")


def close(a, b):
    # apitrace prints floats with 7 significant digits.
    return math.isclose(a, b, rel_tol=2e-6, abs_tol=1e-6)


class CallStreamTest(e2e_support.E2ETest):
    @classmethod
    def setUpClass(cls):
        trace = os.path.join(e2e_support.OUT, "test_calls.trace")
        if os.path.exists(trace):
            os.remove(trace)
        # The one long step of the suite, said before it starts.
        print("calls: recording the GL calls of a flight and a restart with apitrace "
              "(about 30 s)", flush=True)
        server = xharness.XServer().__enter__()
        program = None
        try:
            program = xharness.Program(server, "apitrace",
                                       args=["trace", "-o", trace, e2e_support.BINARY])
            program.window = program.wait_window(timeout=60)
            assembled = wait_assembled(program, timeout=60)
            program.key(*QUIET_KEYS)
            program.key("space")
            xharness.poll(lambda: differing_fraction(program.screenshot(), assembled) > 0.05,
                          20, 0.01, "the flight after space")
            program.key("Escape")
            cls.exit_status = program.wait_exit(20)
        finally:
            if program:
                program.kill()
            server.stop()
        for proc in (program.proc, server.proc):
            if proc.poll() is None:
                raise AssertionError(f"{proc.args} still running after the recording")
        cls.recording = read(trace)
        os.remove(trace)
        cls.scatters = motion.scatters(2)

    def test_exit_status(self):
        self.assertEqual(self.exit_status, 0)

    def test_light_position_once_with_identity_model_view(self):
        positions = self.recording.light_positions
        self.assertEqual([arguments for _, arguments in positions],
                         ["light = GL_LIGHT0, pname = GL_POSITION, params = {1, 1, 1, 0}"])
        # No matrix call precedes it, so the model-view is the context's identity.
        self.assertLess(positions[0][0], self.recording.first_matrix_call)

    def test_start_up_state_in_order(self):
        self.assertEqual(self.recording.startup, STARTUP)

    def test_every_frame_draws_the_same_blocks_at_the_same_slots(self):
        chain = list(projection.CHAIN)
        for number, frame in enumerate(self.recording.frames):
            self.assertEqual(frame.blocks, BLOCKS, f"frame {number}")
            self.assertEqual(len(frame.chain), 7, f"frame {number}")
            for step, expected in zip(frame.chain, chain):
                self.assertTrue(all(map(close, step, expected)), f"frame {number}: {frame.chain}")

    def explosions(self):
        """Assembly state and scatter index of every recorded frame, from the spins.

        The first frame shows the start state 1; each later frame follows one idle step.
        The space restarts the same sequence, so the first non-zero spin after the
        assembly marks the restart; the assembled frames before it prove that the
        quiet keys restarted nothing, and the second scatter after it that they
        scattered nothing."""
        frames, flight = self.recording.frames, motion.flight()
        states = [(1.0, 0)] + [(value, 0) for value in flight]
        self.assertGreater(len(frames), len(states), "the first flight was not recorded whole")
        restart = next((i for i in range(len(states), len(frames))
                        if frames[i].spin[0] != 0), None)
        self.assertIsNotNone(restart, "no frame of the flight after space was recorded")
        states += [(0.0, 0)] * (restart - len(states))
        # The key is read between an idle step and the redraw it asked for, so the
        # windowing library may draw the start state once more before the next step.
        start = [(1.0, 1)] if frames[restart].spin[0] == -720 else []
        states += (start + [(value, 1) for value in flight])[:len(frames) - restart]
        return states

    def test_spin_follows_the_flight_and_restarts(self):
        for number, (frame, (explosion, _)) in enumerate(zip(self.recording.frames,
                                                             self.explosions())):
            angle, *axis = frame.spin
            self.assertEqual(axis, [0.0, 1.0, 0.0], f"frame {number}")
            expected = motion.scaled(explosion, -720.0)
            self.assertTrue(close(angle, expected),
                            f"frame {number}: spin {angle}, expected {expected}")

    def test_scatter_transforms_are_the_generator_scatters_scaled(self):
        frames = self.recording.frames
        for number, (frame, (explosion, which)) in enumerate(zip(frames, self.explosions())):
            self.assertEqual(len(frame.scatter), 7, f"frame {number}")
            if explosion == 1.0:
                # At the start state the translations are the offsets themselves.
                self.assertEqual([t for t, _ in frame.scatter],
                                 [offset for offset, _, _ in self.scatters[which]])
            for piece, ((translate, rotate), (offset, axis, angle)) in enumerate(
                    zip(frame.scatter, self.scatters[which])):
                expected = [motion.scaled(explosion, v) for v in offset] + \
                    [motion.scaled(explosion, angle), *axis]
                observed = [*translate, *rotate]
                self.assertTrue(all(map(close, observed, expected)),
                                f"frame {number}, piece {piece} (scatter {which + 1}, "
                                f"explosion {explosion}): {observed}, expected {expected}")
