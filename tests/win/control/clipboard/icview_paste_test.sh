#!/bin/sh
# icview --paste against the picture another program put on the clipboard: the PNG it writes
# holds the same pixels as the one placed, by Pillow's reading of both.
set -eu
run=$1 peer=$2 icview=$3 picture=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$run" "$peer" place png "Z:$picture"
"$run" "$icview" --paste "Z:$dir/pasted.png"
/usr/bin/python3 - "$picture" "$dir/pasted.png" <<'PY'
import sys
from PIL import Image
placed, pasted = (Image.open(p).convert("RGB") for p in sys.argv[1:3])
assert placed.size == pasted.size, (placed.size, pasted.size)
assert list(placed.getdata()) == list(pasted.getdata()), "pixels differ"
PY
# An empty clipboard gives a message and a non-zero exit.
"$run" "$peer" clear
if "$run" "$icview" --paste "Z:$dir/none.png" 2> "$dir/err"; then
  echo "a paste from an empty clipboard must fail"; exit 1
fi
grep -q 'no picture' "$dir/err"
