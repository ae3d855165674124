#!/usr/bin/env python3
"""Draws the six pictures of the address-book tree side by side: the root
(a book), the Telnet, Direct COM Port, Modem (TAPI) and SSH folders (a
folder with a mark of its kind) and a session file (a page), at 18 x 18
and at 36 x 36, with magenta as the transparent colour.

  make_addrbook_images.py [OUT_DIR]

OUT_DIR receives addrbook.bmp and addrbook_hires.bmp (default: the
resources folder above this script). Only the standard library is used.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from make_check_images import write_bmp  # noqa: E402

TRANSPARENT = (255, 0, 255)
OUTLINE = (64, 64, 64)
FOLDER = (240, 200, 80)
BOOK = (40, 80, 170)
PAGE = (255, 255, 255)
TEXT = (120, 120, 120)
MARKS = {1: (0, 140, 0), 2: (200, 60, 0), 3: (0, 120, 200), 4: (150, 0, 150)}


def box(px, x0, y0, x1, y1, face, s):
    """A filled box in 18-pixel units, outlined."""
    for y in range(y0 * s, y1 * s):
        for x in range(x0 * s, x1 * s):
            edge = x < x0 * s + s or x >= x1 * s - s or y < y0 * s + s or y >= y1 * s - s
            px[y][x] = OUTLINE if edge else face


def picture(size, kind):
    s = size // 18
    px = [[TRANSPARENT] * size for _ in range(size)]
    if kind == 0:
        box(px, 3, 2, 15, 16, BOOK, s)
        for y in range(4 * s, 14 * s):
            for x in range(5 * s, 6 * s):
                px[y][x] = PAGE
    elif kind == 5:
        box(px, 4, 1, 14, 17, PAGE, s)
        for line in (5, 8, 11, 14):
            for x in range(6 * s, 12 * s):
                for t in range(s):
                    px[line * s + t][x] = TEXT
    else:
        box(px, 1, 3, 8, 6, FOLDER, s)
        box(px, 1, 5, 17, 15, FOLDER, s)
        box(px, 10, 9, 15, 14, MARKS[kind], s)
    return px


def strip(size):
    pictures = [picture(size, kind) for kind in range(6)]
    return [sum((p[y] for p in pictures), []) for y in range(size)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    write_bmp(os.path.join(out, "addrbook.bmp"), strip(18))
    write_bmp(os.path.join(out, "addrbook_hires.bmp"), strip(36))


if __name__ == "__main__":
    main()
