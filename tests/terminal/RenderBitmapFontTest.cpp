/*
 * Checks the built-in bitmap fonts from their size table and strip resources to the pixels they
 * draw, and the bell sound resource as well. The fixture supplies a back buffer with known text
 * and background colours, whose palette indexes the drawing tests compare against. A CBitmapFont
 * has to be loaded before it measures or draws; its own DC then holds the strip, which lets a test
 * compare a drawn cell with its source.
 */
#include "platform/win32.h"
#include <cstring>
#include "gtest_wrap.h"
#include "RenderTestSupport.h"
#include "resources/resource.h"
#include "terminal/BackBuffer.h"
#include "terminal/BitmapFont.h"

namespace {

const COLORREF kText = RGB(0xFF, 0xFF, 0x00);
const COLORREF kBack = RGB(0x00, 0x00, 0x80);

struct InfoCase { int n; int result; DWORD id, charset, cx, cy, underline; };

TEST(RenderBitmapFont, InfoTable)
{
    const InfoCase cases[] = {
        {0, 0, 131, 0, 6, 10, 2},
        {1, 1, 202, 0, 8, 16, 2},
    };
    for (const InfoCase& c : cases) {
        BitmapFontInfo info = {};
        // The result for a valid font is its own number, so 0 means font 0 and not failure.
        EXPECT_EQ(GetBitmapFontInfo(c.n, &info), c.result);
        EXPECT_EQ(info.resourceId, c.id);
        EXPECT_EQ(info.charset, c.charset);
        EXPECT_EQ(info.cellWidth, c.cx);
        EXPECT_EQ(info.cellHeight, c.cy);
        EXPECT_EQ(info.underlineOffset, c.underline);
    }
    BitmapFontInfo untouched = { 7, 7, 7, 7, 7 };
    // -1 asks for the number of fonts, while a number past the end gives -1. The 7 that stays
    // behind shows that neither call wrote the resource id.
    EXPECT_EQ(GetBitmapFontInfo(-1, &untouched), 2);
    EXPECT_EQ(GetBitmapFontInfo(2, &untouched), -1);
    EXPECT_EQ(untouched.resourceId, 7u);
    EXPECT_EQ(GetBitmapFontCount(), 2);
}

TEST(RenderBitmapFont, PointSizeAndCharsetFollowTheScreen)
{
    HDC screen = GetDC(NULL);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    // Pixel height to points, rounded down: at 96 dpi, 10 * 72 / 96 gives 7 and 16 * 72 / 96 gives
    // 12.
    EXPECT_EQ(GetBitmapFontPointSize(0), 10 * 72 / dpi);
    EXPECT_EQ(GetBitmapFontPointSize(1), 16 * 72 / dpi);
    EXPECT_EQ(GetBitmapFontPointSize(2), 0);
    EXPECT_EQ(GetBitmapFontPointSize(-1), 0);
    EXPECT_EQ(GetBitmapFontCharset(1), 0);
    EXPECT_EQ(GetBitmapFontCharset(5), 0);

    CBitmapFont font;
    ASSERT_TRUE(font.Load(1));
    EXPECT_EQ(font.GetPointSize(), 16 * 72 / dpi);
    EXPECT_EQ(font.GetCharset(), 0);
}

struct StripCase { int id; int width, height; };

TEST(RenderBitmapFont, ResourcesAreOneBitStrips)
{
    // Each font strip is one row of 224 glyphs, 1344 / 6 and 1792 / 8, which is 256 less the 32
    // control characters. The line drawing strip has 248 / 8 = 31 cells.
    const StripCase cases[] = {
        {IDB_FONT_6X10, 1344, 10}, {IDB_FONT_8X16, 1792, 16}, {IDB_LINE_DRAWING, 248, 16},
    };
    for (const StripCase& c : cases) {
        HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(c.id));
        ASSERT_NE(bitmap, nullptr) << c.id;
        BITMAP info;
        ASSERT_EQ(GetObjectW(bitmap, sizeof(info), &info), (int)sizeof(info));
        EXPECT_EQ(info.bmWidth, c.width) << c.id;
        EXPECT_EQ(info.bmHeight, c.height) << c.id;
        EXPECT_EQ(info.bmBitsPixel, 1) << c.id;
        DeleteObject(bitmap);
    }
}

TEST(RenderBitmapFont, BellIsAWaveResource)
{
    HRSRC found = FindResourceW(NULL, MAKEINTRESOURCEW(IDW_BELL), L"WAVE");
    ASSERT_NE(found, nullptr);
    const char* data = static_cast<const char*>(LockResource(LoadResource(NULL, found)));
    ASSERT_NE(data, nullptr);
    EXPECT_GT(SizeofResource(NULL, found), 1000u);
    // A RIFF file starts with its tag and a four-byte length, so the form type stands at offset 8.
    EXPECT_EQ(memcmp(data, "RIFF", 4), 0);
    EXPECT_EQ(memcmp(data + 8, "WAVE", 4), 0);
}

