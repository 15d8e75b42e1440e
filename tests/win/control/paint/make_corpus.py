#!/usr/bin/python3
"""Pictures for the painting tests, with the pixels an independent decoder reads from each.

Every picture NAME.EXT gets NAME.EXT.ppm beside it: the reference decode as binary PPM. TIFFs are
decoded by libtiff (tiff2rgba, composited onto white when they carry alpha), the other formats
by Pillow. All pictures carry 96 dpi so that a 96-dpi window shows them at 1:1.
"""
import os
import subprocess
import sys

from PIL import Image


def photo(width, height):
    """A smooth picture with some texture, so that row and channel mix-ups show."""
    img = Image.new("RGB", (width, height))
    img.putdata([((x * 255) // (width - 1), (y * 255) // (height - 1), (x * 7 + y * 13) % 256)
                 for y in range(height) for x in range(width)])
    return img


def page(width, height):
    img = Image.new("1", (width, height), 1)
    img.putdata([0 if (x // 3 + y // 5) % 4 == 0 or (x * y) % 23 == 0 else 1
                 for y in range(height) for x in range(width)])
    return img


def write_ppm(path, img):
    rgb = img.convert("RGB")
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % rgb.size)
        out.write(rgb.tobytes())


def libtiff_reference(tif, ppm, scratch):
    subprocess.run(["tiff2rgba", "-c", "none", tif, scratch], check=True)
    with Image.open(scratch) as rgba:
        rgba.load()
        white = Image.new("RGBA", rgba.size, (255, 255, 255, 255))
        write_ppm(ppm, Image.alpha_composite(white, rgba.convert("RGBA")))
    os.remove(scratch)


def main(out):
    os.makedirs(out, exist_ok=True)
    dpi = (96, 96)
    tiffs = {
        "rgb-lzw": (photo(61, 37), {"compression": "tiff_lzw"}),
        "rgb-packbits": (photo(50, 23), {"compression": "packbits"}),
        "page-g4": (page(123, 45), {"compression": "group4"}),
        "palette-raw": (photo(33, 17).quantize(colors=16), {"compression": "raw"}),
        "grey-lzw": (photo(40, 30).convert("L"), {"compression": "tiff_lzw"}),
        # Over a megabyte once decoded, so that painting them smaller takes several bands.
        "large-lzw": (photo(700, 613), {"compression": "tiff_lzw"}),
        "large-packbits": (photo(700, 613), {"compression": "packbits"}),
        "wide-lzw": (photo(2000, 90), {"compression": "tiff_lzw"}),
        "large-g4": (page(1240, 1754), {"compression": "group4"}),
    }
    for name, (img, options) in tiffs.items():
        path = os.path.join(out, name + ".tif")
        img.save(path, dpi=dpi, **options)
        libtiff_reference(path, path + ".ppm", os.path.join(out, name + ".rgba.tif"))
    # At other resolutions than the window's, shown smaller at 100 %.
    page(1240, 1754).save(os.path.join(out, "large-g4-300dpi.tif"), dpi=(300, 300), compression="group4")
    photo(700, 613).save(os.path.join(out, "large-lzw-150dpi.tif"), dpi=(150, 150), compression="tiff_lzw")
    # A fax of three pages, the last one smaller, to turn while it is shown smaller than a page.
    first = page(1240, 1754)
    pages = [first.transpose(Image.Transpose.FLIP_LEFT_RIGHT), page(620, 877)]
    first.save(os.path.join(out, "pages-g4.tif"), dpi=dpi, compression="group4", save_all=True,
               append_images=pages)

    others = {
        "photo.png": (photo(45, 31), {}),
        "photo.bmp": (photo(45, 31), {}),
        "palette.gif": (photo(45, 31).quantize(colors=64), {}),
        "photo.jpg": (photo(45, 31), {"quality": 92, "subsampling": 0}),  # no chroma upsampling to differ in
        # Over a megabyte once decoded, read through the imaging component in several bands.
        "large.png": (photo(700, 613), {}),
        "large.jpg": (photo(700, 613), {"quality": 92, "subsampling": 0}),
        "large.bmp": (photo(700, 613), {}),
    }
    for name, (img, options) in others.items():
        path = os.path.join(out, name)
        img.save(path, dpi=dpi, **options)
        with Image.open(path) as decoded:
            write_ppm(path + ".ppm", decoded)
    open(os.path.join(out, "stamp"), "w").close()


if __name__ == "__main__":
    main(sys.argv[1])
