"""The program's window as the X server sees it: title, place, size and the
visual its OpenGL context draws with."""

import re

from e2e_support import E2ETest


def visual_attributes(glxinfo_text, visual_id):
    """Attributes of one visual from `glxinfo -v`, as a dict of name -> string."""
    blocks = re.split(r"\n(?=Visual ID: )", glxinfo_text)
    for block in blocks:
        head = re.match(r"Visual ID: ([0-9a-f]+)\b", block)
        if head and int(head.group(1), 16) == visual_id:
            attributes = {}
            # The colour sizes come before the accumulation buffer's, which reuse the names.
            for name, value in re.findall(r"(\w+)=(\S+)", block):
                attributes.setdefault(name, value)
            return attributes
    return None


class WindowTest(E2ETest):
    def test_title_place_size_and_visual(self):
        server = self.server()
        program = self.program(server)
        info = server.run("xwininfo", "-id", program.window)
        self.assertRegex(info, r'xwininfo: Window id: 0x[0-9a-f]+ "Logo OpenGL"\n')
        self.assertEqual(program.geometry(), (200, 0, 300, 225))

        visual = int(re.search(r"Visual: (0x[0-9a-f]+)", info).group(1), 16)
        attributes = visual_attributes(server.run("glxinfo", "-v"), visual)
        self.assertIsNotNone(attributes, f"visual {visual:#x} not among the GLX visuals")
        self.assertEqual(attributes["renderType"], "rgba")
        self.assertEqual(attributes["doubleBuffer"], "1")
        self.assertGreater(int(attributes["depthSize"]), 0)
        self.assertEqual(attributes["multiSampleBuffers"], "1")
        self.assertGreaterEqual(int(attributes["multiSample"]), 2)
        self.assertGreaterEqual(int(attributes["redSize"]), 8)

