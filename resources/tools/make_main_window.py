#!/usr/bin/env python3
"""Draws the main window's pictures: the program icon, the idle logo and
the session toolbar strips, each at the normal and the high resolution.

  make_main_window.py [OUT_DIR]

OUT_DIR receives vexaro.ico, idle_logo.bmp, idle_logo_hires.bmp,
session_toolbar.bmp and session_toolbar_hires.bmp (default: the resources
folder above this script). Only the standard library is used; the output
is byte-for-byte reproducible.
"""
import os
import struct
import sys

# Colours as (red, green, blue).
TERMINAL_BLUE = (0, 0, 0x2C)    # the default background as the terminal draws it
FRAME = (96, 176, 224)
PROMPT = (64, 224, 96)
WORD = (255, 255, 255)
BUTTON_FACE = (192, 192, 192)   # mapped to the button colour by toolbars
INK = (0, 0, 0)
STOP = (192, 0, 0)


class Picture:
    """A grid of pixels drawn in logical units of `scale` pixels each."""

    def __init__(self, width, height, background, scale=1):
        self.scale = scale
        self.width = width * scale
        self.height = height * scale
        self.pixels = [[background] * self.width for _ in range(self.height)]

    def fill(self, x, y, w, h, colour):
        s = self.scale
        for row in range(max(0, y * s), min(self.height, (y + h) * s)):
            for col in range(max(0, x * s), min(self.width, (x + w) * s)):
                self.pixels[row][col] = colour

    def dot(self, x, y, colour):
        self.fill(x, y, 1, 1, colour)

    def frame(self, x, y, w, h, colour):
        """A one-unit outline with its corners cut off."""
        self.fill(x + 1, y, w - 2, 1, colour)
        self.fill(x + 1, y + h - 1, w - 2, 1, colour)
        self.fill(x, y + 1, 1, h - 2, colour)
        self.fill(x + w - 1, y + 1, 1, h - 2, colour)

    def text(self, x, y, text, font, colour, zoom=1):
        for ch in text:
            rows = font[ch]
            for r, bits in enumerate(rows):
                for c, bit in enumerate(bits):
                    if bit == "#":
                        self.fill(x + c * zoom, y + r * zoom, zoom, zoom, colour)
            x += (len(rows[0]) + 1) * zoom

    def paste(self, other, x, y):
        for r, row in enumerate(other.pixels):
            self.pixels[y + r][x:x + len(row)] = row


def text_width(text, font, zoom=1):
    return sum((len(font[ch][0]) + 1) * zoom for ch in text) - zoom


