#!/usr/bin/env bash
# Regenerates Pellidor's application icons from tools/icon/pellidor-icon.svg:
#   resources/AppIcon-512.png      512 x 512, the window icon compiled into the program
#   resources/AppIcon-256.png      256 x 256, the same picture
#   platform/windows/pellidor.ico  16, 32, 48, 64, 128 and 256 px, each stored as a PNG; its
#                                  256 px image is byte for byte resources/AppIcon-256.png
# Every PNG is 8-bit RGBA, not interlaced, and carries only its IHDR, IDAT and IEND chunks.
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

# rsvg-convert adds a background-colour chunk; keep only what a reader needs. The chunks kept are
# copied unchanged with their own CRCs, so nothing has to be recomputed.
python3 - "$work"/*.png <<'PYTHON'
import struct
import sys

SIGNATURE = b"\x89PNG\r\n\x1a\n"
KEPT = {b"IHDR", b"IDAT", b"IEND"}

for path in sys.argv[1:]:
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        sys.exit(f"{path}: not a PNG file")
    kept = [SIGNATURE]
    pos = len(SIGNATURE)
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos:pos + 12 + length]
        if kind == b"IHDR":
            _, _, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk[8:21])
            if (depth, colour, interlace) != (8, 6, 0):
                sys.exit(f"{path}: expected 8-bit RGBA without interlace, got depth {depth}, "
                         f"colour type {colour}, interlace {interlace}")
        if kind in KEPT:
            kept.append(chunk)
        pos += 12 + length
        if kind == b"IEND":
            break
    with open(path, "wb") as f:
        f.write(b"".join(kept))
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
