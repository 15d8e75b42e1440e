#!/usr/bin/python3
"""Writes the pictures of the painting benchmark into the directory given: a typed A4 page at
300 and at 600 dpi in Group 4, a fax of 20 such pages at 300 dpi, and a 2000 x 1500 photograph-like picture (smooth gradients with
noise) as TIFF with LZW and Predictor 2, as PNG and as JPEG. TIFF compression by libtiff's tiffcp."""
import subprocess
import sys
from pathlib import Path

import numpy as np
from PIL import Image

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)


def text_page(width, height, scale, seed=42):
    """Lines of words made of 5 x 7 glyphs, each glyph cell scale x scale pixels (True = black)."""
    rng = np.random.default_rng(seed)
    glyphs = rng.random((64, 7, 5)) < 0.4
    page = np.zeros((height, width), dtype=bool)
    margin, advance, pitch = 200 * scale // 5, 6 * scale, 12 * scale
    for top in range(margin, height - margin - 7 * scale, pitch):
        x = margin
        while True:
            letters = int(rng.integers(2, 10))
            if x + letters * advance >= width - margin:
                break
            for _ in range(letters):
                glyph = np.kron(glyphs[rng.integers(0, 64)], np.ones((scale, scale), dtype=bool))
                page[top:top + 7 * scale, x:x + 5 * scale] |= glyph
                x += advance
            x += advance
    return page


def group4(page, dpi, name):
    plain = out / (name + ".plain.tif")
    # Pillow writes 1-bit data with 0 as black: store the page as min-is-white through tiffcp.
    Image.fromarray(~page).convert("1").save(plain, dpi=(dpi, dpi))
    subprocess.run(["tiffcp", "-c", "g4", str(plain), str(out / (name + ".tif"))], check=True)
    plain.unlink()


group4(text_page(2480, 3508, 5), 300, "a4-300dpi-g4")
group4(text_page(4960, 7016, 10), 600, "a4-600dpi-g4")

# A fax of 20 pages, each its own text, joined by tiffcp into one Group 4 file (bench-pages).
parts = []
for n in range(20):
    parts.append(out / ("fax-page-%02d.plain.tif" % n))
    Image.fromarray(~text_page(2480, 3508, 5, seed=n)).convert("1").save(parts[-1], dpi=(300, 300))
subprocess.run(["tiffcp", "-c", "g4"] + [str(p) for p in parts] + [str(out / "fax-20-pages-g4.tif")], check=True)
for p in parts:
    p.unlink()

w, h = 2000, 1500
rng = np.random.default_rng(7)
x = np.arange(w)[None, :, None]
y = np.arange(h)[:, None, None]
base = np.concatenate([x * 255 // w + 0 * y, y * 255 // h + 0 * x, (x + y) * 255 // (w + h)], axis=2)
photo = np.clip(base + rng.integers(-4, 5, size=(h, w, 3)), 0, 255).astype(np.uint8)
picture = Image.fromarray(photo, "RGB")
plain = out / "photo.plain.tif"
picture.save(plain, dpi=(150, 150))
subprocess.run(["tiffcp", "-c", "lzw:2", str(plain), str(out / "photo-lzw-predictor.tif")], check=True)
plain.unlink()
picture.save(out / "photo.png")
picture.save(out / "photo.jpg", quality=90)
(out / "stamp").write_text("")
