#!/usr/bin/python3
"""Writes the oracle corpus for the TIFF tests: files made by libtiff's tiffcp, ImageMagick and
Pillow, one directory per comparison rule. Usage: make_corpus.py OUTDIR (OUTDIR must not exist;
the corpus is built beside it and renamed into place, so concurrent runs are safe)."""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw

CONVERT = "/usr/bin/convert"  # Debian's ImageMagick 6


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def sources(tmp):
    rng = np.random.default_rng(7)
    page = Image.new("1", (257, 61), 1)
    d = ImageDraw.Draw(page)
    d.text((3, 2), "Group 4 fax page, 0123456789", fill=0)
    d.ellipse((150, 10, 240, 58), outline=0, width=3)
    d.rectangle((0, 40, 90, 60), fill=0)
    d.line((0, 0, 256, 60), fill=0)
    page.save(f"{tmp}/page.tif")

    y, x = np.mgrid[0:53, 0:97]
    photo = np.stack([x * 255 // 96, y * 255 // 52, (x + y) * 255 // 148], axis=-1).astype(np.int16)
    photo = np.clip(photo + rng.integers(-12, 13, photo.shape), 0, 255).astype(np.uint8)
    Image.fromarray(photo, "RGB").save(f"{tmp}/photo.tif")
    Image.fromarray(photo, "RGB").save(f"{tmp}/photo.png")
    Image.fromarray(photo, "RGB").convert("L").save(f"{tmp}/grey.tif")
    Image.fromarray(photo, "RGB").quantize(200).save(f"{tmp}/palette.tif")
    return photo


def tiffcp_group(tmp, out):
    os.makedirs(out)
    jobs = {
        "page": ["none", "packbits", "lzw", "g3", "g3:2d", "g3:fill", "g3:2d:fill", "g4"],
        "photo": ["none", "packbits", "lzw", "lzw:2"],
        "grey": ["none", "packbits", "lzw", "lzw:2"],
        "palette": ["none", "packbits", "lzw", "lzw:2"],
    }
    for src, compressions in jobs.items():
        for c in compressions:
            for order in ("-L", "-B"):
                for rows in ("", "7"):
                    # FillOrder 2 reverses the bits of CCITT data only (libtiff reverses every strip)
                    fax = c.startswith("g")
                    fills = ("msb2lsb", "lsb2msb") if fax else ("msb2lsb",)
                    for fill in fills:
                        name = f"{src}-{c.replace(':', '_')}{order}-r{rows or 'all'}-{fill}.tif"
                        args = ["tiffcp", "-c", c, order, "-f", fill]
                        if rows:
                            args += ["-r", rows]
                        run(*args, f"{tmp}/{src}.tif", f"{out}/{name}")


def magick_group(tmp, out):
    os.makedirs(out)
    png = f"{tmp}/photo.png"
    cases = {
        "palette4": ["-colors", "16", "-type", "Palette", "-depth", "4"],
        "palette8": ["-colors", "200", "-type", "Palette", "-depth", "8"],
        "grey2": ["-colorspace", "Gray", "-depth", "2"],
        "grey4": ["-colorspace", "Gray", "-depth", "4"],
        "grey8": ["-colorspace", "Gray", "-depth", "8"],
        "grey16": ["-colorspace", "Gray", "-depth", "16"],
        "grey8-miniswhite": ["-colorspace", "Gray", "-depth", "8", "-define", "quantum:polarity=min-is-white"],
        "bilevel-miniswhite": ["-monochrome", "-depth", "1", "-define", "quantum:polarity=min-is-white"],
        "bilevel-g4": ["-monochrome", "-compress", "Group4"],
        "bilevel-g3": ["-monochrome", "-compress", "Fax"],
        "cmyk": ["-colorspace", "CMYK", "-depth", "8"],
        "cmyk-lzw": ["-colorspace", "CMYK", "-depth", "8", "-compress", "LZW"],
        "palette8-packbits": ["-colors", "200", "-type", "Palette", "-depth", "8", "-compress", "RLE"],
        "grey4-lzw": ["-colorspace", "Gray", "-depth", "4", "-compress", "LZW"],
    }
    for name, args in cases.items():
        run(CONVERT, png, "-alpha", "off", "-compress", "None", *args, f"{out}/{name}.tif")


def rgb16_group(tmp, out):
    os.makedirs(out)
    png = f"{tmp}/photo.png"
    run(CONVERT, png, "-compress", "None", "-depth", "16", f"{out}/rgb16.tif")
    run(CONVERT, png, "-compress", "LZW", "-define", "tiff:predictor=1", "-depth", "16", f"{out}/rgb16-lzw.tif")
    run(CONVERT, png, "-compress", "None", "-depth", "16", "-endian", "MSB", f"{out}/rgb16-msb.tif")


def pillow_group(tmp, out):
    os.makedirs(out)
    page = Image.open(f"{tmp}/page.tif")
    page.save(f"{out}/page-mh.tif", compression="tiff_ccitt")
    page.save(f"{out}/page-g3.tif", compression="group3")
    page.save(f"{out}/page-g4.tif", compression="group4")
    wide = page.resize((2100, 40))
    wide.save(f"{out}/wide-mh.tif", compression="tiff_ccitt")
    wide.save(f"{out}/wide-g4.tif", compression="group4")


def alpha_group(photo, out):
    """Extra samples: the decoder skips them, so these compare against the raw colour samples."""
    os.makedirs(out)
    alpha = np.linspace(0, 255, photo.shape[1], dtype=np.uint8)[None, :].repeat(photo.shape[0], 0)
    Image.fromarray(np.dstack([photo, alpha]), "RGBA").save(f"{out}/rgba.tif")
    Image.fromarray(np.dstack([photo, alpha]), "RGBA").save(f"{out}/rgba-lzw.tif", compression="tiff_lzw")
    grey = Image.fromarray(photo, "RGB").convert("L")
    Image.merge("LA", (grey, Image.fromarray(alpha, "L"))).save(f"{out}/grey-alpha.tif")


def main():
    target = os.path.abspath(sys.argv[1])
    if os.path.isdir(target):
        return
    parent = os.path.dirname(target)
    os.makedirs(parent, exist_ok=True)
    work = tempfile.mkdtemp(prefix="corpus-", dir=parent)
    try:
        tmp = f"{work}/src"
        os.makedirs(tmp)
        photo = sources(tmp)
        tiffcp_group(tmp, f"{work}/exact/tiffcp")
        magick_group(tmp, f"{work}/exact/magick")
        pillow_group(tmp, f"{work}/exact/pillow")
        rgb16_group(tmp, f"{work}/within1")
        alpha_group(photo, f"{work}/extra-samples")
        shutil.rmtree(tmp)
        try:
            os.rename(work, target)
        except OSError:
            if not os.path.isdir(target):
                raise
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
