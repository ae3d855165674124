// The glyph and line-drawing copies, scrolls and inversions written straight
// into the back buffer against GDI's own BitBlt, ScrollDC and PatBlt: the
// same random stream drawn both ways leaves byte-identical back buffers.
#include "platform/win32.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "RenderTerminalFixture.h"
#include "terminal/BackBuffer.h"
#include "terminal/BitmapFont.h"
#include "terminal/MonoMask.h"

namespace {

// A stream of every kind of change the renderer draws: text in every
// colour and attribute, line drawing, cursor moves, scroll regions,
// insertion and deletion, erases and line feeds that scroll.
std::string RandomStream(unsigned seed, int pieces, bool doubleByte)
{
    unsigned state = seed;
    auto next = [&](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    static const char* const kControls[] = {
        "\r\n", "\n", "\x1b[K", "\x1b[1K", "\x1b[J", "\x1b(0", "\x1b(B", "\x0e", "\x0f",
        "\x1b[4h", "\x1b[4l", "\x1b[?7h", "\x1b[?7l", "\x1b[r", "\x1bM", "\x1b" "D", "\b",
        // Runs of line-drawing cells, redrawn whole when lines move.
        "\x1b(0lqqqqqqwqqqqqqqqqqk\x1b(B", "\x1b(0tqqnqqu\x1b[7mqqq\x1b[27m\x1b(B",
    };
    std::string out;
    char buffer[32];
    for (int i = 0; i < pieces; i++) {
        switch (next(8)) {
        case 0:
            snprintf(buffer, sizeof(buffer), "\x1b[%u;%uH", next(12) + 1, next(42) + 1);
            out += buffer;
            break;
        case 1:
            snprintf(buffer, sizeof(buffer), "\x1b[%u;%u;%um", next(10), 30 + next(8),
                     40 + next(8));
            out += buffer;
            break;
        case 2:
            out += kControls[next(sizeof(kControls) / sizeof(kControls[0]))];
            break;
        case 3:
            snprintf(buffer, sizeof(buffer), "\x1b[%u%c", next(4) + 1, "LM@PX"[next(5)]);
            out += buffer;
            break;
        case 4:
            snprintf(buffer, sizeof(buffer), "\x1b[%u;%ur", next(5) + 1, next(6) + 5);
            out += buffer;
            break;
        case 5:
            if (doubleByte) {
                out += "\x88\x9f\x93\xfa";
                break;
            }
            // fall through: a run of 8-bit text
        default:
            for (unsigned n = next(30); n > 0; n--)
                out += (char)(doubleByte ? 0x20 + next(0x5f) : 0x20 + next(0xe0));
            break;
        }
    }
    return out;
}

struct DirectCase {
    const char* name;
    int fontNumber;
    bool doubleByte;
    bool underline;
    int laterFont;      // the font the options switch to halfway, 0: none
};

}  // namespace

class RenderDirectTest : public RenderTerminalTest
{
protected:
    void TearDown() override
    {
        CMonoMask::s_bGdiOnly = FALSE;
        RenderTerminalTest::TearDown();
    }

