/*
 * Reads pixels straight from the back buffer's bitmap memory, as colour-table indices, and finds
 * the index that stands for a given colour.
 */
#include "platform/win32.h"
#include "RenderTestSupport.h"
#include "terminal/BackBuffer.h"

BYTE BackBufferPixel(const CBackBuffer* buffer, int x, int y)
{
    // GDI may batch drawing calls, so pending ones must reach the bits before they are read.
    GdiFlush();
    // DIB rows are padded to four bytes: width 241 gives a stride of 244.
    int stride = (buffer->m_header.biWidth + 3) & ~3;
    return buffer->m_pBits[(buffer->m_header.biHeight - 1 - y) * stride + x];
}

BYTE NearestTableIndex(const CBackBuffer* buffer, COLORREF color)
{
    int best = 0, bestDistance = -1;
    for (int i = 0; i < 256; i++) {
        const RGBQUAD& q = buffer->m_colors[i];
        int dr = q.rgbRed - GetRValue(color);
        int dg = q.rgbGreen - GetGValue(color);
        int db = q.rgbBlue - GetBValue(color);
        int d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return (BYTE)best;
}

int CountPixels(const CBackBuffer* buffer, const RECT& rect, BYTE index)
{
    int n = 0;
    for (int y = rect.top; y < rect.bottom; y++)
        for (int x = rect.left; x < rect.right; x++)
            n += BackBufferPixel(buffer, x, y) == index;
    return n;
}
