#!/usr/bin/python3
"""icview --save converts every sample into every format the control writes; Pillow must open
every raster result at the sample's size, and the metafiles must start with their signatures.
Usage: icview_convert.py WINE_RUN ICVIEW.exe SAMPLES_DIR OUT_DIR   (WINE_RUN: cmake/wine-run)"""
import shutil
import subprocess
import sys
from pathlib import Path

from PIL import Image

wine, icview, samples, out = sys.argv[1], sys.argv[2], Path(sys.argv[3]), Path(sys.argv[4])
shutil.rmtree(out, ignore_errors=True)
out.mkdir(parents=True)
failures = []
for sample in sorted(samples.glob("*.*")):
    if sample.name == "make-samples":
        continue
    reference = None
    for extension in ("bmp", "png", "jpg", "gif", "tif", "wmf", "emf"):
        target = out / f"{sample.name}.{extension}"
        run = subprocess.run([wine, icview, "--save", f"Z:{target}", f"Z:{sample}"], capture_output=True)
        if run.returncode != 0 or not target.exists():
            failures.append(f"{target.name}: {run.stderr.decode(errors='replace').strip()}")
            continue
        data = target.read_bytes()
        if sample.suffix == ".svg" and extension in ("wmf", "emf"):
            ok = data == sample.read_bytes()  # an SVG picture asked for as a metafile is handed out as it is
        elif extension == "wmf":
            ok = data[:4] == b"\xd7\xcd\xc6\x9a"
        elif extension == "emf":
            ok = data[40:44] == b" EMF"
        else:
            image = Image.open(target)
            image.load()
            reference = reference or image.size
            ok = image.size == reference and image.format == {"jpg": "JPEG", "tif": "TIFF"}.get(extension, extension.upper())
        print(f"{target.name}: {'ok' if ok else 'FAILED'}")
        if not ok:
            failures.append(target.name)
if failures:
    sys.exit("failed: " + "; ".join(failures))
