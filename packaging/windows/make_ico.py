#!/usr/bin/python3
"""make_ico.py: the Windows icon file (packaging/windows/logo-opengl.ico) from
square PNG icons, each stored whole as one image of the icon (Windows reads
PNG images in icon files from Vista on), smallest first.

Usage: make_ico.py OUTPUT.ico INPUT.png...
The build's own icons, which the Linux build makes from the program's picture
(cmake/LogoIcons.cmake), are the inputs; see docs/portability.md.
"""

import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise SystemExit(f"make_ico: {name} is not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if width != height or not 1 <= width <= 256:
        raise SystemExit(f"make_ico: {name} is {width}x{height}, not a square of 1 to 256 pixels")
    return width


def icon_file(images):
    """The bytes of an icon file holding the PNG images, given as (size, data)."""
    images = sorted(images)
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, bodies = b"", b""
    for size, data in images:
        # A size of 256 is written as 0; 32 bits per pixel, one plane.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        bodies += data
        offset += len(data)
    return header + entries + bodies


def main(output, *inputs):
    images = []
    for name in inputs:
        with open(name, "rb") as source:
            data = source.read()
        images.append((png_size(data, name), data))
    with open(output, "wb") as out:
        out.write(icon_file(images))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
