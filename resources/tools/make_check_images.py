#!/usr/bin/env python3
"""Draws the two pictures of the SSH method lists (0 disabled: an empty
box; 1 enabled: a box with a check mark) at 16 x 16 and at 32 x 32, side
by side, with black as the transparent colour.

  make_check_images.py [OUT_DIR]

OUT_DIR receives ssh_checks.bmp and ssh_checks_hires.bmp (default: the
resources folder above this script). Only the standard library is used.
"""
import os
import struct
import sys

TRANSPARENT = (0, 0, 0)
FRAME = (96, 96, 96)
FACE = (255, 255, 255)
CHECK = (0, 128, 0)


def picture(size, checked):
    s = size // 16
    px = [[TRANSPARENT] * size for _ in range(size)]
    for y in range(2 * s, 14 * s):
        for x in range(2 * s, 14 * s):
            edge = x < 3 * s or x >= 13 * s or y < 3 * s or y >= 13 * s
            px[y][x] = FRAME if edge else FACE
    if checked:
        # A check from (4,8) down to (7,11) and up to (12,5), in units.
        for i in range(4 * s):
            for t in range(2 * s):
                x, y = 4 * s + i, 8 * s + i * 3 // 4 + t - s // 2
                if 0 <= y < size:
                    px[y][x] = CHECK
        for i in range(5 * s):
            for t in range(2 * s):
                x, y = 7 * s + i, 11 * s - i * 6 // 5 + t - s
                if 0 <= y < size:
                    px[y][x] = CHECK
    return px


def write_bmp(path, rows):
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for (r, g, b) in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def strip(size):
    a, b = picture(size, False), picture(size, True)
    return [a[y] + b[y] for y in range(size)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    write_bmp(os.path.join(out, "ssh_checks.bmp"), strip(16))
    write_bmp(os.path.join(out, "ssh_checks_hires.bmp"), strip(32))


if __name__ == "__main__":
    main()