# A 5 x 7 face for the word and the prompt.
FONT_5X7 = {
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "x": [".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    ">": ["#....", ".#...", "..#..", "...#.", "..#..", ".#...", "#...."],
    "_": [".....", ".....", ".....", ".....", ".....", ".....", "#####"],
}

# A 3 x 5 face for the key captions of the toolbar.
FONT_3X5 = {
    "F": ["###", "#..", "##.", "#..", "#.."],
    "E": ["###", "#..", "##.", "#..", "###"],
    "S": [".##", "#..", ".#.", "..#", "##."],
    "C": [".##", "#..", "#..", "#..", ".##"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["##.", "..#", ".#.", "#..", "###"],
    "3": ["##.", "..#", ".#.", "..#", "##."],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
}

# --- idle logo --------------------------------------------------------------

# The window paints the top 40 rows, repeats the 7 rows from row 40 and
# ends with the bottom 27 rows, so the band may hold only vertical strokes.
LOGO_WIDTH = 112
LOGO_TOP = 40
LOGO_BAND = 7
LOGO_BOTTOM = 27
LOGO_HEIGHT = LOGO_TOP + LOGO_BAND + LOGO_BOTTOM


def draw_logo(scale):
    p = Picture(LOGO_WIDTH, LOGO_HEIGHT, TERMINAL_BLUE, scale)
    left, right = 20, LOGO_WIDTH - 20
    # A screen: its frame runs through the band, so it grows with it.
    p.fill(left + 1, 4, right - left - 2, 1, FRAME)
    p.fill(left, 5, 1, LOGO_TOP + LOGO_BAND + 2 - 5, FRAME)
    p.fill(right - 1, 5, 1, LOGO_TOP + LOGO_BAND + 2 - 5, FRAME)
    p.fill(left + 1, LOGO_TOP + LOGO_BAND + 2, right - left - 2, 1, FRAME)
    p.text(left + 6, 12, ">", FONT_5X7, PROMPT, 2)
    p.fill(left + 20, 24, 10, 2, PROMPT)
    # Its stand.
    p.fill(LOGO_WIDTH // 2 - 3, LOGO_TOP + LOGO_BAND + 3, 6, 3, FRAME)
    p.fill(LOGO_WIDTH // 2 - 12, LOGO_TOP + LOGO_BAND + 6, 24, 1, FRAME)
    word = "Vexaro"
    x = (LOGO_WIDTH - text_width(word, FONT_5X7, 2)) // 2
    p.text(x, LOGO_HEIGHT - 17, word, FONT_5X7, WORD, 2)
    return p


# --- session toolbar --------------------------------------------------------

BUTTON_W, BUTTON_H = 12, 15


def glyph_cross(p):
    for i in range(8):
        p.dot(2 + i, 3 + i, STOP)
        p.dot(9 - i, 3 + i, STOP)


def glyph_caption(caption):
    def draw(p):
        x = (BUTTON_W - text_width(caption, FONT_3X5)) // 2
        p.text(x, 5, caption, FONT_3X5, INK)
    return draw


def glyph_enter(p):
    p.fill(9, 3, 1, 7, INK)
    p.fill(3, 9, 7, 1, INK)
    for i in range(1, 4):
        p.fill(3 + i, 9 - i, 1, 2 * i + 1, INK)


def glyph_panel(p):
    p.frame(1, 4, 10, 7, INK)
    for x in (3, 5, 7):
        p.dot(x, 6, INK)
    p.fill(3, 8, 6, 1, INK)


def glyph_scroll(p):
    for i in range(4):
        p.fill(6 - i, 2 + i, 2 * i, 1, INK)
        p.fill(6 - i, 12 - i, 2 * i, 1, INK)
    p.fill(5, 6, 2, 3, INK)


def glyph_menu(p):
    for y in (4, 7, 10):
        p.fill(2, y, 8, 2, INK)


# In the toolbar's button order; separators have no image.
TOOLBAR_GLYPHS = [
    glyph_cross,
    glyph_caption("F1"), glyph_caption("F2"), glyph_caption("F3"), glyph_caption("F4"),
    glyph_enter, glyph_caption("ESC"), glyph_panel, glyph_scroll, glyph_menu,
]


def draw_toolbar(scale, image_w, image_h):
    strip = Picture(image_w * len(TOOLBAR_GLYPHS), image_h, BUTTON_FACE)
    for i, glyph in enumerate(TOOLBAR_GLYPHS):
        button = Picture(BUTTON_W, BUTTON_H, BUTTON_FACE, scale)
        glyph(button)
        strip.paste(button, i * image_w + (image_w - button.width) // 2,
                    (image_h - button.height) // 2)
    return strip


# --- icon -------------------------------------------------------------------

def draw_icon(size):
    scale = size // 16
    p = Picture(16, 16, TERMINAL_BLUE, scale)
    p.frame(0, 0, 16, 16, FRAME)
    p.text(3, 4, ">", FONT_5X7, PROMPT)
    p.fill(9, 10, 4, 1, PROMPT)
    return p


# --- file formats -----------------------------------------------------------

def icon_rows(picture):
    """Bottom-up rows of opaque 32-bit pixels."""
    return b"".join(bytes((b, g, r, 255)) for row in reversed(picture.pixels) for r, g, b in row)


def write_bmp(path, picture):
    """8 bits per pixel with a palette of the colours used."""
    palette = sorted({c for row in picture.pixels for c in row})
    index = {c: i for i, c in enumerate(palette)}
    pixels = bytearray()
    for row in reversed(picture.pixels):
        line = bytes(index[c] for c in row)
        pixels += line + b"\0" * (-len(line) % 4)
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    header = struct.pack("<IiiHHIIiiII", 40, picture.width, picture.height, 1, 8, 0,
                         len(pixels), 2835, 2835, len(palette), 0)
    offset = 14 + len(header) + len(colours)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset))
        f.write(header + colours + pixels)


def write_ico(path, pictures):
    images = []
    for p in pictures:
        xor = icon_rows(p)
        mask = b"\0" * (((p.width + 31) // 32) * 4 * p.height)
        header = struct.pack("<IiiHHIIiiII", 40, p.width, p.height * 2, 1, 32, 0,
                             len(xor) + len(mask), 0, 0, 0, 0)
        images.append(header + xor + mask)
    offset = 6 + 16 * len(images)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)))
        for p, data in zip(pictures, images):
            f.write(struct.pack("<BBBBHHII", p.width, p.height, 0, 0, 1, 32, len(data), offset))
            offset += len(data)
        for data in images:
            f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)
    write_ico(os.path.join(out, "vexaro.ico"), [draw_icon(32), draw_icon(16)])
    write_bmp(os.path.join(out, "idle_logo.bmp"), draw_logo(1))
    write_bmp(os.path.join(out, "idle_logo_hires.bmp"), draw_logo(2))
    write_bmp(os.path.join(out, "session_toolbar.bmp"), draw_toolbar(1, 12, 15))
    write_bmp(os.path.join(out, "session_toolbar_hires.bmp"), draw_toolbar(2, 28, 30))


if __name__ == "__main__":
    main()
