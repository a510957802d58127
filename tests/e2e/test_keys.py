"""The keys as a user presses them: Esc ends the program with status 0 in flight
and assembled, space scatters and re-assembles, every other key changes nothing."""

import e2e_support
import xharness
from e2e_support import E2ETest, catch, wait_assembled
from xharness import differing_fraction

# Letters, digits, punctuation, Enter, Tab, BackSpace, Delete and control codes reach
# the keyboard callback; arrows, function keys and the navigation block reach the
# special-key one. A restart re-assembles to the same picture, so the call-stream
# test, which sees every frame, is the one that proves these keys restart nothing.
OTHER_KEYS = ("a", "z", "Q", "0", "9", "Return", "Tab", "BackSpace", "Delete", "comma",
              "period", "minus", "ctrl+c", "Up", "Down", "Left", "Right",
              "F1", "F5", "F12", "Home", "End", "Page_Up", "Page_Down", "Insert")

# A flight picture differs from the assembled one on far more pixels than this.
STRONGLY = 0.05


class EscapeTest(E2ETest):
    def test_escape_mid_flight_exits_zero(self):
        server = self.server()
        program = self.program(server)
        program.stop()
        golden = xharness.load_png(e2e_support.GOLDEN)
        flying = program.screenshot()
        self.assertGreater(differing_fraction(flying, golden), STRONGLY,
                           "the first picture is already assembled")
        # The key waits in the stopped program's queue and is its next event.
        program.key("Escape")
        program.cont()
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.proc.stderr.read(), b"")

    def test_escape_when_assembled_exits_zero(self):
        server = self.server()
        program = self.program(server)
        wait_assembled(program)
        program.key("Escape")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.proc.stderr.read(), b"")


class SpaceTest(E2ETest):
    def test_space_scatters_then_reassembles_the_same_picture(self):
        server = self.server()
        program = self.program(server)
        assembled = wait_assembled(program)
        program.stop()
        program.key("space")
        flying = catch(program, lambda shot: differing_fraction(shot, assembled) > STRONGLY)
        self.save(flying, "after_space")
        program.cont()
        again = wait_assembled(program)
        xharness.assert_pictures_match(again, assembled, f"{self.id()}.again", e2e_support.OUT,
                                       0, 0.0)
        self.assertIsNone(program.proc.poll())


class OtherKeysTest(E2ETest):
    def test_other_keys_change_nothing(self):
        server = self.server()
        program = self.program(server)
        assembled = wait_assembled(program)
        for key in OTHER_KEYS:
            program.key(key)
            shot = wait_assembled(program)
            self.assertIsNone(program.proc.poll(), f"the program ended on {key}")
            if not (shot == assembled).all():
                self.fail(f"{key} changed the picture; {self.save(shot, key)}")
