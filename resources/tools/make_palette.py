#!/usr/bin/env python3
"""Makes the colour picker's palette picture.

  make_palette.py [OUT_DIR]

OUT_DIR receives palette.bmp (default: the resources folder above this
script): 84 x 84 pixels, 8 bits per pixel, bottom-up. The picture is a grid
of 14 x 14 cells of 6 x 6 pixels, one colour-table entry per cell: the first
13 columns run through the hues (red, yellow, green, cyan, blue, magenta and
back), the last column is grey; the rows run from light at the top to dark
at the bottom. Only the standard library is used; the output is
reproducible byte for byte.
"""
import colorsys
import os
import struct
import sys

SIZE = 84
CELL = 6
CELLS = SIZE // CELL      # 14 columns and rows
HUES = CELLS - 1          # the last column is grey


def cell_colour(column, row):
    """The (r, g, b) bytes of a cell."""
    lightness = 0.94 - row * (0.88 / (CELLS - 1))
    if column == HUES:
        r = g = b = lightness
    else:
        r, g, b = colorsys.hls_to_rgb(column / HUES, lightness, 1.0)
    return tuple(int(round(v * 255)) for v in (r, g, b))


def write_palette_bmp(path):
    table = b""
    for row in range(CELLS):
        for column in range(CELLS):
            r, g, b = cell_colour(column, row)
            table += bytes((b, g, r, 0))
    table += b"\0" * (4 * 256 - len(table))
    image = b""
    for y in range(SIZE - 1, -1, -1):       # bottom-up rows
        row = y // CELL
        image += bytes(row * CELLS + x // CELL for x in range(SIZE))
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 8, 0, len(image),
                       3780, 3780, 256, 256)
    with open(path, "wb") as f:
        f.write(header + info + table + image)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)
    write_palette_bmp(os.path.join(out, "palette.bmp"))


if __name__ == "__main__":
    main()
