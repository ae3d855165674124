// A terminal on a hidden owner window to draw with, and what its back
// buffer shows.
#pragma once
#include "platform/win32.h"
#include "gtest_wrap.h"
#include "RenderTestSupport.h"
#include "TermHarness.h"

const COLORREF kTestText = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kTestBack = RGB(0x00, 0x00, 0x40);

// White on dark blue with built-in font fontNumber - 1 (0: the system font).
TERMINAL_OPTIONS RenderOptions(int fontNumber);
// The same with the system font of that face, 9 points, code page 1252.
TERMINAL_OPTIONS SystemFontOptions(const WCHAR* face);

class RenderTerminalTest : public ::testing::Test
{
protected:
    RenderTerminalTest() : m_harness(NULL), m_owner(NULL), m_term(NULL) {}
    void TearDown() override;

    // A terminal on a hidden owner of columns x rows cells of 6 x 10
    // pixels, whatever its font; a terminal opened before is closed first.
    void Open(const TERMINAL_OPTIONS& options, int columns = 40, int rows = 10);
    void Close();
    void Feed(const char* text);
    BYTE Pixel(int x, int y) const;
    BYTE Index(COLORREF color) const;
    RECT Cell(int col, int row, int cells = 1) const;
    int CountInk(const RECT& rect, COLORREF color) const;
    // Removes the queued blink-timer requests and returns how many there were.
    int TakeBlinkPosts();
    // Whether the built-in font's strip has ink at (x, y) of the glyph of b.
    bool StripInk(BYTE b, int x, int y) const;
    // The cell shows glyph b of the built-in font in fg on bg.
    void ExpectGlyph(int col, int row, BYTE b, COLORREF fg, COLORREF bg) const;
    // Pixels of the colour in each row (rows[y]) and column (cols[x]) of a rectangle.
    void InkProfile(const RECT& rect, COLORREF color, int* rows, int* cols) const;

    CTermHarness* m_harness;
    HWND m_owner;
    CTerminal* m_term;
};
