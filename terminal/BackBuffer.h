// The terminal's off-screen 8-bit bitmap.
#pragma once
#include "platform/win32.h"

// Owns a memory DC with the 8-bit bitmap selected into it; m_hDC is NULL when setup failed, so
// check it before drawing.
class CBackBuffer
{
public:
    CBackBuffer(int width, int height);
    ~CBackBuffer();

    HDC m_hDC;
    BITMAPINFOHEADER m_header;
    RGBQUAD m_colors[256];
    HBITMAP m_hDib;
    HBITMAP m_hOldBitmap;
    BYTE* m_pBits;
};
