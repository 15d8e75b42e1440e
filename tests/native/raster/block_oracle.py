#!/usr/bin/python3
"""Block means of a 24-bit image for whole-number reduction factors, by two outside hands:
numpy's exact integer sums (truncated mean) and Pillow's Image.reduce (rounded box filter).

usage: block_oracle.py IN.raw WIDTH HEIGHT RX RY OUT_NUMPY.raw OUT_PILLOW.raw
IN holds WIDTH x HEIGHT pixels of 3 bytes, rows packed; both outputs the same for the result."""
import sys

import numpy
from PIL import Image

source, width, height, rx, ry, out_numpy, out_pillow = sys.argv[1:]
width, height, rx, ry = int(width), int(height), int(rx), int(ry)
pixels = numpy.fromfile(source, dtype=numpy.uint8).reshape(height, width, 3)
blocks = pixels.astype(numpy.int64).reshape(height // ry, ry, width // rx, rx, 3).sum(axis=(1, 3))
(blocks // (rx * ry)).astype(numpy.uint8).tofile(out_numpy)
reduced = Image.frombytes("RGB", (width, height), pixels.tobytes()).reduce((rx, ry))
numpy.asarray(reduced, dtype=numpy.uint8).tofile(out_pillow)
