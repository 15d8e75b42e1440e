#!/usr/bin/python3
"""Photos for the orientation and colour-profile tests, with what independent readers make of them.

orient-N.jpg (N = 1 to 8) hold one upright picture stored as Exif Orientation N says, written by
Pillow with the tag in their Exif segment; orient-6.tif and orient-5.tif carry the tag in their
IFD. Beside each: NAME.ppm, the picture as stored (Pillow's decode for JPEG), and NAME.upright.ppm,
the picture turned upright (Pillow's ImageOps.exif_transpose for JPEG; for TIFF the original,
which Pillow's TIFF reader must give when it applies the tag). upright.ppm is the original. dpi-6.jpg and dpi-6.tif are stored as orientation 6 with 200 dpi
across and 100 dpi down, so 100 across and 200 down upright. imaging-orientation_N.jpg.upright.ppm
are Pillow's upright decodes of the real photos of Go's imaging package.

adobe.jpg and adobe.png carry the Adobe RGB (1998) profile of colord-data; NAME.ppm is the decode
as stored and NAME.srgb.ppm LittleCMS's transform of it to sRGB (Pillow's ImageCms, relative
colorimetric, the intent the imaging component's colour transform applies).
"""
import io
import os
import sys

from PIL import Image, ImageCms, ImageOps, TiffImagePlugin

# The painting tests' reference writer, so that both corpora write their PPMs one way.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "paint"))
from make_corpus import write_ppm  # noqa: E402

# How far a JPEG of quality 95 without chroma subsampling may lie from the picture it was made from.
JPEG_TOLERANCE = 6
ADOBE = "/usr/share/color/icc/colord/AdobeRGB1998.icc"
# Real photos, each tagged with one orientation (0: no tag), that Go's imaging package ships
# (golang-github-disintegration-imaging-dev): one 50 x 70 picture, 4:2:0 subsampled.
IMAGING = "/usr/share/gocode/src/github.com/disintegration/imaging/testdata"

# The transpose that stores an upright picture as orientation N: the inverse of the one Exif
# orientation N asks a reader to apply.
STORE = {
    1: None,
    2: Image.Transpose.FLIP_LEFT_RIGHT,
    3: Image.Transpose.ROTATE_180,
    4: Image.Transpose.FLIP_TOP_BOTTOM,
    5: Image.Transpose.TRANSPOSE,
    6: Image.Transpose.ROTATE_90,
    7: Image.Transpose.TRANSVERSE,
    8: Image.Transpose.ROTATE_270,
}

# What Exif orientation N asks a reader to apply (as ImageOps.exif_transpose does).
READ = {
    2: Image.Transpose.FLIP_LEFT_RIGHT,
    3: Image.Transpose.ROTATE_180,
    4: Image.Transpose.FLIP_TOP_BOTTOM,
    5: Image.Transpose.TRANSPOSE,
    6: Image.Transpose.ROTATE_270,
    7: Image.Transpose.TRANSVERSE,
    8: Image.Transpose.ROTATE_90,
}


def photo(width, height):
    """Smooth in both directions and different along each, so that every turn and mirror shows."""
    img = Image.new("RGB", (width, height))
    img.putdata([((x * 255) // (width - 1), (y * 255) // (height - 1), x * 2 + y * 3)
                 for y in range(height) for x in range(width)])
    return img


def stored(upright, n):
    return upright if STORE[n] is None else upright.transpose(STORE[n])


def references(path):
    with Image.open(path) as img:
        img.load()
        write_ppm(path + ".ppm", img)
        turned = ImageOps.exif_transpose(img)
        write_ppm(path + ".upright.ppm", turned)
        return turned


def max_difference(a, b):
    return max(abs(p - q) for p, q in zip(a.convert("RGB").tobytes(), b.convert("RGB").tobytes()))


def main(out):
    os.makedirs(out, exist_ok=True)
    upright = photo(45, 31)
    write_ppm(os.path.join(out, "upright.ppm"), upright)
    for n in range(1, 9):
        path = os.path.join(out, "orient-%d.jpg" % n)
        exif = Image.Exif()
        exif[0x0112] = n
        stored(upright, n).save(path, exif=exif, quality=95, subsampling=0, dpi=(96, 96))
        turned = references(path)
        assert turned.size == upright.size, path
        assert max_difference(turned, upright) <= JPEG_TOLERANCE, path
    for n in (5, 6):
        # Pillow's TIFF reader (libtiff's RGBA interface) turns the picture upright itself, so the
        # stored pixels are written out as they were made.
        path = os.path.join(out, "orient-%d.tif" % n)
        ifd = TiffImagePlugin.ImageFileDirectory_v2()
        ifd[274] = n
        stored(upright, n).save(path, tiffinfo=ifd, dpi=(96, 96))
        write_ppm(path + ".ppm", stored(upright, n))
        write_ppm(path + ".upright.ppm", upright)
        with Image.open(path) as img:
            img.load()
            assert img.tobytes() == upright.tobytes(), path

    # Different resolutions across and down, so that the upright picture's resolution shows.
    exif = Image.Exif()
    exif[0x0112] = 6
    stored(upright, 6).save(os.path.join(out, "dpi-6.jpg"), exif=exif, quality=95, dpi=(200, 100))
    ifd = TiffImagePlugin.ImageFileDirectory_v2()
    ifd[274] = 6
    stored(upright, 6).save(os.path.join(out, "dpi-6.tif"), tiffinfo=ifd, dpi=(200, 100))

    profile = open(ADOBE, "rb").read()
    source = ImageCms.ImageCmsProfile(io.BytesIO(profile))
    srgb = ImageCms.createProfile("sRGB")
    for name, options in (("adobe.jpg", {"quality": 95, "subsampling": 0}), ("adobe.png", {})):
        path = os.path.join(out, name)
        upright.save(path, icc_profile=profile, dpi=(96, 96), **options)
        with Image.open(path) as img:
            img.load()
            write_ppm(path + ".ppm", img)
            write_ppm(path + ".srgb.ppm", ImageCms.profileToProfile(
                img, source, srgb, renderingIntent=ImageCms.Intent.RELATIVE_COLORIMETRIC, outputMode="RGB"))
    # Their references: Pillow's decode turned by exif_transpose, under the file's own name.
    for n in range(9):
        name = "orientation_%d.jpg" % n
        with Image.open(os.path.join(IMAGING, name)) as img:
            write_ppm(os.path.join(out, "imaging-" + name + ".upright.ppm"), ImageOps.exif_transpose(img))
    open(os.path.join(out, "stamp"), "w").close()


if __name__ == "__main__":
    main(sys.argv[1])
