#!/usr/bin/python3
"""What exiftool reads as IFD0's Orientation in each file given, one line each: VALUE<TAB>PATH,
VALUE 0 where it finds no tag or one outside 1 to 8.

A JPEG's first Exif APP1 segment is handed to exiftool as a raw Exif (.exif) file: many real files
of goexif's test set are cut short after their segments, and exiftool refuses a damaged JPEG as a
whole ("JPEG format error") where a viewer still reads its Exif segment. A TIFF goes as it is."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def exif_segment(data):
    """The TIFF body of the first Exif APP1 before the first scan, or None (ITU-T T.81, B.1.1.4)."""
    if data[:2] != b"\xff\xd8":
        return None
    at = 2
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            return None
        code = data[at + 1]
        if code == 0xFF:
            at += 1
            continue
        if code in (0xDA, 0xD9):
            return None
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        if length < 2 or at + 2 + length > len(data):
            return None
        body = data[at + 4:at + 2 + length]
        if code == 0xE1 and body[:6] == b"Exif\x00\x00":
            return body[6:]
        at += 2 + length
    return None


def main(paths):
    scratch = tempfile.mkdtemp()
    try:
        asked = {}
        for i, path in enumerate(paths):
            data = open(path, "rb").read()
            if path.lower().endswith((".tif", ".tiff")):
                asked[path] = path
                continue
            body = exif_segment(data)
            if body is None:
                continue
            raw = os.path.join(scratch, "%d.exif" % i)
            open(raw, "wb").write(body)
            asked[raw] = path
        answers = {}
        if asked:
            out = subprocess.run(["exiftool", "-q", "-q", "-m", "-n", "-T", "-IFD0:Orientation", "-Directory",
                                  "-FileName"] + list(asked), capture_output=True, text=True, check=False).stdout
            for line in out.splitlines():
                value, directory, name = line.split("\t")
                answers[os.path.join(directory, name)] = value
        for path in paths:
            key = next((k for k, v in asked.items() if v == path), None)
            value = answers.get(os.path.normpath(key) if key else "", "-")
            number = int(value) if value.isdigit() else 0
            print("%d\t%s" % (number if 1 <= number <= 8 else 0, path))
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main(sys.argv[1:])
