#!/bin/sh
# ic-tiff2ppm against ImageMagick: the same 8-bit RGB TIFF must give the same binary PPM, and a
# file that is no TIFF must give a result code and a non-zero exit.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
/usr/bin/convert -size 37x23 gradient:red-blue -depth 8 -compress LZW "$dir/in.tif"
"$tool" "$dir/in.tif" "$dir/ours.ppm"
/usr/bin/convert "$dir/in.tif" -depth 8 "ppm:$dir/theirs.ppm"
cmp "$dir/ours.ppm" "$dir/theirs.ppm"
printf 'not a tiff at all' > "$dir/bad.tif"
if "$tool" "$dir/bad.tif" "$dir/bad.ppm" 2> "$dir/err"; then
  echo "a bad file must fail"; exit 1
fi
grep -q 'result 5301' "$dir/err"
