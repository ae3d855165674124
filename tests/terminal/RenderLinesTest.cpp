#include "platform/win32.h"
#include "RenderTerminalFixture.h"
#include "terminal/BackBuffer.h"

namespace {

const BYTE kPair[2] = { 0x88, 0x9F };     // one kanji in code page 932

// lineLength cells of 'B' (cell 20 a 'W'), one of them blinking; the view
// starts at column 20 and shows 40 columns.
struct VisibleCase { int lineLength; int blinkCell; int posts; };

TEST_F(RenderTerminalTest, RenderLinesDrawsOnlyTheVisibleCells)
{
    // Columns 20 to 60 are drawn, one more than the 40 that fit, as the cases 60 and 61 mark. A
    // blinking cell posts a request only when it is drawn, so the count tells whether it was
    // reached.
    const VisibleCase cases[] = {
        {100, 19, 0}, {100, 20, 1}, {100, 60, 1}, {100, 61, 0}, {100, 99, 0},
        {15, 10, 0},    // a line that ends left of the view draws nothing
    };
    for (const VisibleCase& c : cases) {
        SCOPED_TRACE(c.blinkCell);
        Open(RenderOptions(1));
        CTermLine* line = m_term->GetLine(0);
        ASSERT_NE(line, nullptr);
        line->SetLength(c.lineLength);
        for (int i = 0; i < c.lineLength; i++)
            line->chars[i] = i == 20 ? 'W' : 'B';
        line->attrs[c.blinkCell] |= ATTR_BLINK;
        m_term->m_nFirstColumn = 20;
        // Takes away requests posted so far, so that the next count belongs to RenderLines alone.
        TakeBlinkPosts();
        m_term->RenderLines(0, 0);
        EXPECT_EQ(TakeBlinkPosts(), c.posts);
        // The W stands in column 20, so finding it in cell 0 proves that the scroll offset was
        // applied. Its look is not checked in the case where it blinks itself.
        if (c.lineLength > 20 && c.blinkCell != 20) {
            ExpectGlyph(0, 0, 'W', kTestText, kTestBack);
        } else if (c.lineLength <= 20) {
            EXPECT_EQ(CountInk(Cell(0, 0, 40), kTestBack), 240 * 10);
        }
    }
}

// A blinking draw asks for the timer once while its request waits in the
// window's queue, and again once the window has taken it.
TEST_F(RenderTerminalTest, ABlinkingDrawAsksForTheTimerOncePerRequestTaken)
{
    Open(RenderOptions(1));
    Feed("\x1b[5mA\x1b[0m");
    EXPECT_EQ(TakeBlinkPosts(), 1);
    for (int i = 0; i < 3; i++)
        m_term->RenderLines(-1, -1);
    EXPECT_EQ(TakeBlinkPosts(), 0);
    m_term->BlinkRequestTaken();
    for (int i = 0; i < 3; i++)
        m_term->RenderLines(-1, -1);
    EXPECT_EQ(TakeBlinkPosts(), 1);
}

// A partial row at the bottom is cleared too; rows outside the band are
// left alone.
TEST_F(RenderTerminalTest, RenderLinesClearsItsBandToTheBackground)
{
    Open(RenderOptions(2));     // 8 x 16 cells in 240 x 100: 6 rows and 4 pixels
    // AB lands on row 0, row 1 stays empty and C lands on row 2.
    Feed("AB\r\n\r\nC");
    HDC dc = m_term->m_pBackBuffer->m_hDC;
    PatBlt(dc, 0, 0, 240, 100, WHITENESS);
    BYTE white = Pixel(0, 0);
    // Emptied first, so that the bounds afterwards are those of the band: rows 1 and 2 are y 16 to
    // 48.
    m_term->m_rcDirty = RECT();
    m_term->RenderLines(1, 2);
    // The white from PatBlt is still there, with no background pixel in it, so row 0 was not
    // cleared.
    EXPECT_EQ(CountInk(Cell(0, 0, 30), kTestBack), 0);
    EXPECT_EQ(Pixel(0, 0), white);
    EXPECT_EQ(CountInk(Cell(0, 1, 30), kTestBack), 240 * 16);
    ExpectGlyph(0, 2, 'C', kTestText, kTestBack);
    EXPECT_EQ(CountInk(Cell(1, 2, 29), kTestBack), 29 * 8 * 16);
    EXPECT_EQ(m_term->m_rcDirty.top, 16);
    EXPECT_EQ(m_term->m_rcDirty.bottom, 48);

    PatBlt(dc, 0, 0, 240, 100, WHITENESS);
    // -1 for both means the whole view, including the strip from 6 * 16 = 96 to 100 that is too
    // low for a row.
    m_term->RenderLines(-1, -1);
    ExpectGlyph(1, 0, 'B', kTestText, kTestBack);
    RECT partial = { 0, 96, 240, 100 };
    EXPECT_EQ(CountInk(partial, kTestBack), 240 * 4);
    EXPECT_EQ(m_term->m_rcDirty.bottom, 100);
}

int Area(const RECT& r)
{
    return (r.right - r.left) * (r.bottom - r.top);
}

TEST_F(RenderTerminalTest, UnderlinedRunUsesAnUnderlinedSystemFont)
{
    Open(SystemFontOptions(L"Liberation Mono"));
    ASSERT_NE(m_term->m_hFont, nullptr);
    Feed("b\x1b[4mb\x1b[0m");
    m_term->RenderLines(0, 0);
    int cx = m_term->m_cxCell, cy = m_term->m_cyCell;
    BYTE back = Index(kTestBack);
    int extra = 0;
    for (int y = 0; y < cy; y++)
        for (int x = 0; x < cx; x++) {
            // The same letter stands plain in cell 0 and underlined in cell 1. The second must
            // have all the ink of the first and at least cx - 1 pixels more, about the width of
            // the line.
            bool plain = Pixel(x, y) != back, underlined = Pixel(cx + x, y) != back;
            EXPECT_TRUE(underlined || !plain) << x << "," << y;
            extra += underlined && !plain;
        }
    EXPECT_GE(extra, cx - 1);
    // The plain attribute is in force again after the line.
    EXPECT_FALSE(m_term->m_options.underline);
    // Asks the font object itself, since the option could be reset while an underlined font stayed
    // in use.
    LOGFONTW lf;
    ASSERT_EQ(GetObjectW(m_term->m_hFont, sizeof(lf), &lf), (int)sizeof(lf));
    EXPECT_FALSE(lf.lfUnderline);
}

enum PairPath { PARSER, REDRAW, DRAW_GLYPH };

TEST_F(RenderTerminalTest, DoubleBytePairShowsInkWithACjkFace)
{
    const PairPath paths[] = { PARSER, REDRAW, DRAW_GLYPH };
    for (PairPath path : paths) {
        SCOPED_TRACE(path);
        TERMINAL_OPTIONS options = SystemFontOptions(L"WenQuanYi Micro Hei Mono");
        CTermHarness::UseShiftJis(&options);
        Open(options);
        ASSERT_NE(m_term->m_hFont, nullptr);
        WCHAR face[LF_FACESIZE];
        // GDI silently substitutes another face when the requested one is not installed; comparing
        // the name tells that apart from a drawing error.
        GetTextFaceW(m_term->m_pBackBuffer->m_hDC, LF_FACESIZE, face);
        EXPECT_EQ(lstrcmpW(face, L"WenQuanYi Micro Hei Mono"), 0);
        RECT pair = Cell(0, 0, 2);
        ASSERT_EQ(CountInk(pair, kTestBack), Area(pair));
        // DRAW_GLYPH calls the drawing method directly, PARSER goes through Feed, and REDRAW
        // overwrites what Feed drew and has RenderLines draw it again.
        if (path == DRAW_GLYPH) {
            m_term->DrawGlyph(0, 0, kPair);
        } else {
            Feed("\x88\x9F");
            if (path == REDRAW) {
                PatBlt(m_term->m_pBackBuffer->m_hDC, 0, 0, 240, 100, WHITENESS);
                m_term->RenderLines(-1, -1);
            }
        }
        // System fonts are drawn smoothed: ink is whatever is not background.
        EXPECT_GT(Area(pair) - CountInk(pair, kTestBack), 20);
    }
}

// With the view starting on the trail byte the pair is drawn from its lead
// byte one cell further left: its right half shows in the first cell.
TEST_F(RenderTerminalTest, ViewStartingOnATrailByteShowsTheRightHalfOfThePair)
{
    TERMINAL_OPTIONS options = SystemFontOptions(L"WenQuanYi Micro Hei Mono");
    CTermHarness::UseShiftJis(&options);
    Open(options);
    Feed("\x88\x9F");
    int cx = m_term->m_cxCell, cy = m_term->m_cyCell;
    static BYTE rightHalf[64][64];
    // The cell size depends on the system font, so these checks keep the loops inside the array.
    ASSERT_LE(cx, 64);
    ASSERT_LE(cy, 64);
    for (int y = 0; y < cy; y++)
        for (int x = 0; x < cx; x++)
            rightHalf[y][x] = Pixel(cx + x, y);
    RECT half = Cell(1, 0);
    // The right half must hold some ink, or the comparison below could be met by two blank cells.
    ASSERT_LT(CountInk(half, kTestBack), cx * cy);
    m_term->m_nFirstColumn = 1;
    m_term->RenderLines(0, 0);
    for (int y = 0; y < cy; y++)
        for (int x = 0; x < cx; x++)
            ASSERT_EQ(Pixel(x, y), rightHalf[y][x]) << x << "," << y;
}

TEST_F(RenderTerminalTest, RunInAnUnknownCodePageIsDrawnInTheSystemCodePage)
{
    TERMINAL_OPTIONS options = SystemFontOptions(L"Liberation Mono");
    options.codePage = 12345;
    Open(options);
    // The bytes are written straight into the line, so Feed plays no part and RenderLines alone
    // has to cope with the code page.
    CTermLine* line = m_term->GetLine(0);
    line->SetLength(2);
    line->chars[0] = 'H';
    line->chars[1] = 'I';
    m_term->RenderLines(0, 0);
    RECT run = Cell(0, 0, 2);
    EXPECT_GT(Area(run) - CountInk(run, kTestBack), 10);
}

}  // namespace
