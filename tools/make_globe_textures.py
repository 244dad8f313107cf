#!/usr/bin/env python3
"""Builds the globe's texture resources (resources/textures/) from the raw
images in the shared data folder.

The day and night maps are equirectangular 2048 x 1024 JPEGs (column 0 at
longitude -180) and are copied as they are. The body maps are 8-bit RGB
PNGs; the Moon map is halved to 512 x 256 (box filter) to keep the
application small, the others are copied.

Usage: tools/make_globe_textures.py [SOURCE_DIR] [OUT_DIR]
"""
import os
import shutil
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = sys.argv[1] if len(sys.argv) > 1 else "/work/shared/data/textures"
OUT = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "resources", "textures")

COPIES = {
    "earth-day-2048x1024.jpg": "EarthMap.jpg",
    "earth-night-2048x1024.jpg": "EarthMapNight.jpg",
    "sun-512x256.png": "Sun.png",
    "mars-512x256.png": "Mars.png",
    "jupiter-512x256.png": "Jupiter.png",
    "venus-512x256.png": "Venus.png",
}


def read_rgb_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and ctype == 2 and interlace == 0, "only 8-bit RGB, not interlaced"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = 3 * w
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        rows.append(line)
        prev = line
    return w, h, rows


def write_rgb_png(path, w, h, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def halve(w, h, rows):
    out = []
    for y in range(0, h, 2):
        r0, r1 = rows[y], rows[y + 1]
        line = bytearray(3 * (w // 2))
        for x in range(w // 2):
            for c in range(3):
                i = 6 * x + c
                line[3 * x + c] = (r0[i] + r0[i + 3] + r1[i] + r1[i + 3] + 2) // 4
        out.append(line)
    return w // 2, h // 2, out


def main():
    os.makedirs(OUT, exist_ok=True)
    for src, dst in COPIES.items():
        shutil.copyfile(os.path.join(SRC, src), os.path.join(OUT, dst))
    w, h, rows = read_rgb_png(os.path.join(SRC, "moon-1024x512.png"))
    write_rgb_png(os.path.join(OUT, "Moon.png"), *halve(w, h, rows))
    print("textures written to", OUT)


if __name__ == "__main__":
    main()
