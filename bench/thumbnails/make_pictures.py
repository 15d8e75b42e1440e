#!/usr/bin/python3
"""Writes the thumbnail benchmark's pictures into the directory given: photo-like JPEGs (smooth
light, sharp-edged shapes and noise, so that they compress like photographs), 2000 x 1500
(about 0.6 MB) and 640 x 480."""
import random
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw


def photo(width, height, seed):
    rng = random.Random(seed)
    ramp = Image.linear_gradient("L").resize((width, height))
    across = Image.linear_gradient("L").rotate(90).resize((width, height))
    picture = Image.merge("RGB", (ramp, across, ImageChops.invert(ramp)))
    draw = ImageDraw.Draw(picture)
    for _ in range(40):
        x, y = rng.uniform(0, width), rng.uniform(0, height)
        r = rng.uniform(0.01, 0.08) * width
        colour = tuple(rng.randrange(256) for _ in range(3))
        draw.ellipse((x - r, y - r, x + r, y + r), fill=colour)
    noise = Image.effect_noise((width, height), 24).convert("RGB")
    return Image.blend(picture, noise, 0.24)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    photo(2000, 1500, 1).save(out / "photo-2000x1500.jpg", quality=85)
    photo(640, 480, 2).save(out / "photo-640x480.jpg", quality=85)
    (out / "stamp").write_text("done\n")


if __name__ == "__main__":
    main()
