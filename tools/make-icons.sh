#!/usr/bin/env bash
# Regenerates Pellidor's application icons from tools/icon/pellidor-icon.svg:
#   resources/AppIcon-512.png      512 x 512, the window icon compiled into the program
#   resources/AppIcon-256.png      256 x 256, the same picture
#   platform/windows/pellidor.ico  16, 32, 48, 64, 128 and 256 px, each stored as a PNG; its
#                                  256 px image is byte for byte resources/AppIcon-256.png
# Every PNG is 8-bit RGBA, not interlaced, and carries only its IHDR, IDAT and IEND chunks; every
# row is stored with filter type None and deflated at zlib's level 9.
#
# Needs, from Debian: librsvg2-bin (rsvg-convert), icoutils (icotool) and python3 (standard
# library only). The generated files are committed; the build and the tests never run this.
set -euo pipefail
cd "$(dirname "$0")/.."

svg=tools/icon/pellidor-icon.svg
ico_sizes=(16 32 48 64 128 256)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every size is rendered from the vector artwork rather than scaled from a larger bitmap.
for size in "${ico_sizes[@]}" 512; do
    rsvg-convert --width "$size" --height "$size" --format png --output "$work/$size.png" "$svg"
done

# rsvg-convert adds a background-colour chunk and chooses a row filter per row. Each file is
# written again with only what a reader needs, IHDR, IDAT and IEND, its rows stored unfiltered
# (filter type None) and deflated at zlib's strongest level: undoing the filters is most of the
# cost of decoding, and Qt decodes the window icon at every start. The pixels stay the same.
python3 - "$work"/*.png <<'PYTHON'
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
BYTES_PER_PIXEL = 4  # 8-bit RGBA


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(data, width, height):
    """The raw rows of a non-interlaced image, with each row's filter undone."""
    stride = width * BYTES_PER_PIXEL
    bpp = BYTES_PER_PIXEL
    rows = []
    previous = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = data[pos]
        row = bytearray(data[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                row[i] = (row[i] + row[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                row[i] = (row[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                upper_left = previous[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + paeth(left, previous[i], upper_left)) & 0xFF
        elif kind != 0:
            raise ValueError(f"unknown row filter {kind}")
        rows.append(bytes(row))
        previous = row
    if pos != len(data):
        raise ValueError("image data does not match the header")
    return rows


for path in sys.argv[1:]:
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        sys.exit(f"{path}: not a PNG file")
    header = None
    compressed = []
    pos = len(SIGNATURE)
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            compressed.append(body)
        pos += 12 + length
        if kind == b"IEND":
            break
    if header is None:
        sys.exit(f"{path}: no IHDR chunk")
    width, height, depth, colour, method, filtering, interlace = struct.unpack(">IIBBBBB", header)
    if (depth, colour, method, filtering, interlace) != (8, 6, 0, 0, 0):
        sys.exit(f"{path}: expected 8-bit RGBA without interlace, got depth {depth}, "
                 f"colour type {colour}, interlace {interlace}")
    rows = unfilter(zlib.decompress(b"".join(compressed)), width, height)
    raw = b"".join(b"\x00" + row for row in rows)  # filter type None on every row
    with open(path, "wb") as f:
        f.write(SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))
PYTHON

cp "$work/512.png" resources/AppIcon-512.png
cp "$work/256.png" resources/AppIcon-256.png

# -r stores each image as the PNG file it is given, so the icon holds exactly the bytes above.
raw_args=()
for size in "${ico_sizes[@]}"; do
    raw_args+=(-r "$work/$size.png")
done
icotool --create --bit-depth=32 --output=platform/windows/pellidor.ico "${raw_args[@]}"

echo "Wrote resources/AppIcon-512.png, resources/AppIcon-256.png and platform/windows/pellidor.ico"
