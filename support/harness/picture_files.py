#!/usr/bin/python3
"""Committed pictures that change only when their pixels do. Encoders differ in
their bytes for the same pixels (zlib settings, chunk order), so a picture made
again on an unchanged tree would show in git as changed; these keep the old
file whenever the new one decodes to the same frames.

As a command, used by the scripts that remake pictures with logo-capture:
    picture_files.py NEW TARGET
moves NEW onto TARGET when their pixels differ (or TARGET is missing), else
removes NEW; prints which, one line.
"""

import os
import sys
import tempfile

from PIL import Image, ImageSequence


def frames(path):
    """Every frame of a picture as RGBA bytes, with its size and display time."""
    with Image.open(path) as picture:
        return [(frame.size, frame.info.get("duration"), frame.convert("RGBA").tobytes())
                for frame in ImageSequence.Iterator(picture)]


def same_pixels(path, other):
    """True when both files exist and decode to the same frames."""
    if not (os.path.exists(path) and os.path.exists(other)):
        return False
    return frames(path) == frames(other)


def replace_if_changed(new, target):
    """Moves new onto target unless their pixels are the same, when new is
    removed and target keeps its bytes. True when target was written."""
    if same_pixels(new, target):
        os.remove(new)
        return False
    os.replace(new, target)
    return True


def save_png_if_changed(picture, path):
    """Writes the RGB array picture as the PNG path unless path already holds
    those pixels; whole or not at all. True when path was written."""
    import numpy as np  # here, so the command runs where only PIL is installed
    directory = os.path.dirname(os.path.abspath(path))
    descriptor, temporary = tempfile.mkstemp(prefix=".new-", suffix=".png", dir=directory)
    os.close(descriptor)
    try:
        Image.fromarray(np.asarray(picture, dtype=np.uint8)).save(temporary)
        return replace_if_changed(temporary, path)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        written = replace_if_changed(sys.argv[1], sys.argv[2])
    except OSError as error:  # PIL's unreadable picture is an OSError too
        sys.exit(f"picture_files: {error}")
    print(f"{sys.argv[2]}: {'written' if written else 'pixels unchanged, file kept'}")