    // The back buffer after the stream, with a few inverted areas, drawn
    // one way or the other.
    std::vector<BYTE> Draw(const DirectCase& c, const std::string& stream, BOOL gdiOnly)
    {
        CMonoMask::s_bGdiOnly = gdiOnly;
        TERMINAL_OPTIONS options = RenderOptions(c.fontNumber);
        options.underline = c.underline;
        if (c.doubleByte)
            CTermHarness::UseShiftJis(&options);
        Open(options, 41, 13);
        // Inverted areas, some across the edges, are drawn over and
        // scrolled by the second half of the stream.
        RECT areas[] = { { 0, 0, 13, 7 }, { 200, 100, 246, 130 }, { 30, 20, 31, 21 },
                         { 230, 120, 300, 200 }, { -5, -5, 3, 3 }, { 40, 0, 41, 130 } };
        size_t half = stream.size() / 2;
        for (size_t done = 0; done < stream.size(); done += 97) {
            if (done <= half && half < done + 97) {
                for (const RECT& r : areas)
                    m_term->InvertArea(&r);
                if (c.laterFont) {
                    TERMINAL_OPTIONS later = options;
                    later.fontNumber = c.laterFont;
                    m_term->ApplyFontAndColors(&later);
                }
            }
            m_term->Feed(m_owner, (const BYTE*)stream.data() + done,
                         (int)(stream.size() - done < 97 ? stream.size() - done : 97));
        }
        for (const RECT& r : areas)
            m_term->InvertArea(&r);
        GdiFlush();
        const CBackBuffer* b = m_term->m_pBackBuffer;
        const BYTE* bits = b->m_pBits;
        std::vector<BYTE> drawn(bits, bits + b->m_header.biSizeImage);
        // Then every line redrawn whole, in runs, after the last byte (the
        // second half of the result: rows past the bitmap's height).
        m_term->Lock();
        m_term->RenderLines(-1, -1);
        m_term->Unlock();
        GdiFlush();
        drawn.insert(drawn.end(), bits, bits + b->m_header.biSizeImage);
        return drawn;
    }
};

TEST_F(RenderDirectTest, DirectCopiesEqualGdisPixelForPixel)
{
    const DirectCase cases[] = {
        { "font 1", 1, false, false },
        { "font 2", 2, false, false },
        { "font 1, underlined", 1, false, true },
        { "font 2, Shift-JIS", 2, true, false },
        { "font 1, then font 2 during the session", 1, false, false, 2 },
        { "font 2, then font 1 during the session", 2, false, true, 1 },
    };
    for (const DirectCase& c : cases) {
        for (unsigned seed = 1; seed <= 3; seed++) {
            std::string stream = RandomStream(seed, 3000, c.doubleByte);
            std::vector<BYTE> direct = Draw(c, stream, FALSE);
            int width = m_term->m_pBackBuffer->m_header.biWidth;
            std::vector<BYTE> gdi = Draw(c, stream, TRUE);
            ASSERT_EQ(direct.size(), gdi.size()) << c.name;
            size_t at = 0;
            while (at < direct.size() && direct[at] == gdi[at])
                at++;
            int stride = ((width * 8 + 31) & ~31) / 8;
            EXPECT_EQ(direct.size(), at) << c.name << ", seed " << seed << ": first difference at row "
                                         << at / stride << " (from the bottom), column " << at % stride;
        }
    }
}

// Boxes of mixed line-drawing characters, at the right and bottom edges
// and with a colour change inside a run, drawn as printed and redrawn
// whole: one run per line against GDI's cell by cell.
TEST_F(RenderDirectTest, LineDrawingRunsEqualGdis)
{
    std::string stream = "\x1b[?7l";
    const int places[][2] = { { 1, 1 }, { 5, 30 }, { 12, 33 }, { 13, 1 }, { 13, 37 } };
    for (const auto& at : places) {
        char move[16];
        snprintf(move, sizeof(move), "\x1b[%d;%dH", at[0], at[1]);
        stream += move;
        stream += "\x1b(0lqwqkxtnu\x1b[31;44mvjmaq\x1b[0m`~fgy\x1b(B";
    }
    const DirectCase cases[] = { { "font 1", 1, false, false }, { "font 2", 2, false, true } };
    for (const DirectCase& c : cases) {
        std::vector<BYTE> direct = Draw(c, stream, FALSE);
        EXPECT_TRUE(direct == Draw(c, stream, TRUE)) << c.name;
    }
}

namespace {

struct EdgeCase {
    const char* name;
    RECT rect;
    int dx, dy;     // a scroll; 0, 0 inverts the rectangle
};

// A back buffer of 37 x 23 pixels (rows padded to 40 bytes) with a pattern
// in every byte, the padding included.
void FillPattern(CBackBuffer* b)
{
    int stride = ((b->m_header.biWidth * 8 + 31) & ~31) / 8;
    for (int i = 0; i < stride * b->m_header.biHeight; i++)
        b->m_pBits[i] = (BYTE)(i * 7 + i / stride);
}

std::vector<BYTE> AfterEdgeCase(const EdgeCase& c, BOOL gdiOnly)
{
    CMonoMask::s_bGdiOnly = gdiOnly;
    CBackBuffer b(37, 23);
    if (b.m_hDC == NULL)
        return std::vector<BYTE>();
    FillPattern(&b);
    if (c.dx == 0 && c.dy == 0)
        b.Invert(&c.rect);
    else
        b.Scroll(&c.rect, c.dx, c.dy);
    GdiFlush();
    CMonoMask::s_bGdiOnly = FALSE;
    return std::vector<BYTE>(b.m_pBits, b.m_pBits + b.m_header.biSizeImage);
}

}  // namespace

// Rectangles across every edge, beyond the bitmap and moves longer than
// it: the direct writes touch what GDI touches and nothing else, the row
// padding and the bytes past the bitmap included.
TEST_F(RenderDirectTest, ScrollsAndInversionsAtTheEdgesEqualGdis)
{
    const EdgeCase cases[] = {
        { "scroll up, whole bitmap", { 0, 0, 37, 23 }, 0, -10 },
        { "scroll down, whole bitmap", { 0, 0, 37, 23 }, 0, 10 },
        { "scroll right, one row, past the right edge", { 5, 10, 60, 20 }, 6, 0 },
        { "scroll left, across the left edge", { -8, 0, 20, 23 }, -3, 0 },
        { "scroll past the bottom edge", { 0, 15, 37, 40 }, 0, 4 },
        { "scroll further than the area", { 0, 0, 37, 23 }, 0, -30 },
        { "scroll diagonally", { 3, 3, 30, 20 }, 5, -2 },
        { "scroll outside the bitmap", { 40, 30, 60, 50 }, 0, -5 },
        { "scroll of an empty area", { 10, 10, 10, 20 }, 0, -5 },
        { "invert inside", { 2, 3, 30, 9 }, 0, 0 },
        { "invert across every edge", { -4, -4, 50, 40 }, 0, 0 },
        { "invert a single pixel at the corner", { 36, 22, 37, 23 }, 0, 0 },
        { "invert outside the bitmap", { 37, 0, 60, 23 }, 0, 0 },
        { "invert an empty rectangle", { 5, 5, 5, 9 }, 0, 0 },
    };
    for (const EdgeCase& c : cases) {
        std::vector<BYTE> direct = AfterEdgeCase(c, FALSE);
        ASSERT_FALSE(direct.empty()) << c.name;
        EXPECT_TRUE(direct == AfterEdgeCase(c, TRUE)) << c.name;
    }
}

// A back buffer without a bitmap (zero-sized, or one whose creation
// failed) is drawn, scrolled and inverted into without harm.
TEST_F(RenderDirectTest, ABackBufferWithoutBitmapTakesEveryDrawing)
{
    const int sizes[][2] = { { 0, 0 }, { 0, 50 }, { 50, 0 } };
    for (const auto& size : sizes) {
        Open(RenderOptions(1), 41, 13);
        delete m_term->m_pBackBuffer;
        m_term->m_pBackBuffer = new CBackBuffer(size[0], size[1]);
        RECT area = { 0, 0, 246, 130 };
        m_term->m_pBackBuffer->Scroll(&area, 0, -10);
        m_term->m_pBackBuffer->Invert(&area);
        m_term->InvertArea(&area);
        Feed(RandomStream(7, 500, false).c_str());
        EXPECT_EQ(NULL, m_term->m_pBackBuffer->m_hDC);
    }
    Open(RenderOptions(1), 41, 13);
    delete m_term->m_pBackBuffer;
    m_term->m_pBackBuffer = NULL;
    RECT area = { 0, 0, 246, 130 };
    m_term->InvertArea(&area);
    Feed(RandomStream(8, 500, false).c_str());
    SUCCEED();
}

namespace {

struct FillCase {
    const char* name;
    RECT rect;
    COLORREF color;
};

std::vector<BYTE> AfterFill(const FillCase& c, BOOL gdiOnly)
{
    CMonoMask::s_bGdiOnly = gdiOnly;
    CBackBuffer b(37, 23);
    if (b.m_hDC == NULL)
        return std::vector<BYTE>();
    FillPattern(&b);
    b.Fill(&c.rect, c.color);
    GdiFlush();
    CMonoMask::s_bGdiOnly = FALSE;
    return std::vector<BYTE>(b.m_pBits, b.m_pBits + b.m_header.biSizeImage);
}

}  // namespace

// Background fills at and beyond the edges, in colours of the table and
// between its entries: the direct fill leaves what FillRect leaves.
TEST_F(RenderDirectTest, FillsAtTheEdgesEqualGdis)
{
    const FillCase cases[] = {
        { "whole bitmap, black", { 0, 0, 37, 23 }, RGB(0, 0, 0) },
        { "inside, a table colour", { 3, 4, 20, 9 }, RGB(0xC0, 0xC0, 0xC0) },
        { "across every edge, white", { -5, -5, 50, 40 }, RGB(0xFF, 0xFF, 0xFF) },
        { "the last row and column", { 36, 0, 37, 23 }, RGB(0xCD, 0x00, 0xCD) },
        { "a colour between entries", { 0, 10, 37, 23 }, RGB(0x12, 0x34, 0x56) },
        { "another between entries", { 1, 1, 30, 20 }, RGB(0x9A, 0x40, 0xE0) },
        { "outside the bitmap", { 37, 23, 60, 50 }, RGB(0, 0, 0xFF) },
        { "empty", { 8, 8, 8, 20 }, RGB(0, 0xFF, 0) },
    };
    for (const FillCase& c : cases) {
        std::vector<BYTE> direct = AfterFill(c, FALSE);
        ASSERT_FALSE(direct.empty()) << c.name;
        EXPECT_TRUE(direct == AfterFill(c, TRUE)) << c.name;
    }
}

// Only a live back buffer's DC is written straight into: a DC of another
// 8-bit bitmap, even one that took a destroyed back buffer's handle value,
// gets GDI's copy, and the destroyed back buffer is never found again.
TEST_F(RenderDirectTest, OnlyALiveBackBuffersDCIsWrittenStraight)
{
    CBitmapFont font;
    ASSERT_TRUE(font.Load(0));
    CBackBuffer* gone = new CBackBuffer(60, 20);
    HDC goneDC = gone->m_hDC;
    ASSERT_NE(goneDC, nullptr);
    EXPECT_EQ(gone, CBackBuffer::FromDC(goneDC));
    const BYTE text[] = "Abc";
    font.DrawString(goneDC, 0, 0, text, 3);
    delete gone;
    EXPECT_EQ(nullptr, CBackBuffer::FromDC(goneDC));

    // Plain 8-bit DIB sections with the back buffer's colour table; GDI
    // hands out handle values again, so the first DCs made may take it.
    CBackBuffer model(60, 20);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info;
    info.header = model.m_header;
    memcpy(info.colors, model.m_colors, sizeof(info.colors));
    std::vector<BYTE> drawn[2];
    for (int pass = 0; pass < 2; pass++) {
        CMonoMask::s_bGdiOnly = pass == 1;
        std::vector<HDC> made;
        HDC dc = NULL;
        for (int i = 0; i < 20 && dc != goneDC; i++) {
            dc = CreateCompatibleDC(NULL);
            made.push_back(dc);
        }
        void* bits = NULL;
        HBITMAP dib = CreateDIBSection(NULL, (BITMAPINFO*)&info, DIB_RGB_COLORS, &bits, NULL, 0);
        ASSERT_NE(dib, nullptr);
        HGDIOBJ old = SelectObject(dc, dib);
        memset(bits, 0x55, model.m_header.biSizeImage);
        SetTextColor(dc, RGB(0xFF, 0xFF, 0));
        SetBkColor(dc, RGB(0, 0, 0x80));
        EXPECT_EQ(nullptr, CBackBuffer::FromDC(dc));
        font.DrawString(dc, 2, 3, text, 3);
        GdiFlush();
        drawn[pass].assign((BYTE*)bits, (BYTE*)bits + model.m_header.biSizeImage);
        SelectObject(dc, old);
        DeleteObject(dib);
        for (HDC d : made)
            DeleteDC(d);
    }
    EXPECT_TRUE(drawn[0] == drawn[1]);
    // And the glyphs were drawn at all.
    EXPECT_NE(std::count(drawn[0].begin(), drawn[0].end(), (BYTE)0x55), (long)drawn[0].size());
}

// One font drawn into two back buffers in turn, in the same colours: each
// draw lands in its own bitmap, as GDI puts it.
TEST_F(RenderDirectTest, OneFontDrawsIntoTwoBackBuffersInTurn)
{
    CBitmapFont font;
    ASSERT_TRUE(font.Load(0));
    std::vector<BYTE> drawn[2][2];
    for (int pass = 0; pass < 2; pass++) {
        CMonoMask::s_bGdiOnly = pass == 1;
        CBackBuffer wide(60, 20), tall(30, 40);
        CBackBuffer* targets[2] = { &wide, &tall };
        for (CBackBuffer* b : targets) {
            ASSERT_NE(b->m_pBits, nullptr);
            memset(b->m_pBits, 0x55, b->m_header.biSizeImage);
            SetTextColor(b->m_hDC, RGB(0xFF, 0xFF, 0));
            SetBkColor(b->m_hDC, RGB(0, 0, 0x80));
        }
        const BYTE text[] = "AbcdefghijKLM";
        for (int i = 0; i < 12; i++)
            font.DrawString(targets[i % 2]->m_hDC, (i / 2) * 6 - 6, (i % 3) * 7, text + i, 1);
        GdiFlush();
        for (int t = 0; t < 2; t++)
            drawn[pass][t].assign(targets[t]->m_pBits,
                                  targets[t]->m_pBits + targets[t]->m_header.biSizeImage);
    }
    EXPECT_TRUE(drawn[0][0] == drawn[1][0]);
    EXPECT_TRUE(drawn[0][1] == drawn[1][1]);
}
