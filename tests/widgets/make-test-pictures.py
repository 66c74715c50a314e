#!/usr/bin/env python3
"""Small pictures for the widget tests: PNG buttons in three states, a mask, GIF textures.

make-test-pictures.py OUTDIR  writes the pictures and pictures.rc (RCDATA by name) there.
"""
import struct
import sys
import zlib
from pathlib import Path


def png(width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)"""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def gif(width, height, colours, index):
    """A GIF of up to four colours; index(x, y) -> 0..3. LZW with a clear code every two pixels
    keeps every code three bits wide."""
    palette = b"".join(bytes(c) for c in (colours + [(0, 0, 0)] * 4)[:4])
    codes = []
    pixels = [index(x, y) for y in range(height) for x in range(width)]
    for i, p in enumerate(pixels):
        if i % 2 == 0:
            codes.append(4)
        codes.append(p)
    codes.append(5)
    bits, nbits, out = 0, 0, bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += 3
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF1, 0, 0) + palette
            + b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02" + blocks + b"\x00;")


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    pictures = {
        # Button states told apart by colour.
        "btn_test_na.png": png(40, 20, lambda x, y: (0, 0, 200, 255)),
        "btn_test_a.png": png(40, 20, lambda x, y: (0, 200, 0, 255)),
        "btn_test_dn.png": png(40, 20, lambda x, y: (200, 0, 0, 255)),
        # A mask: white outside (the top-left pixel), a 6 x 4 block inside at 2,1, and one
        # inside pixel in the top-right corner.
        "mask_test.png": png(10, 6, lambda x, y: (0, 0, 0, 255) if (2 <= x < 8 and 1 <= y < 5) or (x, y) == (9, 0)
                             else (255, 255, 255, 255)),
        "tex_fore.gif": gif(4, 4, [(0, 160, 0), (0, 120, 0)], lambda x, y: (x + y) % 2),
        "tex_back.gif": gif(4, 4, [(220, 220, 220), (200, 200, 200)], lambda x, y: (x + y) % 2),
        "not_a_picture.png": b"this is no picture",
    }
    rc = []
    for name, data in pictures.items():
        (out / name).write_bytes(data)
        rc.append(f'{name.rsplit(".", 1)[0].upper()} RCDATA "{name}"')
    (out / "pictures.rc").write_text("\n".join(rc) + "\n")


main()
