#!/usr/bin/python3
"""Writes the pictures the saving tests start from: one per raster kind the control reads
(Pillow), a grey PNG, a TIFF that only the imaging component reads (deflate), and an SVG document.

The picture is 24 x 16 with few colours, so that a GIF of it holds every colour exactly, and with
a gradient, so that a JPEG of it has something to lose."""
import sys
from pathlib import Path

from PIL import Image

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

W, H = 24, 16
picture = Image.new("RGB", (W, H), (250, 248, 240))
for x in range(W):
    for y in range(H):
        if y < 4:
            picture.putpixel((x, y), (x * 10, 80, 240 - x * 10))
        elif 6 <= y < 14 and 3 <= x < 11:
            picture.putpixel((x, y), (220, 40, 40))
        elif 6 <= y < 14 and 13 <= x < 21:
            picture.putpixel((x, y), (40, 120, 220))

dpi = (96, 96)
picture.save(out / "picture.bmp")
picture.save(out / "picture.jpg", quality=90, dpi=dpi)
picture.save(out / "picture.gif")
picture.save(out / "own.tif", compression="tiff_lzw", dpi=dpi)
picture.save(out / "deflate.tif", compression="tiff_adobe_deflate", dpi=dpi)
# Transparency: the right half fully transparent, composited over white by the control.
alpha = picture.convert("RGBA")
for x in range(W // 2, W):
    for y in range(H):
        r, g, b, _ = alpha.getpixel((x, y))
        alpha.putpixel((x, y), (r, g, b, 0))
alpha.save(out / "alpha.png", dpi=dpi)
# Grey: four bands whose samples a gamma curve would lighten (58 became 131), under a ramp.
grey = Image.new("L", (W, H))
for x in range(W):
    for y in range(H):
        grey.putpixel((x, y), x * 11 if y < 4 else (58, 102, 136, 170)[x * 4 // W])
grey.save(out / "grey.png", dpi=dpi)
(out / "picture.svg").write_text('<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" '
                                 'width="48" height="32"><rect width="24" height="32" fill="red"/></svg>\n')
# Pages: three GIF frames of one colour each (red, green, blue), and a TIFF of three LZW pages of
# different sizes and resolutions.
frames = [Image.new("RGB", (6, 4), colour) for colour in [(255, 0, 0), (0, 255, 0), (0, 0, 255)]]
frames[0].save(out / "three_frames.gif", save_all=True, append_images=frames[1:], duration=100, loop=0)
pages = [Image.new("RGB", size, colour) for size, colour in
         [((20, 10), (200, 10, 10)), ((8, 30), (10, 200, 10)), ((16, 16), (10, 10, 200))]]
pages[0].save(out / "three_pages.tif", save_all=True, append_images=pages[1:], compression="tiff_lzw", dpi=(150, 150))
# An icon of three images, written largest first (the order the file keeps is the pages' order).
icon = Image.new("RGBA", (48, 48), (200, 30, 30, 255))
icon.save(out / "three_images.ico", sizes=[(16, 16), (32, 32), (48, 48)])
# Pillow writes the directory smallest first: its entries, which point at their images, are put
# in the order 48, 16, 32.
data = bytearray((out / "three_images.ico").read_bytes())
entries = [bytes(data[6 + 16 * i:22 + 16 * i]) for i in range(3)]
entries.sort(key=lambda e: (e[0] or 256) % 48)
data[6:54] = b"".join(entries)
(out / "three_images.ico").write_bytes(bytes(data))
# An animated GIF with every disposal method (1, 2, 3, 0, 1) and a transparent index, and Pillow's
# composited frames over white beside it (disposals.gif.N.rgb: rows of red, green, blue).
palette = [0, 0, 0, 230, 30, 30, 30, 200, 30, 30, 30, 230, 240, 220, 20, 255, 255, 255] + [0] * (256 * 3 - 18)


def gif_frame(blocks):
    frame = Image.new("P", (12, 10), 1)
    frame.putpalette(palette)
    for (x, y, w, h, index) in blocks:
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                frame.putpixel((xx, yy), index)
    return frame


gif_frames = [
    gif_frame([]),
    gif_frame([(2, 2, 4, 4, 2), (3, 3, 1, 1, 0)]),
    gif_frame([(6, 5, 5, 3, 3)]),
    gif_frame([(1, 6, 3, 3, 4), (6, 5, 2, 2, 0)]),
    gif_frame([(9, 1, 2, 2, 5)]),
]
gif_frames[0].save(out / "disposals.gif", save_all=True, append_images=gif_frames[1:], duration=100, loop=0,
                   disposal=[1, 2, 3, 0, 1], transparency=0, optimize=False)
shown = Image.open(out / "disposals.gif")
for n in range(shown.n_frames):
    shown.seek(n)
    rgba = shown.convert("RGBA")
    white = Image.new("RGBA", rgba.size, (255, 255, 255, 255))
    (out / ("disposals.gif.%d.rgb" % n)).write_bytes(Image.alpha_composite(white, rgba).convert("RGB").tobytes())
