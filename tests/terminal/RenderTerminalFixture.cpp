/*
 * Opens a terminal on a hidden window, feeds it bytes and reads back what it drew. Open must
 * succeed before the other helpers run, since they reach the terminal and its back buffer through
 * m_term. The harness owns the terminal and the window; m_term and m_owner only borrow them and
 * are cleared with it in Close. Colours are compared as colour-table indices, so two colours with
 * the same nearest entry look equal.
 */
#include "platform/win32.h"
#include "RenderTerminalFixture.h"
#include <cstring>
#include "terminal/BackBuffer.h"
#include "terminal/BitmapFont.h"
#include "terminal/SessionEvent.h"

TERMINAL_OPTIONS RenderOptions(int fontNumber)
{
    TERMINAL_OPTIONS o = CTermHarness::DefaultOptions();
    o.pointSize = 7;
    o.fontNumber = fontNumber;
    o.textColor = kTestText;
    o.backgroundColor = kTestBack;
    return o;
}

TERMINAL_OPTIONS SystemFontOptions(const WCHAR* face)
{
    TERMINAL_OPTIONS o = RenderOptions(0);
    lstrcpynW(o.faceName, face, 32);
    o.pointSize = 9;
    return o;
}

void RenderTerminalTest::TearDown()
{
    Close();
}

void RenderTerminalTest::Close()
{
    delete m_harness;
    m_harness = NULL;
    m_term = NULL;
    m_owner = NULL;
    // Drained last, so that requests still queued on this thread are not counted for the next
    // terminal.
    TakeBlinkPosts();
}

void RenderTerminalTest::Open(const TERMINAL_OPTIONS& options, int columns, int rows)
{
    Close();
    m_harness = new CTermHarness;
    ASSERT_NE(m_harness, nullptr);
    // A failed ASSERT leaves only Open; the harness is already in m_harness, so TearDown still
    // frees it.
    ASSERT_TRUE(m_harness->Create(columns, rows, options));
    m_term = m_harness->term;
    m_owner = m_harness->owner;
    ASSERT_NE(m_term->m_pBackBuffer, nullptr);
    ASSERT_NE(m_term->m_pBackBuffer->m_hDC, nullptr);
    ASSERT_TRUE(m_term->HasFont());
}

void RenderTerminalTest::Feed(const char* text)
{
    m_term->Feed(m_owner, reinterpret_cast<const BYTE*>(text), (int)strlen(text));
}

BYTE RenderTerminalTest::Pixel(int x, int y) const
{
    return BackBufferPixel(m_term->m_pBackBuffer, x, y);
}

BYTE RenderTerminalTest::Index(COLORREF color) const
{
    return NearestTableIndex(m_term->m_pBackBuffer, color);
}

RECT RenderTerminalTest::Cell(int col, int row, int cells) const
{
    // Right and bottom are exclusive: with 6 x 10 cells, Cell(2, 1) is 12, 10, 18, 20.
    RECT r = { col * m_term->m_cxCell, row * m_term->m_cyCell,
               (col + cells) * m_term->m_cxCell, (row + 1) * m_term->m_cyCell };
    return r;
}

int RenderTerminalTest::CountInk(const RECT& rect, COLORREF color) const
{
    return CountPixels(m_term->m_pBackBuffer, rect, Index(color));
}

int RenderTerminalTest::TakeBlinkPosts()
{
    int n = 0;
    MSG msg;
    // Other session events are removed as well, but only blink requests with lParam 1 count.
    while (PeekMessageW(&msg, NULL, WM_SESSION_EVENT, WM_SESSION_EVENT, PM_REMOVE))
        n += msg.wParam == SE_BLINK_TIMER && msg.lParam == 1;
    return n;
}

bool RenderTerminalTest::StripInk(BYTE b, int x, int y) const
{
    const CBitmapFont* font = m_term->m_pBitmapFont;
    // Glyphs lie side by side from byte 32 on, with black as ink: at width 6, 'A' (65) starts at x
    // = 33 * 6 = 198.
    return GetPixel(font->m_hDC, (b - 32) * font->GetCellWidth() + x, y) == RGB(0, 0, 0);
}

void RenderTerminalTest::ExpectGlyph(int col, int row, BYTE b, COLORREF fg, COLORREF bg) const
{
    ASSERT_NE(m_term->m_pBitmapFont, nullptr);
    BYTE text = Index(fg), back = Index(bg);
    // Colours that share one entry would let a blank cell pass for the glyph.
    ASSERT_NE(text, back);
    RECT cell = Cell(col, row);
    for (int y = 0; y < m_term->m_cyCell; y++)
        for (int x = 0; x < m_term->m_cxCell; x++)
            ASSERT_EQ(Pixel(cell.left + x, cell.top + y), StripInk(b, x, y) ? text : back)
                << "glyph " << (int)b << " at " << x << "," << y;
}

void RenderTerminalTest::InkProfile(const RECT& rect, COLORREF color, int* rows, int* cols) const
{
    BYTE index = Index(color);
    memset(rows, 0, (rect.bottom - rect.top) * sizeof(int));
    memset(cols, 0, (rect.right - rect.left) * sizeof(int));
    for (int y = rect.top; y < rect.bottom; y++)
        for (int x = rect.left; x < rect.right; x++)
            if (Pixel(x, y) == index) {
                rows[y - rect.top]++;
                cols[x - rect.left]++;
            }
}
