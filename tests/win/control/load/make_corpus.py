#!/usr/bin/python3
"""Writes the pictures of the loading tests into the directory given: one small picture per
raster format with the same pixels (Pillow), a tiled TIFF (libtiff's tiffcp) that only the
imaging component reads, and an SVG document."""
import subprocess
import sys
from pathlib import Path

from PIL import Image

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

# 6 x 4: a red left half, a blue right half, a green bottom row.
picture = Image.new("RGB", (6, 4), (255, 0, 0))
for x in range(3, 6):
    for y in range(4):
        picture.putpixel((x, y), (0, 0, 255))
for x in range(6):
    picture.putpixel((x, 3), (0, 160, 0))

picture.save(out / "picture.bmp")
picture.save(out / "picture.png")
picture.save(out / "picture.gif")
picture.save(out / "picture.jpg", quality=95)
# A photo as a phone stores it: sideways (Exif Orientation 6) with a colour profile (Adobe RGB).
exif = Image.Exif()
exif[0x0112] = 6
profile = Path("/usr/share/color/icc/colord/AdobeRGB1998.icc").read_bytes()
picture.transpose(Image.Transpose.ROTATE_90).save(out / "photo-turned.jpg", quality=95, exif=exif,
                                                  icc_profile=profile)
picture.save(out / "picture.tif", compression="tiff_lzw", dpi=(150, 150))
# Several bands once decoded, which a load shown smaller reduces one after the other.
picture.resize((1200, 1000)).save(out / "large.tif", compression="tiff_lzw", dpi=(150, 150))
# The same through the imaging component, which the load reads into the smaller view in bands.
picture.resize((1200, 1000)).save(out / "large.png", dpi=(150, 150))
# Pictures of three pages: TIFF pages of three sizes, GIF frames of one.
sized = [picture, picture.resize((9, 5)), picture.resize((4, 7))]
sized[0].save(out / "pages.tif", compression="tiff_lzw", dpi=(150, 150), save_all=True, append_images=sized[1:])
picture.save(out / "frames.gif", save_all=True, append_images=[picture.rotate(180), picture.transpose(0)])
# At 96 dpi the tiled copy shows at its own pixel size in a 96-dpi window.
picture.save(out / "picture-96.tif", compression="tiff_lzw", dpi=(96, 96))
subprocess.run(["tiffcp", "-t", "-w", "16", "-l", "16", str(out / "picture-96.tif"), str(out / "tiled.tif")],
               check=True)
(out / "picture.svg").write_text('<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" '
                                 'width="120" height="80"><rect width="60" height="80" fill="red"/></svg>\n')
(out / "ten-bytes.bin").write_bytes(b"0123456789")
# The reference decode of the lossless files, as binary PPM.
Image.open(out / "picture.png").convert("RGB").save(out / "picture.ppm")
