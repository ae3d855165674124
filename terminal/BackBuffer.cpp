#include "platform/win32.h"
#include "terminal/BackBuffer.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "terminal/MonoMask.h"

// The header and the colour table are handed to GDI as one BITMAPINFO.
static_assert(offsetof(CBackBuffer, m_colors)
              == offsetof(CBackBuffer, m_header) + sizeof(BITMAPINFOHEADER),
              "colour table must follow the header");

namespace {

// Entries are written as (red, green, blue, 0) byte quadruples and go to
// the DIB unchanged, so the DIB reads the first byte as blue.
void SetEntry(RGBQUAD* entry, DWORD rgb)
{
    BYTE* bytes = reinterpret_cast<BYTE*>(entry);
    bytes[0] = (BYTE)(rgb >> 16);
    bytes[1] = (BYTE)(rgb >> 8);
    bytes[2] = (BYTE)rgb;
    bytes[3] = 0;
}

const DWORD kFirstColors[10] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
    0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
};
const BYTE kCubeLevels[6] = { 0x00, 0x2C, 0x56, 0x87, 0xC0, 0xFF };
const BYTE kGreys[23] = {
    0x11, 0x18, 0x1E, 0x25, 0x2C, 0x34, 0x3C, 0x44, 0x4D, 0x56, 0x5F, 0x69,
    0x72, 0x7D, 0x92, 0x9D, 0xA8, 0xB4, 0xCC, 0xD8, 0xE5, 0xF2, 0xFF,
};
const DWORD kLastColors[10] = {
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
    0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The colours already among the first ten entries (and 00FFFF, a last one)
// are left out of the cube.
bool CubeSkips(DWORD rgb)
{
    return rgb == 0x000000 || rgb == 0xC0C0C0 || rgb == 0x00FFFF;
}

void FillHalftoneTable(RGBQUAD* colors)
{
    int n = 0;
    for (DWORD c : kFirstColors)
        SetEntry(&colors[n++], c);
    for (BYTE third : kCubeLevels)
        for (BYTE second : kCubeLevels)
            for (BYTE first : kCubeLevels) {
                DWORD rgb = ((DWORD)first << 16) | ((DWORD)second << 8) | third;
                if (!CubeSkips(rgb))
                    SetEntry(&colors[n++], rgb);
            }
    for (BYTE g : kGreys)
        SetEntry(&colors[n++], ((DWORD)g << 16) | ((DWORD)g << 8) | g);
    for (DWORD c : kLastColors)
        SetEntry(&colors[n++], c);
}

}  // namespace

CBackBuffer::CBackBuffer(int width, int height)
    : m_hDC(NULL), m_header(), m_hDib(NULL), m_hOldBitmap(NULL), m_pBits(NULL)
{
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biWidth = width;
    m_header.biHeight = height;
    m_header.biPlanes = 1;
    m_header.biBitCount = 8;
    m_header.biCompression = BI_RGB;
    m_header.biSizeImage = ((width * 8 + 31) & ~31) / 8 * height;
    FillHalftoneTable(m_colors);

    void* bits = NULL;
    m_hDib = CreateDIBSection(NULL, reinterpret_cast<BITMAPINFO*>(&m_header),
                              DIB_RGB_COLORS, &bits, NULL, 0);
    if (m_hDib == NULL)
        return;
    m_pBits = static_cast<BYTE*>(bits);
    m_hDC = CreateCompatibleDC(NULL);
    if (m_hDC == NULL) {
        DeleteObject(m_hDib);
        m_hDib = NULL;
        m_pBits = NULL;
        return;
    }
    m_hOldBitmap = (HBITMAP)SelectObject(m_hDC, m_hDib);
}

CBackBuffer::~CBackBuffer()
{
    if (m_hDC != NULL) {
        SelectObject(m_hDC, m_hOldBitmap);
        DeleteDC(m_hDC);
    }
    if (m_hDib != NULL)
        DeleteObject(m_hDib);
}

// The same switch as the glyph copies: the tests draw one way and the other.
BYTE* CBackBuffer::DirectBits()
{
    if (m_hDC == NULL || m_pBits == NULL || CMonoMask::s_bGdiOnly)
        return NULL;
    GdiFlush();
    return m_pBits;
}

// Row y counted from the top; the DIB is stored bottom-up.
BYTE* CBackBuffer::Row(int y) const
{
    int stride = ((m_header.biWidth * 8 + 31) & ~31) / 8;
    return m_pBits + (size_t)(m_header.biHeight - 1 - y) * stride;
}

BOOL CBackBuffer::ClipToBitmap(const RECT* rect, RECT* out) const
{
    RECT bounds = { 0, 0, m_header.biWidth, m_header.biHeight };
    RECT r = { rect->left < rect->right ? rect->left : rect->right,
               rect->top < rect->bottom ? rect->top : rect->bottom,
               rect->left < rect->right ? rect->right : rect->left,
               rect->top < rect->bottom ? rect->bottom : rect->top };
    return IntersectRect(out, &r, &bounds);
}

void CBackBuffer::Scroll(const RECT* area, int dx, int dy)
{
    if (DirectBits() == NULL) {
        ScrollDC(m_hDC, dx, dy, area, area, NULL, NULL);
        return;
    }
    // Every source pixel lies in the area cut to the bitmap, and so does
    // every destination pixel.
    RECT r, to;
    if (!ClipToBitmap(area, &r))
        return;
    to = r;
    OffsetRect(&to, dx, dy);
    if (!IntersectRect(&to, &to, &r))
        return;
    int width = to.right - to.left;
    if (dy <= 0) {
        for (int y = to.top; y < to.bottom; y++)
            memmove(Row(y) + to.left, Row(y - dy) + to.left - dx, width);
    } else {
        for (int y = to.bottom - 1; y >= to.top; y--)
            memmove(Row(y) + to.left, Row(y - dy) + to.left - dx, width);
    }
}

void CBackBuffer::Invert(const RECT* rect)
{
    if (DirectBits() == NULL) {
        PatBlt(m_hDC, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
               DSTINVERT);
        return;
    }
    // DSTINVERT on a palette bitmap inverts the index bits.
    RECT r;
    if (!ClipToBitmap(rect, &r))
        return;
    for (int y = r.top; y < r.bottom; y++) {
        BYTE* p = Row(y) + r.left;
        int n = r.right - r.left, i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t v;
            memcpy(&v, p + i, 8);
            v = ~v;
            memcpy(p + i, &v, 8);
        }
        for (; i < n; i++)
            p[i] = (BYTE)~p[i];
    }
}
