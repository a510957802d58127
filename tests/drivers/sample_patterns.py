"""The sample patterns the check's references are made for, and how one is
emulated: a picture with n samples per pixel is the mean of n single-sampled
pictures, each drawn with the scene moved so that the pixel's centre falls
where one sample lies.

Positions are sixteenths of a pixel from its centre, x to the right, y down.
A stack with n samples is held to the envelope of the patterns of the
largest class not above n (the per-pixel range over every pattern of the
class); a single-sampled stack to that of one sample at the centre and a
sixteenth away diagonally, what another rasterizer's snapping of vertices
to its sub-pixel grid moves an edge by.
"""

STANDARD_2 = ((4, 4), (-4, -4))
STANDARD_4 = ((-2, -6), (6, -2), (-6, 2), (2, 6))
STANDARD_8 = ((1, -3), (-1, 3), (5, 1), (-3, -5), (-5, 5), (-7, -1), (3, 7), (7, -7))
STANDARD_16 = ((1, 1), (-1, -3), (-3, 2), (4, -1), (-5, -2), (2, 5), (5, 3), (3, -5),
               (-2, 6), (0, -7), (-4, -6), (-6, 4), (-8, 0), (7, -4), (6, 7), (-7, -8))


# A multisampled stack shades each pixel once, at its centre, where the
# emulation shades each sample where it lies: at a tube's silhouette the two
# differ by up to 76 levels. So every pattern of more than one sample is also
# taken with that shading error added, as llvmpipe's own 4 samples (below)
# make it against their emulation.
LLVMPIPE_4 = "standard 4 mirrored"  # llvmpipe's, as its pictures' rows run
MULTISAMPLED = "multisampled"        # llvmpipe's own picture, not emulated


def mirrored(pattern):
    """The pattern upside down, as a framebuffer object's samples lie against
    a window's on some stacks."""
    return tuple((x, -y) for x, y in pattern)


# {class: {pattern name: positions}}
CLASSES = {
    1: {"centre": ((0, 0),), **{f"{x:+d},{y:+d}": ((x, y),)
                                for x in (-2, -1, 1, 2) for y in (-2, -1, 1, 2)}},
    2: {"standard 2": STANDARD_2, "standard 2 mirrored": mirrored(STANDARD_2)},
    4: {"standard 4": STANDARD_4, "standard 4 mirrored": mirrored(STANDARD_4),
        "ordered grid": ((-4, -4), (4, -4), (-4, 4), (4, 4)),
        "quad diagonal": ((-6, -6), (-2, -2), (2, 2), (6, 6)),
        "other quad diagonal": ((6, -6), (2, -2), (-2, 2), (-6, 6))},
    8: {"standard 8": STANDARD_8, "standard 8 mirrored": mirrored(STANDARD_8)},
    16: {"standard 16": STANDARD_16, "standard 16 mirrored": mirrored(STANDARD_16)},
}


def jitter(position):
    """LOGO_BENT_CALL's jitter=X,Y (pixels, GL's y up) that samples at position."""
    x, y = position
    return f"jitter={-x / 16:g},{y / 16:g}"


def positions():
    """Every position any pattern uses, once."""
    return sorted({p for patterns in CLASSES.values() for pattern in patterns.values()
                   for p in pattern})
