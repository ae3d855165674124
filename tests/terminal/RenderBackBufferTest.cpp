#include "platform/win32.h"
#include "gtest_wrap.h"
#include "RenderTestSupport.h"
#include "terminal/BackBuffer.h"

namespace {

TEST(RenderBackBuffer, HeaderIsBottomUpEightBit)
{
    CBackBuffer buffer(30, 7);
    ASSERT_NE(buffer.m_hDC, nullptr);
    ASSERT_NE(buffer.m_pBits, nullptr);
    EXPECT_EQ(buffer.m_header.biSize, 40u);
    EXPECT_EQ(buffer.m_header.biWidth, 30);
    EXPECT_EQ(buffer.m_header.biHeight, 7);
    EXPECT_EQ(buffer.m_header.biPlanes, 1);
    EXPECT_EQ(buffer.m_header.biBitCount, 8);
    EXPECT_EQ(buffer.m_header.biCompression, (DWORD)BI_RGB);
    EXPECT_EQ(buffer.m_header.biSizeImage, 32u * 7);
    EXPECT_EQ(buffer.m_header.biClrUsed, 0u);
}

struct TableCase { int index; BYTE first, second, third; };

// The entries as stored: (red, green, blue, 0) quadruples handed over as
// they are, so the DIB reads the first byte as blue.
TEST(RenderBackBuffer, ColourTableHoldsTheHalftoneEntries)
{
    const TableCase cases[] = {
        {0, 0x00, 0x00, 0x00}, {1, 0x80, 0x00, 0x00}, {4, 0x00, 0x00, 0x80},
        {7, 0xC0, 0xC0, 0xC0}, {9, 0xA6, 0xCA, 0xF0},
        {10, 0x2C, 0x00, 0x00},     // the cube starts after 000000
        {15, 0x00, 0x2C, 0x00},     // first byte varies fastest
        {222, 0xFF, 0xFF, 0xFF},    // the cube's last entry
        {223, 0x11, 0x11, 0x11}, {245, 0xFF, 0xFF, 0xFF},
        {246, 0xFF, 0xFB, 0xF0}, {247, 0xA0, 0xA0, 0xA4}, {249, 0xFF, 0x00, 0x00},
        {254, 0x00, 0xFF, 0xFF}, {255, 0xFF, 0xFF, 0xFF},
    };
    CBackBuffer buffer(8, 8);
    for (const TableCase& c : cases) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&buffer.m_colors[c.index]);
        EXPECT_EQ(bytes[0], c.first) << c.index;
        EXPECT_EQ(bytes[1], c.second) << c.index;
        EXPECT_EQ(bytes[2], c.third) << c.index;
        EXPECT_EQ(bytes[3], 0) << c.index;
    }
}

TEST(RenderBackBuffer, CubeLeavesOutTheColoursListedElsewhere)
{
    CBackBuffer buffer(8, 8);
    for (int i = 10; i <= 222; i++) {
        const BYTE* b = reinterpret_cast<const BYTE*>(&buffer.m_colors[i]);
        bool black = b[0] == 0 && b[1] == 0 && b[2] == 0;
        bool silver = b[0] == 0xC0 && b[1] == 0xC0 && b[2] == 0xC0;
        bool aqua = b[0] == 0 && b[1] == 0xFF && b[2] == 0xFF;
        EXPECT_FALSE(black || silver || aqua) << i;
    }
}

TEST(RenderBackBuffer, GdiDrawsTheNearestEntryBottomUp)
{
    const COLORREF colors[] = { RGB(0xCD, 0, 0), RGB(0, 0, 0x40), RGB(0xE5, 0xE5, 0xE5),
                                RGB(0xF0, 0xCA, 0xA6) };
    CBackBuffer buffer(16, 4);
    ASSERT_NE(buffer.m_hDC, nullptr);
    for (COLORREF c : colors) {
        SetPixelV(buffer.m_hDC, 3, 0, c);
        GdiFlush();
        // Row 0 of the picture is the last row of the bits.
        EXPECT_EQ(buffer.m_pBits[3 * 16 + 3], NearestTableIndex(&buffer, c)) << std::hex << c;
        EXPECT_EQ(BackBufferPixel(&buffer, 3, 0), NearestTableIndex(&buffer, c));
    }
    // Entry 9 is stored A6 CA F0 and read as blue A6, green CA, red F0.
    EXPECT_EQ(NearestTableIndex(&buffer, RGB(0xF0, 0xCA, 0xA6)), 9);
}

TEST(RenderBackBuffer, EmptySizeLeavesNoDC)
{
    CBackBuffer buffer(0, 0);
    EXPECT_EQ(buffer.m_hDC, nullptr);
    EXPECT_EQ(buffer.m_hDib, nullptr);
}

}  // namespace
