/*
 * Drives a terminal with escape sequences and checks the pixels it leaves in its back buffer:
 * attribute colours, underline, line drawing, inversion, redraw, painting and palette matching.
 * Open comes first in each test, because it makes the terminal with the font under test; Feed then
 * parses and draws, and Pixel, CountInk and ExpectGlyph read the result. A back buffer pixel is a
 * palette index, so a colour has to be turned into its index, or the index looked up in the
 * buffer's colour table, before the two can be compared.
 */
#include "platform/win32.h"
#include <cstring>
#include "RenderTerminalFixture.h"
#include "terminal/BackBuffer.h"

namespace {

const COLORREF kRed = RGB(0xCD, 0x00, 0x00);
const COLORREF kBrightRed = RGB(0xFF, 0x00, 0x00);
const COLORREF kYellow = RGB(0xCD, 0xCD, 0x00);
const COLORREF kBlue = RGB(0x00, 0x00, 0xCD);

struct ColourCase { const char* name; const char* sgr; COLORREF fg, bg; };

TEST_F(RenderTerminalTest, GlyphTakesTheColoursOfItsAttribute)
{
    const ColourCase cases[] = {
        {"plain", "0", kTestText, kTestBack},
        {"colour", "31", kRed, kTestBack},
        {"bold is the brighter colour", "1;31", kBrightRed, kTestBack},
        {"bold after colour", "31;1", kBrightRed, kTestBack},
        {"reverse", "7", kTestBack, kTestText},
        {"both colours", "33;44", kYellow, kBlue},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(RenderOptions(1));
        char text[40];
        // The sequence counts from 1 and the cell helpers from 0, so row 2, column 3 is cell (2,
        // 1). The closing reset keeps the attribute from reaching anything drawn later.
        wsprintfA(text, "\x1b[2;3H\x1b[%smA\x1b[0m", c.sgr);
        Feed(text);
        ExpectGlyph(2, 1, 'A', c.fg, c.bg);
        // 60 is the whole 6 x 10 cell, so the neighbours on both sides must be pure background; a
        // colour or glyph that spills over its cell shows up here.
        EXPECT_EQ(CountInk(Cell(1, 1), kTestBack), 60);
        EXPECT_EQ(CountInk(Cell(3, 1), kTestBack), 60);
    }
}

struct UnderlineCase { int font; int row; };

TEST_F(RenderTerminalTest, UnderlineLiesAtTheFontsOffset)
{
    // The row is the cell height less the font's underline offset of 2: 10 - 2 = 8 and 16 - 2 =
    // 14.
    const UnderlineCase cases[] = { {1, 8}, {2, 14} };
    for (const UnderlineCase& c : cases) {
        SCOPED_TRACE(c.font);
        Open(RenderOptions(c.font));
        // The second A follows the reset and must come out without the line, which shows that the
        // underline ends with its own cell.
        Feed("\x1b[4mA\x1b[0mA");
        BYTE text = Index(kTestText), back = Index(kTestBack);
        for (int y = 0; y < m_term->m_cyCell; y++)
            for (int x = 0; x < m_term->m_cxCell; x++)
                ASSERT_EQ(Pixel(x, y), (y == c.row || StripInk('A', x, y)) ? text : back)
                    << x << "," << y;
        ExpectGlyph(1, 0, 'A', kTestText, kTestBack);
    }
}

enum LineShape { HORIZONTAL, VERTICAL, UPPER_LEFT_CORNER };

// at: the one row or column of the line where it is known exactly (the
// unstretched 8 x 16 glyphs), -1 where it is stretched.
struct LineDrawCase { int font; char c; LineShape shape; int at; };

// Along one axis of a cell (ink per row or per column): every line is
// empty or full, at least one is full, and the full ones lie at at, or in
// the middle half when at is -1.
void ExpectStraightLine(const int* ink, int n, int full, int at)
{
    int lines = 0;
    for (int i = 0; i < n; i++) {
        EXPECT_TRUE(ink[i] == 0 || ink[i] == full) << i;
        if (ink[i] == full) {
            lines++;
            // For n = 10 the middle half is 2 to 6 (10 / 4 = 2, 30 / 4 = 7, the end left out); for
            // n = 6 it is 1 to 3.
            EXPECT_TRUE(at < 0 ? (i >= n / 4 && i < n * 3 / 4) : i == at) << i;
        }
    }
    EXPECT_GE(lines, 1);
}

TEST_F(RenderTerminalTest, LineDrawingGlyphFillsTheCell)
{
    const LineDrawCase cases[] = {
        {1, 'q', HORIZONTAL, -1}, {1, 'x', VERTICAL, -1}, {1, 'l', UPPER_LEFT_CORNER, -1},
        {2, 'q', HORIZONTAL, 7}, {2, 'x', VERTICAL, 3}, {2, 'l', UPPER_LEFT_CORNER, -1},
    };
    for (const LineDrawCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "font " << c.font << " " << c.c);
        Open(RenderOptions(c.font));
        // ESC ( 0 selects the line drawing set, and the question mark at index 3 only keeps the
        // place for the character of the case.
        char text[] = "\x1b(0?";
        text[3] = c.c;
        Feed(text);
        int cx = m_term->m_cxCell, cy = m_term->m_cyCell;
        RECT cell = Cell(0, 0);
        // The two counts add up to the cell only if no pixel has a third colour, so a stretched
        // glyph may not bring in blended shades.
        EXPECT_EQ(CountInk(cell, kTestText) + CountInk(cell, kTestBack), cx * cy);
        // Just large enough for the larger of the two cells, 8 x 16; a case with a bigger font
        // needs bigger arrays.
        int rows[16], cols[8];
        InkProfile(cell, kTestText, rows, cols);
        switch (c.shape) {
        case HORIZONTAL:
            ExpectStraightLine(rows, cy, cx, c.at);
            break;
        case VERTICAL:
            ExpectStraightLine(cols, cx, cy, c.at);
            break;
        case UPPER_LEFT_CORNER:
            // The corner's arms run right and down to meet the neighbouring cells, so ink reaches
            // the last row and column but not the first ones.
            EXPECT_GT(rows[cy - 1], 0);
            EXPECT_GT(cols[cx - 1], 0);
            EXPECT_EQ(rows[0], 0);
            EXPECT_EQ(cols[0], 0);
            break;
        }
    }
}

