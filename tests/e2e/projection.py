"""Where the assembled logo's surface points land in the window.

Maps a point given in a piece's own model coordinates through the slot chain,
the fixed camera and the fixed frustum to window pixels, from the program's
constants alone. Used by the picture, resize and golden tests.
"""

import math

# Frustum and camera of every frame; the frustum never follows the window.
LEFT, RIGHT, BOTTOM, TOP, NEAR = -0.1333, 0.1333, -0.1, 0.1, 0.2
EYE = (0.0, 1.5, 2.0)            # looking at (0, 1.5, 0) with +y up: a pure shift
SCENE_SHIFT = (0.0, -8.0, -45.0)  # translation in front of the camera

PIECES = ("swoosh", "O", "p", "e", "n", "G", "L")

# Translations applied before each piece, in index order; the slot is their running sum.
CHAIN = ((-2.8, 0.0, 0.0), (-12.0, 4.3, 0.0), (7.3, 0.0, 0.0), (5.4, 0.0, 0.0),
         (5.4, 0.0, 0.0), (7.4, 0.0, 0.0), (6.8, 0.0, 0.0))


def slot(piece):
    """Scene position of a piece's model origin once it is assembled."""
    index = PIECES.index(piece)
    return tuple(sum(step[axis] for step in CHAIN[:index + 1]) for axis in range(3))


def to_eye(piece, point, spin_degrees=0.0):
    """Eye coordinates of a piece-local point, with the scene spun about +y."""
    sx, sy, sz = slot(piece)
    x, y, z = point[0] + sx, point[1] + sy, point[2] + sz
    a = math.radians(spin_degrees)
    x, z = x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a)
    return (x + SCENE_SHIFT[0] - EYE[0], y + SCENE_SHIFT[1] - EYE[1], z + SCENE_SHIFT[2] - EYE[2])


def to_window(piece, point, width=300, height=225):
    """Window coordinates (x right, y down from the top edge) in pixels, as floats."""
    x, y, z = to_eye(piece, point)
    ndc_x = (2 * NEAR / (RIGHT - LEFT) * x + (RIGHT + LEFT) / (RIGHT - LEFT) * z) / -z
    ndc_y = (2 * NEAR / (TOP - BOTTOM) * y + (TOP + BOTTOM) / (TOP - BOTTOM) * z) / -z
    return (ndc_x + 1) * width / 2, height - (ndc_y + 1) * height / 2


def to_pixel(piece, point, width=300, height=225):
    """(column, row) of the pixel that contains the projected point."""
    wx, wy = to_window(piece, point, width, height)
    return int(math.floor(wx)), int(math.floor(wy))


# Surface points on the faces turned to the viewer, in each piece's own coordinates:
# the flat front of a flattened tube lies at z 0.6 (0.8 at the swoosh's crest), the
# round strokes of the G's bar and the L reach z 0.9.
LIT = {
    "O outer top": ("O", (0.0, 9.2, 0.6)),
    "O right side": ("O", (3.8, 4.6, 0.6)),
    "O bottom": ("O", (0.0, 0.8, 0.6)),
    "swoosh widest part": ("swoosh", (-18.0, 9.3, 0.8)),
    "swoosh bottom": ("swoosh", (0.0, 0.0, 0.8)),
    "p stem below the bowl": ("p", (-2.15, -0.7, 0.6)),
    "p bowl right": ("p", (2.15, 2.8, 0.6)),
    "e crossbar": ("e", (0.0, 3.25, 0.6)),
    "e bowl top": ("e", (0.0, 5.6, 0.6)),
    "n right leg": ("n", (2.15, 1.5, 0.6)),
    "n left leg": ("n", (-2.15, 1.5, 0.6)),
    "n arch top": ("n", (0.0, 5.6, 0.6)),
    "G bar": ("G", (2.0, 4.0, 0.9)),
    "G stem": ("G", (4.0, 2.0, 0.9)),
    "G left side": ("G", (-3.8, 4.6, 0.6)),
    "L stroke top": ("L", (0.0, 8.5, 0.9)),
    "L cap end": ("L", (5.2, 0.9, 0.9)),
}

# Points where nothing is drawn although a piece surrounds them.
DARK = {
    "O hole": ("O", (0.0, 5.0, 0.0)),
    "p bowl hole": ("p", (0.0, 3.15, 0.0)),
    "e slit": ("e", (2.15, 2.5, 0.6)),
    "e upper counter": ("e", (0.0, 4.6, 0.0)),
    "n between legs": ("n", (0.0, 1.5, 0.0)),
    "G opening": ("G", (3.8, 5.35, 0.0)),
    "G hole above bar": ("G", (0.0, 6.6, 0.0)),
}

# Boxes (x0, y0, x1, y1) in each piece's own coordinates that hold all of it; z up to
# 0.9 either side. Outside their projections the window must stay black.
EXTENT = {
    "swoosh": (-20.9, -1.4, 13.2, 20.0),
    "O": (-4.4, 0.2, 4.4, 9.8),
    "p": (-2.65, -1.6, 2.65, 6.1),
    "e": (-2.65, 0.2, 2.65, 6.1),
    "n": (-2.65, 0.2, 2.65, 6.1),
    "G": (-4.7, 0.0, 4.9, 10.2),
    "L": (-0.9, 0.0, 5.6, 9.6),
}


def extent_box(piece, width=300, height=225):
    """Pixel box (col0, row0, col1, row1), inclusive, holding the piece's projection."""
    x0, y0, x1, y1 = EXTENT[piece]
    cols, rows = [], []
    for x in (x0, x1):
        for y in (y0, y1):
            for z in (-0.9, 0.9):
                wx, wy = to_window(piece, (x, y, z), width, height)
                cols.append(wx)
                rows.append(wy)
    return (int(math.floor(min(cols))), int(math.floor(min(rows))),
            int(math.floor(max(cols))), int(math.floor(max(rows))))
