"""Key storm: thousands of random keys over every character code but Esc and
every special key, spaces among them, typed into the real program through
xdotool. It must survive, assemble to the same picture as before, and end with
status 0 on Esc. Run by ctest (label reliability) and by scripts/soak.sh.
"""

import unittest

import reliability_support as support
from reliability_support import ARGS, xharness


class KeyStormTest(unittest.TestCase):
    def test_survives_and_assembles_as_before(self):
        count = 20000 if ARGS.long else 3000
        rng = support.storm_random("key storm")
        storm, _, _ = support.key_storm(rng, count)
        # Every input once, slowly enough that xdotool's rebinding of its spare
        # keycode cannot overtake the program reading the key.
        sweep = [part for name, _ in support.CHARACTER_KEYS + support.SPECIAL_KEYS
                 for part in name.split()]
        directory = support.work_dir("key-storm")
        probe = support.Probe(directory)
        with xharness.XServer() as server:
            program = support.start(server, probe)
            try:
                before = support.assembled_picture(program, probe)
                support.phase(f"key storm: {len(sweep)} keys once each, slowly",
                              "about 5 s")
                support.send_keys(server, program, sweep, delay_ms=12)
                # Under load xdotool can still rebind its spare keycode before X has
                # delivered the previous key; what went astray is typed again, slower.
                for delay_ms in (40, 100, 200, None):
                    support.focus(server, program)
                    probe.wait_frames(probe.frames() + 10, program)
                    swept_chars, swept_specials = probe.keys(), probe.specials()
                    missing = [part for name, code in support.CHARACTER_KEYS
                               if not swept_chars[code] for part in name.split()]
                    missing += [part for name, value in support.SPECIAL_KEYS
                                if not swept_specials[value] for part in name.split()]
                    if not missing or delay_ms is None:
                        break
                    support.send_keys(server, program, missing, delay_ms=delay_ms)
                support.phase(f"key storm: {len(storm)} random keys",
                              f"about {len(storm) // 300 + 1} s")
                support.send_keys(server, program, storm)
                self.assertIsNone(program.proc.poll(), "the program ended during the storm")
                after = support.assembled_picture(program, probe)
                support.assert_same_after_storm(after, before, directory)
                delivered_chars, delivered_specials = probe.keys(), probe.specials()
                program.key("Escape")
                self.assertEqual(program.wait_exit(30), 0)
            finally:
                program.kill()
        print(f"key storm: {len(sweep)} sweep and {len(storm)} storm key presses, "
              f"{sum(delivered_chars)} keyboard calls, {sum(delivered_specials)} special-key "
              f"calls", flush=True)
        # The sweep reached every character code but Esc and every special key.
        self.assertEqual([code for code in range(256) if code != 27 and not swept_chars[code]],
                         [], "character codes never delivered")
        self.assertEqual([value for _, value in support.SPECIAL_KEYS
                          if not swept_specials[value]], [], "special keys never delivered")
        self.assertEqual(delivered_chars[27], 0)


if __name__ == "__main__":
    support.main()