TEST(RenderBitmapFont, LoadKeepsTheSameFontAndReleasesOnBadNumber)
{
    CBitmapFont font;
    SIZE size;
    // Without a font the call fails but still sets the size to zero, so a caller never reads the
    // uninitialised value.
    EXPECT_FALSE(font.GetTextExtent("abc", &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);

    ASSERT_TRUE(font.Load(0));
    HDC dc = font.m_hDC;
    ASSERT_TRUE(font.Load(0));
    // The same DC shows that loading the current font again does not rebuild it.
    EXPECT_EQ(font.m_hDC, dc);
    EXPECT_TRUE(font.GetTextExtent("abc", &size));
    EXPECT_EQ(size.cx, 18);
    EXPECT_EQ(size.cy, 10);

    // A bad number does more than fail: it drops the font loaded before, and the object is back in
    // its unloaded state.
    EXPECT_FALSE(font.Load(2));
    EXPECT_EQ(font.m_info.resourceId, 0u);
    EXPECT_EQ(font.m_hDC, nullptr);
    EXPECT_FALSE(font.GetTextExtent("abc", &size));
}

// Draws into a back buffer with known colours.
class RenderBitmapFontDraw : public ::testing::Test
{
protected:
    RenderBitmapFontDraw() : m_buffer(64, 32) {}
    void SetUp() override
    {
        ASSERT_NE(m_buffer.m_hDC, nullptr);
        SetTextColor(m_buffer.m_hDC, kText);
        SetBkColor(m_buffer.m_hDC, kBack);
        // The buffer stores palette indexes, so both colours are looked up once. They must differ,
        // or ink could not be told from background.
        m_text = NearestTableIndex(&m_buffer, kText);
        m_back = NearestTableIndex(&m_buffer, kBack);
        ASSERT_NE(m_text, m_back);
    }

    CBackBuffer m_buffer;
    BYTE m_text, m_back;
};

TEST_F(RenderBitmapFontDraw, GlyphComesFromItsPlaceInTheStrip)
{
    CBitmapFont font;
    ASSERT_TRUE(font.Load(0));
    const BYTE a = 0x41;
    font.DrawString(m_buffer.m_hDC, 12, 5, &a, 1);
    int ink = 0;
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 6; x++) {
            // The strip starts at 0x20, so the glyph lies at (0x41 - 0x20) * 6 = 198. Black in the
            // strip is ink and takes the text colour; the rest takes the background colour.
            bool stripInk = GetPixel(font.m_hDC, 198 + x, y) == RGB(0, 0, 0);
            ink += stripInk;
            EXPECT_EQ(BackBufferPixel(&m_buffer, 12 + x, 5 + y), stripInk ? m_text : m_back)
                << x << "," << y;
        }
    // Without this, a blank glyph in the strip would pass every comparison above.
    EXPECT_GT(ink, 10);
    // Nothing outside the cell.
    EXPECT_EQ(BackBufferPixel(&m_buffer, 18, 5), 0);
    EXPECT_EQ(BackBufferPixel(&m_buffer, 11, 5), 0);
}

TEST_F(RenderBitmapFontDraw, ControlBytesShowTheBlankGlyph)
{
    CBitmapFont font;
    ASSERT_TRUE(font.Load(0));
    // Bytes below 0x20 have no place in the strip; 0x10 would lie at -96. Each still takes up a
    // cell, and the zero byte does not end the string, as the length is passed.
    const BYTE text[] = { 0x10, 0x00, 0x1F };
    font.DrawString(m_buffer.m_hDC, 0, 0, text, 3);
    RECT cells = { 0, 0, 18, 10 };
    EXPECT_EQ(CountPixels(&m_buffer, cells, m_back), 18 * 10);
}

struct UnderlineCase { int font; int x; int y; int lineY; int lineEnd; };

TEST_F(RenderBitmapFontDraw, UnderlineRunsUnderEveryCellAtTheOffset)
{
    const UnderlineCase cases[] = {
        {1, 0, 0, 14, 24},  // 3 cells of 8 x 16: y = 16 - 2
        {0, 5, 3, 11, 23},  // 3 cells of 6 x 10 from (5, 3): y = 3 + 10 - 2
    };
    for (const UnderlineCase& c : cases) {
        CBitmapFont font;
        ASSERT_TRUE(font.Load(c.font));
        font.SetUnderline(TRUE);
        // The cases share one buffer, and the first one covers (23, 11), the very pixel the second
        // expects to be untouched.
        PatBlt(m_buffer.m_hDC, 0, 0, 64, 32, BLACKNESS);
        // Blanks have no ink of their own, so any text colour found belongs to the line.
        const BYTE blanks[] = { ' ', ' ', ' ' };
        font.DrawString(m_buffer.m_hDC, c.x, c.y, blanks, 3);
        int cy = font.GetCellHeight();
        for (int y = c.y; y < c.y + cy; y++)
            for (int x = c.x; x < c.lineEnd; x++)
                EXPECT_EQ(BackBufferPixel(&m_buffer, x, y), y == c.lineY ? m_text : m_back)
                    << "font " << c.font << " at " << x << "," << y;
        // lineEnd is the first column past the third cell: 0 + 3 * 8 = 24 and 5 + 3 * 6 = 23.
        EXPECT_EQ(BackBufferPixel(&m_buffer, c.lineEnd, c.lineY), 0);
    }
}

TEST_F(RenderBitmapFontDraw, UnloadedFontDrawsNothing)
{
    CBitmapFont font;
    const BYTE a = 'A';
    font.DrawString(m_buffer.m_hDC, 0, 0, &a, 1);
    RECT cell = { 0, 0, 8, 16 };
    EXPECT_EQ(CountPixels(&m_buffer, cell, 0), 8 * 16);
}

}  // namespace
