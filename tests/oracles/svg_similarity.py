"""Similarity of two renderings of one SVG document, tolerant of anti-aliasing and small font
differences, strict about missing paint, clips and transforms.

Both pictures are put over white. A pixel of one picture matches when some pixel of the other
within one pixel's distance has every channel within TOLERANCE of it (so edges that are one
pixel off, or differently anti-aliased, still match). The score is the share of matching pixels
among the pixels that either picture draws on (differs from white). A render that misses a
gradient, a clip or a transform leaves whole areas unmatched; one that is faithful leaves only
scattered edge pixels.
"""
import numpy as np

TOLERANCE = 48  # of 255: anti-aliasing, gradient banding and colour rounding stay below it
PASS = 0.95     # see tests/oracles/README.md for how the mark was set


def load(path):
    from PIL import Image
    image = Image.open(path).convert('RGBA')
    rgba = np.asarray(image, dtype=np.float32)
    alpha = rgba[..., 3:4] / 255.0
    return rgba[..., :3] * alpha + 255.0 * (1 - alpha)


def _nearest(a, b):
    """Per pixel of a, the smallest largest-channel difference to a pixel of b within one pixel."""
    h, w, _ = a.shape
    padded = np.pad(b, ((1, 1), (1, 1), (0, 0)), mode='edge')
    best = np.full((h, w), np.inf, dtype=np.float32)
    for dy in range(3):
        for dx in range(3):
            shifted = padded[dy:dy + h, dx:dx + w]
            best = np.minimum(best, np.abs(a - shifted).max(axis=2))
    return best


def score(a, b):
    """1.0 for pictures that agree everywhere; None when their sizes differ by more than 2 px."""
    if abs(a.shape[0] - b.shape[0]) > 2 or abs(a.shape[1] - b.shape[1]) > 2:
        return None
    h, w = min(a.shape[0], b.shape[0]), min(a.shape[1], b.shape[1])
    a, b = a[:h, :w], b[:h, :w]
    drawn = (np.abs(a - 255).max(axis=2) > 8) | (np.abs(b - 255).max(axis=2) > 8)
    near = np.maximum(_nearest(a, b), _nearest(b, a))
    total = int(drawn.sum())
    if total == 0:
        return 1.0
    return 1.0 - float(((near > TOLERANCE) & drawn).sum()) / total
