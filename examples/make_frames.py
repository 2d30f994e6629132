#!/usr/bin/env python3
"""Writes walk1.bmp .. walk4.bmp: a 24x16 sprite, 8-bit RLE8, in four frames.

The frames in this folder were made by this script; run it again, from any
folder, to remake them here beside it.
"""
import os
import struct

W, H = 24, 16
PALETTE = [(0, 0, 0), (255, 255, 255), (40, 120, 220), (250, 200, 60), (200, 40, 50), (30, 160, 70)]


def frame(n):
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            if y >= 13:
                c = 5                                  # grass
            elif (x - 8 - n) ** 2 + (y - 4) ** 2 <= 6:
                c = 3                                  # head
            elif 7 + n <= x <= 10 + n and 6 <= y <= 10:
                c = 4                                  # body
            elif y in (11, 12) and x in (7 + n + (n % 2), 10 + n - (n % 2)):
                c = 1                                  # legs
            else:
                c = 2                                  # sky
            row.append(c)
        rows.append(row)
    return rows


def rle8(rows):
    out = bytearray()
    for row in reversed(rows):                         # BMP rows go bottom-up
        x = 0
        while x < W:
            run = 1
            while x + run < W and run < 255 and row[x + run] == row[x]:
                run += 1
            out += bytes((run, row[x]))
            x += run
        out += b"\0\0"
    out += b"\0\1"
    return bytes(out)


def bmp(rows):
    data = rle8(rows)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    off = 14 + 40 + len(palette)
    header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 1, len(data), 2835, 2835, len(PALETTE), 0)
    return b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off) + header + palette + data


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for n in range(1, 5):
        with open(os.path.join(here, f"walk{n}.bmp"), "wb") as f:
            f.write(bmp(frame(n)))