TEST_F(RenderTerminalTest, InvertAreaTogglesABlinkingCell)
{
    Open(RenderOptions(1));
    Feed("\x1b[5mA\x1b[0mB");
    EXPECT_GE(TakeBlinkPosts(), 1);
    // Two cells of 6 x 10, so that the untouched neighbour is watched together with the inverted
    // cell.
    BYTE before[10][12];
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 12; x++)
            before[y][x] = Pixel(x, y);
    RECT cell = Cell(0, 0);
    m_term->InvertArea(&cell);
    // Inverting complements the palette index itself, not the colour: index 0 becomes 255. The
    // cast is needed because ~ works on int.
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 12; x++)
            ASSERT_EQ(Pixel(x, y), x < 6 ? (BYTE)~before[y][x] : before[y][x]) << x << "," << y;
    // A complement taken twice gives the first value back, so the same call also removes the
    // inversion.
    m_term->InvertArea(&cell);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 12; x++)
            ASSERT_EQ(Pixel(x, y), before[y][x]) << x << "," << y;
}

// Whole-line redraws must give what the cell-by-cell drawing gave.
TEST_F(RenderTerminalTest, RedrawReproducesTheDrawnLine)
{
    const int fonts[] = { 1, 2 };
    for (int font : fonts) {
        SCOPED_TRACE(font);
        Open(RenderOptions(font));
        // Bold colour, underline, line drawing, reverse and blink stand side by side, so the
        // redraw has to split the line wherever the attribute changes.
        Feed("a\x1b[1;31mb\x1b[4mc\x1b[0m\x1b(0qxl\x1b(Bd\x1b[7me\x1b[0m \x1b[5mf\x1b[0m");
        int cy = m_term->m_cyCell;
        static BYTE drawn[16][240];
        for (int y = 0; y < cy; y++)
            for (int x = 0; x < 240; x++)
                drawn[y][x] = Pixel(x, y);
        // The row is wiped first; otherwise pixels left from Feed would match even if RenderLines
        // drew nothing.
        PatBlt(m_term->m_pBackBuffer->m_hDC, 0, 0, 240, cy, BLACKNESS);
        m_term->RenderLines(0, 0);
        for (int y = 0; y < cy; y++)
            for (int x = 0; x < 240; x++)
                ASSERT_EQ(Pixel(x, y), drawn[y][x]) << x << "," << y;
    }
}

TEST_F(RenderTerminalTest, PaintCopiesOnlyTheRectangle)
{
    Open(RenderOptions(1));
    Feed("AB");
    HDC screen = GetDC(NULL);
    HDC target = CreateCompatibleDC(screen);
    // The bitmap is made for the screen DC, since a new memory DC holds a monochrome bitmap and
    // one made for it would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 240, 100);
    ReleaseDC(NULL, screen);
    HGDIOBJ old = SelectObject(target, bitmap);
    // Green marks the pixels that Paint has not touched.
    const COLORREF green = RGB(0, 0xFF, 0);
    HBRUSH brush = CreateSolidBrush(green);
    RECT all = { 0, 0, 240, 100 };
    FillRect(target, &all, brush);
    DeleteObject(brush);

    RECT r = Cell(1, 0);
    m_term->Paint(target, &r);
    // Cell (1, 0) covers x 6 to 11 and y 0 to 9, so 14 x 12 pixels also take in some to its left,
    // to its right and below.
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 14; x++) {
            const RGBQUAD& q = m_term->m_pBackBuffer->m_colors[Pixel(x, y)];
            bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            ASSERT_EQ(GetPixel(target, x, y),
                      inside ? RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) : green)
                << x << "," << y;
        }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(target, old);
    DeleteObject(bitmap);
    DeleteDC(target);
}

struct NearestCase { COLORREF color; int count; int expected; };

TEST_F(RenderTerminalTest, NearestPaletteIndex)
{
    Open(RenderOptions(1));
    // On a tie the lowest index wins: 230 is 25 away from both 205 and 255 and gives 1, not 9. A
    // count of 9 ends at index 8, which puts the bright red at 9 out of reach, and a count of zero
    // or less gives 0.
    const NearestCase cases[] = {
        {RGB(0xFF, 0xFF, 0xFF), 18, 15},    // also entry 16, the text colour
        {kTestBack, 18, 17},                // only the background copy
        {kTestBack, 16, 0},                 // black is nearest among the 16
        {RGB(0xF0, 0x00, 0x00), 16, 9},
        {RGB(230, 0, 0), 16, 1},            // as near to CD0000 as to FF0000
        {RGB(0xFF, 0x00, 0x00), 9, 1},      // only the first count entries
        {RGB(0xFF, 0x00, 0x00), 0, 0},
        {RGB(0xFF, 0x00, 0x00), -3, 0},
    };
    for (const NearestCase& c : cases)
        EXPECT_EQ(m_term->NearestPaletteIndex(c.color, c.count), c.expected)
            << std::hex << c.color << std::dec << " of " << c.count;
}

}  // namespace
