"""What a published animation shows against the frames that were rendered:
PSNR and SSIM per frame, and the residue lossy coding leaves in the black
background (pixels black in the rendered frame that show lighter). Used by
the bench's pictures section (bench/pictures_bench.py).
"""

import numpy as np

# SSIM's usual window: a Gaussian of 11 taps, sigma 1.5, on luma scaled to 0..255.
_TAPS = np.exp(-((np.arange(11) - 5) ** 2) / (2 * 1.5 ** 2))
_TAPS /= _TAPS.sum()
_C1 = (0.01 * 255) ** 2
_C2 = (0.03 * 255) ** 2
# Background residue counts pixels lighter than this in some channel.
RESIDUE_LEVELS = 4


def _blur(plane):
    """The plane filtered by the window, separably, keeping only full windows."""
    rows = np.apply_along_axis(lambda r: np.convolve(r, _TAPS, mode="valid"), 1, plane)
    return np.apply_along_axis(lambda c: np.convolve(c, _TAPS, mode="valid"), 0, rows)


def _luma(rgb):
    return rgb[..., :3].astype(np.float64) @ np.array([0.299, 0.587, 0.114])


def psnr(shown, rendered):
    """PSNR in dB over the RGB channels; infinity for identical pictures."""
    error = ((shown[..., :3].astype(np.float64) - rendered[..., :3]) ** 2).mean()
    return float("inf") if error == 0 else float(10 * np.log10(255 ** 2 / error))


def ssim(shown, rendered):
    """Mean SSIM of the two pictures' luma."""
    a, b = _luma(shown), _luma(rendered)
    mean_a, mean_b = _blur(a), _blur(b)
    var_a = _blur(a * a) - mean_a ** 2
    var_b = _blur(b * b) - mean_b ** 2
    covariance = _blur(a * b) - mean_a * mean_b
    score = ((2 * mean_a * mean_b + _C1) * (2 * covariance + _C2)) / (
        (mean_a ** 2 + mean_b ** 2 + _C1) * (var_a + var_b + _C2))
    return float(score.mean())


def background_residue(shown, rendered):
    """(mean level, pixels off by more than RESIDUE_LEVELS) over the pixels
    the rendered frame has black."""
    black = (rendered[..., :3] == 0).all(axis=2)
    if not black.any():
        return 0.0, 0
    excess = shown[..., :3].max(axis=2)[black].astype(np.float64)
    return float(excess.mean()), int((excess > RESIDUE_LEVELS).sum())
