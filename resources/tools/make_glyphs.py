#!/usr/bin/env python3
"""Makes the built-in font strips, the line-drawing strip and the bell sound.

  make_glyphs.py [FONT_DIR] [OUT_DIR]

FONT_DIR holds the misc-fixed PCF files (default /usr/share/fonts/X11/misc),
OUT_DIR receives font6x10.bmp, font8x16.bmp, linedraw.bmp and bell.wav
(default: the resources folder above this script). Only the standard
library is used; the output is byte-for-byte reproducible.
"""
import gzip
import math
import os
import struct
import sys

# --- PCF reading -----------------------------------------------------------

PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8

PCF_COMPRESSED_METRICS = 0x100
PCF_BYTE_MSB = 1 << 2
PCF_BIT_MSB = 1 << 3


class PcfFont:
    """The glyphs of one PCF file as rows of 0/1 pixels, by code point."""

    def __init__(self, path):
        with gzip.open(path, "rb") as f:
            self.data = f.read()
        if self.data[:4] != b"\x01fcp":
            raise ValueError(path + ": not a PCF file")
        count = struct.unpack_from("<i", self.data, 4)[0]
        self.tables = {}
        for i in range(count):
            kind, fmt, size, offset = struct.unpack_from("<iiii", self.data, 8 + 16 * i)
            self.tables[kind] = (fmt, offset)
        self.properties = self._read_properties()
        self.ascent, self.descent = self._read_accelerators()
        self.metrics = self._read_metrics()
        self.bitmaps = self._read_bitmaps()
        self.encoding = self._read_encodings()

    def _table(self, kind):
        fmt, offset = self.tables[kind]
        # Each table repeats its format word, always little-endian.
        fmt = struct.unpack_from("<i", self.data, offset)[0]
        order = ">" if fmt & PCF_BYTE_MSB else "<"
        return fmt, order, offset + 4

    def _read_properties(self):
        fmt, o, pos = self._table(PCF_PROPERTIES)
        n = struct.unpack_from(o + "i", self.data, pos)[0]
        pos += 4
        raw = []
        for _ in range(n):
            name, is_string, value = struct.unpack_from(o + "ibi", self.data, pos)
            raw.append((name, is_string, value))
            pos += 9
        pos += (4 - (n & 3)) & 3
        size = struct.unpack_from(o + "i", self.data, pos)[0]
        strings = self.data[pos + 4:pos + 4 + size]

        def text(at):
            return strings[at:strings.index(b"\0", at)].decode("latin-1")

        return {text(name): (text(value) if is_string else value)
                for name, is_string, value in raw}

    def _read_accelerators(self):
        kind = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in self.tables else PCF_ACCELERATORS
        fmt, o, pos = self._table(kind)
        return struct.unpack_from(o + "ii", self.data, pos + 8)

    def _read_metrics(self):
        fmt, o, pos = self._table(PCF_METRICS)
        result = []
        if fmt & PCF_COMPRESSED_METRICS:
            n = struct.unpack_from(o + "h", self.data, pos)[0]
            pos += 2
            for i in range(n):
                lsb, rsb, width, ascent, descent = (
                    b - 0x80 for b in self.data[pos + 5 * i:pos + 5 * i + 5])
                result.append((lsb, rsb, width, ascent, descent))
        else:
            n = struct.unpack_from(o + "i", self.data, pos)[0]
            pos += 4
            for i in range(n):
                result.append(struct.unpack_from(o + "hhhhh", self.data, pos + 12 * i))
        return result

    def _read_bitmaps(self):
        fmt, o, pos = self._table(PCF_BITMAPS)
        n = struct.unpack_from(o + "i", self.data, pos)[0]
        offsets = struct.unpack_from(o + "%di" % n, self.data, pos + 4)
        data = pos + 4 + 4 * n + 16
        pad = 1 << (fmt & 3)
        msb_bits = bool(fmt & PCF_BIT_MSB)
        unit = 1 << ((fmt >> 4) & 3)
        if unit != 1 and bool(fmt & PCF_BYTE_MSB) != msb_bits:
            raise ValueError("PCF scan units with swapped bytes are not handled")
        glyphs = []
        for i in range(n):
            lsb, rsb, width, ascent, descent = self.metrics[i]
            w = rsb - lsb
            stride = ((w + 7) // 8 + pad - 1) // pad * pad
            rows = []
            for r in range(ascent + descent):
                start = data + offsets[i] + r * stride
                row = []
                for c in range(w):
                    byte = self.data[start + c // 8]
                    bit = (byte >> (7 - c % 8)) if msb_bits else (byte >> (c % 8))
                    row.append(bit & 1)
                rows.append(row)
            glyphs.append(rows)
        return glyphs

    def _read_encodings(self):
        fmt, o, pos = self._table(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, default = struct.unpack_from(o + "hhhhh", self.data, pos)
        pos += 10
        cols = max2 - min2 + 1
        result = {}
        for b1 in range(min1, max1 + 1):
            for b2 in range(min2, max2 + 1):
                index = struct.unpack_from(o + "H", self.data,
                                           pos + 2 * ((b1 - min1) * cols + b2 - min2))[0]
                if index != 0xFFFF:
                    result[(b1 << 8) | b2] = index
        return result

    def glyph_cell(self, code, width, height, top):
        """The glyph of code in a width x height cell, font ascent at row top;
        None when the font has no glyph for it."""
        index = self.encoding.get(code)
        if index is None:
            return None
        lsb, rsb, advance, ascent, descent = self.metrics[index]
        cell = [[0] * width for _ in range(height)]
        for r, row in enumerate(self.bitmaps[index]):
            y = top + self.ascent - ascent + r
            for c, bit in enumerate(row):
                x = lsb + c
                if bit and 0 <= x < width and 0 <= y < height:
                    cell[y][x] = 1
        return cell


# --- the character strips --------------------------------------------------

def cp1252_code_point(b):
    """The Unicode code point of byte b in code page 1252, None when unused."""
    try:
        return ord(bytes([b]).decode("cp1252"))
    except UnicodeDecodeError:
        return None


def text_strip(latin1, unicode_font, width, height, top):
    """Glyphs for the bytes 32-255: ISO 8859-1 from the Latin-1 font, the
    cp1252 additions in 0x80-0x9F from the ISO 10646 font when it has them."""
    cells = []
    for b in range(32, 256):
        cell = None
        if 0x80 <= b <= 0x9F:
            cp = cp1252_code_point(b)
            if cp is not None:
                cell = unicode_font.glyph_cell(cp, width, height, top)
        else:
            cell = latin1.glyph_cell(b, width, height, top)
        cells.append(cell or [[0] * width for _ in range(height)])
    return cells


# --- the DEC line-drawing glyphs, 8 x 16 ------------------------------------

LD_W, LD_H = 8, 16
MID_X, MID_Y = 3, 7      # the lines through the cell meet here


def scan_line_y(n):
    """Row of the DEC scan line n (1-9); scan line 5 is the middle line."""
    return (n - 1) * MID_Y // 4


def blank():
    return [[0] * LD_W for _ in range(LD_H)]


def lines(up=False, down=False, left=False, right=False):
    """Lines from the meeting point to the named edges of the cell."""
    cell = blank()
    if up or down:
        for y in range(0 if up else MID_Y, LD_H if down else MID_Y + 1):
            cell[y][MID_X] = 1
    if left or right:
        for x in range(0 if left else MID_X, LD_W if right else MID_X + 1):
            cell[MID_Y][x] = 1
    return cell


def scan_line(n):
    cell = blank()
    cell[scan_line_y(n)] = [1] * LD_W
    return cell


def diamond():
    cell = blank()
    for dy in range(-3, 4):
        half = 3 - abs(dy)
        for x in range(MID_X - half, MID_X + half + 1):
            cell[MID_Y + dy][x] = 1
    return cell


def checkerboard():
    return [[(x + y) & 1 for x in range(LD_W)] for y in range(LD_H)]


# 3 x 5 capitals for the control-character symbols.
SMALL_LETTERS = {
    "C": ["###", "#..", "#..", "#..", "###"],
    "F": ["###", "#..", "##.", "#..", "#.."],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "N": ["##.", "#.#", "#.#", "#.#", "#.#"],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
}


def control_symbol(pair):
    """Two small capitals, the first high on the left, the second low on the right."""
    cell = blank()
    for letter, (x0, y0) in zip(pair, ((0, 2), (4, 8))):
        for r, row in enumerate(SMALL_LETTERS[letter]):
            for c, ch in enumerate(row):
                if ch == "#":
                    cell[y0 + r][x0 + c] = 1
    return cell


def picture(rows):
    """A glyph given as rows of '#' and '.', placed from the top of the cell."""
    cell = blank()
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "#":
                cell[y][x] = 1
    return cell


DEGREE = ["", "", "", ".##.", "#..#", "#..#", ".##."]
PLUS_MINUS = ["", "", "", "...#", "...#", ".#####", "...#", "...#", "", ".#####"]
LESS_EQUAL = ["", "", "", ".....#", "...##", ".##", "#", ".##", "...##", ".....#",
              "", "######"]
GREATER_EQUAL = ["", "", "", "#", ".##", "...##", ".....#", "...##", ".##", "#",
                 "", "######"]
PI = ["", "", "", "", "", "#######", ".#...#", ".#...#", ".#...#", ".#...#",
      ".#...#", "#....#"]
NOT_EQUAL = ["", "", "", ".....#", ".....#", "######", "....#", "...#", "######",
             "..#", "..#"]
POUND = ["", "", "", "..###", ".#...#", ".#", ".#", "####", ".#", ".#", "##....#",
         "#.####"]
CENTRED_DOT = [""] * 6 + ["..##", "..##"]


def line_drawing_strip():
    """Glyphs for the characters 96-126 of the DEC special graphics set."""
    glyphs = [
        diamond(),                                  # `
        checkerboard(),                             # a
        control_symbol("HT"),                       # b
        control_symbol("FF"),                       # c
        control_symbol("CR"),                       # d
        control_symbol("LF"),                       # e
        picture(DEGREE),                            # f
        picture(PLUS_MINUS),                        # g
        control_symbol("NL"),                       # h
        control_symbol("VT"),                       # i
        lines(up=True, left=True),                  # j  lower-right corner
        lines(down=True, left=True),                # k  upper-right corner
        lines(down=True, right=True),               # l  upper-left corner
        lines(up=True, right=True),                 # m  lower-left corner
        lines(True, True, True, True),              # n  crossing
        scan_line(1),                               # o
        scan_line(3),                               # p
        scan_line(5),                               # q
        scan_line(7),                               # r
        scan_line(9),                               # s
        lines(up=True, down=True, right=True),      # t  left tee
        lines(up=True, down=True, left=True),       # u  right tee
        lines(up=True, left=True, right=True),      # v  bottom tee
        lines(down=True, left=True, right=True),    # w  top tee
        lines(up=True, down=True),                  # x  vertical bar
        picture(LESS_EQUAL),                        # y
        picture(GREATER_EQUAL),                     # z
        picture(PI),                                # {
        picture(NOT_EQUAL),                         # |
        picture(POUND),                             # }
        picture(CENTRED_DOT),                       # ~
    ]
    assert len(glyphs) == 31
    return glyphs


# --- output files ----------------------------------------------------------

def write_strip_bmp(path, cells, width, height):
    """A 1-bit bottom-up BMP of the cells side by side: ink is 0 (black) on
    1 (white), so a copy into a colour DC takes its text and background colours."""
    total = width * len(cells)
    stride = (total + 31) // 32 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        bits = bytearray(stride)
        for i, cell in enumerate(cells):
            for x in range(width):
                if not cell[y][x]:
                    px = i * width + x
                    bits[px // 8] |= 0x80 >> (px % 8)
        rows.append(bytes(bits))
    palette = b"\x00\x00\x00\x00\xff\xff\xff\x00"
    offset = 14 + 40 + len(palette)
    image = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, total, height, 1, 1, 0, len(image),
                       2835, 2835, 2, 2)
    with open(path, "wb") as f:
        f.write(header + info + palette + image)


def write_bell_wav(path, rate=11025, seconds=0.25, frequency=880.0):
    """A short sine tone with a quick attack and a linear fade, 16-bit mono."""
    n = int(rate * seconds)
    attack = rate // 200
    samples = bytearray()
    for i in range(n):
        envelope = min(1.0, i / attack) * (1.0 - i / n)
        value = int(round(12000 * envelope * math.sin(2 * math.pi * frequency * i / rate)))
        samples += struct.pack("<h", value)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"data" + struct.pack("<I", len(samples)) + bytes(samples))
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    font_dir = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/X11/misc"
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.dirname(here)

    def font(name):
        return PcfFont(os.path.join(font_dir, name))

    strips = [
        # (file, Latin-1 font, ISO 10646 font, cell width, height, rows above)
        ("font6x10.bmp", "6x10-ISO8859-1.pcf.gz", "6x10.pcf.gz", 6, 10, 0),
        # The 13-pixel glyphs sit at the bottom of the 16-pixel cell so that
        # the underline falls on the same row below the baseline as in 6 x 10.
        ("font8x16.bmp", "8x13-ISO8859-1.pcf.gz", "8x13.pcf.gz", 8, 16, 3),
    ]
    for out, latin1, unicode_name, width, height, top in strips:
        cells = text_strip(font(latin1), font(unicode_name), width, height, top)
        write_strip_bmp(os.path.join(out_dir, out), cells, width, height)
    write_strip_bmp(os.path.join(out_dir, "linedraw.bmp"), line_drawing_strip(), LD_W, LD_H)
    write_bell_wav(os.path.join(out_dir, "bell.wav"))


if __name__ == "__main__":
    main()
