// The terminal's off-screen 8-bit bitmap.
#pragma once
#include "platform/win32.h"

class CBackBuffer
{
public:
    CBackBuffer(int width, int height);
    ~CBackBuffer();

    // The pixels of area moved by (dx, dy), cut to area and the bitmap: what
    // ScrollDC does with area as both its scroll and clip rectangle.
    void Scroll(const RECT* area, int dx, int dy);
    // Every pixel of the rectangle inverted, as PatBlt DSTINVERT does.
    void Invert(const RECT* rect);

    HDC m_hDC;
    BITMAPINFOHEADER m_header;
    RGBQUAD m_colors[256];
    HBITMAP m_hDib;
    HBITMAP m_hOldBitmap;
    BYTE* m_pBits;

private:
    // The bits to write straight into, after GDI's queue has landed; NULL
    // when GDI must draw (no bitmap, or the tests' GDI-only switch).
    BYTE* DirectBits();
    BYTE* Row(int y) const;
    BOOL ClipToBitmap(const RECT* rect, RECT* out) const;
};
