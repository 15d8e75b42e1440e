#!/usr/bin/python3
"""Writes the clipboard test pictures into the directory given: one 12 x 8 picture at 96 dpi in
each raster format (Pillow), with a red left half, a blue right half and a green bottom band,
and an SVG document."""
import sys
from pathlib import Path

from PIL import Image

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

picture = Image.new("RGB", (12, 8), (255, 0, 0))
for y in range(8):
    for x in range(12):
        if y >= 6:
            picture.putpixel((x, y), (0, 160, 0))
        elif x >= 6:
            picture.putpixel((x, y), (0, 0, 255))

picture.save(out / "picture.bmp", dpi=(96, 96))
picture.save(out / "picture.png", dpi=(96, 96))
picture.save(out / "picture.jpg", quality=95, dpi=(96, 96))
picture.save(out / "picture.gif")
picture.save(out / "picture.tif", compression="tiff_lzw", dpi=(96, 96))
(out / "picture.svg").write_text('<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" '
                                 'width="120" height="80"><rect width="60" height="80" fill="red"/></svg>\n')
(out / "stamp").write_text("")
