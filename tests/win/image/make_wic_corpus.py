#!/usr/bin/python3
"""Writes the pictures of the imaging-component decoding tests into the directory given.

Pillow writes the PNG, GIF, TIFF and JPEG files; ImageMagick writes the 16-bit-per-channel PNG.
The colours are the constants the tests expect (tests/win/image/wic_corpus.h)."""
import io
import struct
import subprocess
import sys
from pathlib import Path

from PIL import Image, PngImagePlugin

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)


def save(image, name, **options):
    image.save(out / name, **options)


# Palette picture with tRNS and a bKGD chunk that indexes the palette (PNG 1.2, 4.2.1.1):
# entry 0 opaque red, 1 fully transparent blue, 2 half-transparent green, 3 the background.
palette = [255, 0, 0, 0, 0, 255, 0, 128, 0, 10, 200, 30]
indexed = Image.new("P", (4, 2))
indexed.putpalette(palette)
indexed.putdata([0, 1, 2, 3, 3, 2, 1, 0])
info = PngImagePlugin.PngInfo()
info.add(b"bKGD", b"\x03")
save(indexed, "palette_trns_bkgd.png", transparency=bytes([255, 0, 128, 255]), pnginfo=info)

# The same pixels without tRNS and bKGD, with the palette padded to 256 entries so that the
# file is an 8-bit palette picture (four entries give a 2-bit one, as above).
opaque = indexed.copy()
opaque.putpalette(palette + [7, 7, 7] * 252)
save(opaque, "palette_opaque.png")

# RGBA with alpha 255, 0, 128 and 64.
rgba = Image.new("RGBA", (4, 1))
rgba.putdata([(200, 100, 50, 255), (10, 20, 30, 0), (200, 100, 50, 128), (0, 0, 255, 64)])
save(rgba, "rgba_half.png")

# An opaque RGB picture of another pixel format than the palette picture.
rgb = Image.new("RGB", (4, 2), (1, 2, 3))
save(rgb, "rgb.png")

# Resolutions: 300 horizontally and 72 vertically; 0 and 20000 in both directions.
save(rgb, "res_300x72.tif", dpi=(300, 72))
save(rgb, "res_300x72.png", dpi=(300, 72))
save(rgb, "res_0.png", dpi=(0, 0))
save(rgb, "res_20000.png", dpi=(20000, 20000))

# Three GIF frames: red, green, blue.
frames = [Image.new("RGB", (6, 4), colour) for colour in [(255, 0, 0), (0, 255, 0), (0, 0, 255)]]
frames[0].save(out / "three_frames.gif", save_all=True, append_images=frames[1:], duration=100, loop=0)

# CMYK JPEGs (Adobe APP14 marker, no APP0): cyan 0, magenta 255, yellow 255, black 0 is red.
cmyk = Image.new("CMYK", (16, 16), (0, 255, 255, 0))
buffer = io.BytesIO()
cmyk.save(buffer, "JPEG", quality=100)
plain = buffer.getvalue()
assert plain[:2] == b"\xff\xd8" and b"JFIF\x00" not in plain[:64]
(out / "cmyk_plain.jpg").write_bytes(plain)
# The same file with a JFIF APP0 segment (ITU-T T.871) right after SOI.
app0 = b"\xff\xe0" + struct.pack(">H", 16) + b"JFIF\x00\x01\x02\x00\x00\x01\x00\x01\x00\x00"
(out / "cmyk_app0.jpg").write_bytes(plain[:2] + app0 + plain[2:])

# The same samples in a TIFF, where no inversion convention applies.
save(cmyk, "cmyk.tif")

# 16 bits per channel: a PPM with maxval 65535 that ImageMagick turns into PNG48.
samples = [(0xFFFF, 0x8080, 0x0000), (0x0000, 0x4040, 0xFFFF), (0x8080, 0xFFFF, 0x4040), (0, 0, 0)]
ppm = b"P6 2 2 65535\n" + b"".join(struct.pack(">3H", *s) for s in samples)
(out / "rgb48.ppm").write_bytes(ppm)
subprocess.run(["convert", str(out / "rgb48.ppm"), "PNG48:" + str(out / "rgb48.png")], check=True)

(out / "stamp").write_text("ok\n")
