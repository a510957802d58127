"""The expected motion of the pieces, computed from the program's rules: the
scatters its random generator yields and the values of the assembly state along
a flight, in single precision as the program stores them. Used by the call
stream test.
"""

import numpy as np

f32 = np.float32


def random_outputs(count, state=1):
    """The generator's first outputs from the given state (linear congruential)."""
    outputs = []
    for _ in range(count):
        state = (state * 214013 + 2531011) % 2**32
        outputs.append((state >> 16) & 0x7FFF)
    return outputs


def scatters(count):
    """The first `count` scatters: per scatter seven (offset, axis, angle) rows."""
    draws = iter(random_outputs(98 * count))

    def difference(n):
        return next(draws) % n - next(draws) % n
    result = []
    for _ in range(count):
        pieces = []
        for _piece in range(7):
            offset = tuple(float(difference(100)) for _ in range(3))
            axis = tuple(float(difference(100)) for _ in range(3))
            pieces.append((offset, axis, float(difference(3600))))
        result.append(pieces)
    return result


def flight():
    """Assembly state after each idle step of a flight, ending with the first 0."""
    explosion, rate = f32(1.0), f32(0.0)
    values = []
    while explosion > 0:
        rate = f32(0.05 * float(explosion) - 0.95 * float(rate))
        if explosion > 0 and rate < f32(0.0003):
            rate = f32(0.0003)
        if rate > f32(0.01):
            rate = f32(0.01)
        difference = float(explosion) - float(rate)
        explosion = f32(difference)
        if difference < 0:
            explosion, rate = f32(0.0), f32(0.0)
        values.append(float(explosion))
    return values


def scaled(explosion, value):
    """A product with the assembly state as the program passes it on: a float."""
    return float(f32(float(f32(explosion)) * value))
