#!/usr/bin/python3
"""Decodes what the round trips saved (the results folder of test-save-round-trip) with Pillow,
and every TIFF with libtiff as well (tiff2rgba), and compares the pixels with the control's own
decode of the picture it saved (NAME.ppm), or for drawings with the control's BMP of them.

BMP, PNG and TIFF must match exactly, and a grey picture stays grey (mode L) in PNG, TIFF and
JPEG; so must GIF where the picture has at most 256 colours, and
otherwise stay within the error of a palette. JPEG must stay within what Pillow's own JPEG round
trip of the same pixels loses at the encoders' usual setting (quality 75, 4:2:0 chroma)."""
import io
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np
from PIL import Image

results = Path(sys.argv[1])
failures = []


def rgb(image):
    """The pixels as the control shows them: transparency composited over white."""
    if image.mode in ("RGBA", "LA") or (image.mode == "P" and "transparency" in image.info):
        image = image.convert("RGBA")
        white = Image.new("RGBA", image.size, (255, 255, 255, 255))
        white.alpha_composite(image)
        image = white
    return np.asarray(image.convert("RGB")).astype(int)


def libtiff_rgb(path):
    with tempfile.TemporaryDirectory() as folder:
        out = Path(folder) / "rgba.tif"
        subprocess.run(["tiff2rgba", "-c", "none", str(path), str(out)], check=True)
        return rgb(Image.open(out))


def pillow_jpeg_loss(reference):
    buffer = io.BytesIO()
    Image.fromarray(reference.astype(np.uint8)).save(buffer, "JPEG", quality=75, subsampling=2)
    buffer.seek(0)
    loss = np.abs(rgb(Image.open(buffer)) - reference)
    return loss.max(), loss.mean()


def check(name, got, reference, rule):
    if got.shape != reference.shape:
        failures.append(f"{name}: size {got.shape[1]}x{got.shape[0]}, expected "
                        f"{reference.shape[1]}x{reference.shape[0]}")
        return
    error = np.abs(got - reference)
    if rule == "exact":
        ok = error.max() == 0
    elif rule == "palette":
        ok = error.max() <= 16
    else:  # jpeg
        most, mean = pillow_jpeg_loss(reference)
        ok = error.max() <= most * 1.25 + 4 and error.mean() <= mean * 1.25
        rule = f"jpeg (Pillow's own round trip: max {most}, mean {mean:.2f})"
    print(f"{name}: max {error.max()} mean {error.mean():.2f} [{rule}] {'ok' if ok else 'FAILED'}")
    if not ok:
        failures.append(name)


# An SVG picture is rendered for the raster formats and checked by test-save-round-trip itself.
stems = sorted({p.name.rsplit(".", 1)[0] for p in results.glob("*.bmp")} - {"picture-svg"})
if not stems:
    sys.exit("no results: run test-save-round-trip first")
for stem in stems:
    ppm = results / f"{stem}.ppm"
    reference = rgb(Image.open(ppm if ppm.exists() else results / f"{stem}.bmp"))
    colours = len(np.unique(reference.reshape(-1, 3), axis=0))
    for extension, rule in (("bmp", "exact"), ("png", "exact"), ("tif", "exact"),
                            ("gif", "exact" if colours <= 256 else "palette"), ("jpg", "jpeg")):
        path = results / f"{stem}.{extension}"
        if stem.endswith("jpg") and extension == "jpg" and ppm.exists():
            rule = "jpeg"  # the picture's own file, against the control's decode of it
        check(path.name, rgb(Image.open(path)), reference, rule)
        # A grey picture stays grey in the formats that hold grey samples.
        if stem.startswith("grey") and extension in ("png", "tif", "jpg") and Image.open(path).mode != "L":
            failures.append(f"{path.name}: mode {Image.open(path).mode}, expected L")
        if extension == "tif":
            check(path.name + " (libtiff)", libtiff_rgb(path), reference, rule)

if failures:
    sys.exit("failed: " + ", ".join(failures))
