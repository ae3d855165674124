#include "platform/win32.h"
#include "terminal/MonoMask.h"
#include <cstdint>
#include <cstring>

BOOL CMonoMask::s_bGdiOnly = FALSE;

CMonoMask::CMonoMask()
    : m_pPixels(NULL), m_pRow(NULL), m_nRowSize(0), m_nWidth(0), m_nHeight(0), m_pBits(NULL), m_nStride(0), m_cxTarget(0),
      m_cyTarget(0), m_index(), m_pBound(NULL), m_mapped(), m_nMapped(0), m_hProbeDC(NULL),
      m_hProbe(NULL), m_hProbeOld(NULL), m_pProbeBits(NULL), m_hSampleDC(NULL), m_hSample(NULL),
      m_hSampleOld(NULL)
{
}

CMonoMask::~CMonoMask()
{
    Release();
    delete[] m_pRow;
    ReleaseProbe();
}

BOOL CMonoMask::Load(HBITMAP mono)
{
    Release();
    BITMAP info;
    if (mono == NULL || GetObjectW(mono, sizeof(info), &info) != sizeof(info)
        || info.bmWidth < 1 || info.bmHeight < 1)
        return FALSE;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } format = {};
    format.header.biSize = sizeof(BITMAPINFOHEADER);
    format.header.biWidth = info.bmWidth;
    format.header.biHeight = -info.bmHeight;
    format.header.biPlanes = 1;
    format.header.biBitCount = 1;
    format.header.biCompression = BI_RGB;
    int stride = ((info.bmWidth + 31) & ~31) / 8;
    BYTE* bits = new BYTE[stride * info.bmHeight];
    // The spare bytes let PutCells read eight mask bytes at the last column.
    m_pPixels = new BYTE[info.bmWidth * info.bmHeight + 8]();
    HDC screen = GetDC(NULL);
    BOOL read = bits && m_pPixels && screen
        && GetDIBits(screen, mono, 0, info.bmHeight, bits, (BITMAPINFO*)&format, DIB_RGB_COLORS)
               == info.bmHeight;
    if (screen)
        ReleaseDC(NULL, screen);
    if (read) {
        // The bits come with their own two colours: index 0 need not be black.
        BYTE zeroIsPaper = format.colors[0].rgbRed != 0 ? 1 : 0;
        for (int y = 0; y < info.bmHeight; y++)
            for (int x = 0; x < info.bmWidth; x++) {
                BYTE bit = (bits[y * stride + x / 8] >> (7 - x % 8)) & 1;
                m_pPixels[y * info.bmWidth + x] = (bit ^ zeroIsPaper) ? 0xFF : 0;
            }
        m_nWidth = info.bmWidth;
        m_nHeight = info.bmHeight;
    }
    delete[] bits;
    if (!read)
        Release();
    return read;
}

void CMonoMask::Release()
{
    delete[] m_pPixels;
    m_pPixels = NULL;
    m_nWidth = m_nHeight = 0;
    m_pBits = NULL;
}

BOOL CMonoMask::Begin(HDC dc)
{
    m_pBits = NULL;
    if (m_pPixels == NULL || dc == NULL || s_bGdiOnly)
        return FALSE;
    HBITMAP target = (HBITMAP)GetCurrentObject(dc, OBJ_BITMAP);
    DIBSECTION section;
    if (target == NULL || GetObjectW(target, sizeof(section), &section) != sizeof(section)
        || section.dsBm.bmBitsPixel != 8 || section.dsBmih.biHeight <= 0
        || section.dsBm.bmBits == NULL)
        return FALSE;
    // A new back buffer may have another colour table: probe it afresh.
    if (section.dsBm.bmBits != m_pBound && !MakeProbe(dc, (BYTE*)section.dsBm.bmBits))
        return FALSE;
    if (!MapColor(GetTextColor(dc), &m_index[0]) || !MapColor(GetBkColor(dc), &m_index[1]))
        return FALSE;
    // Whatever GDI still has queued for the bitmap lands before our bytes.
    GdiFlush();
    m_pBits = m_pBound;
    m_nStride = section.dsBm.bmWidthBytes;
    m_cxTarget = section.dsBm.bmWidth;
    m_cyTarget = section.dsBm.bmHeight;
    return TRUE;
}

// GDI's own answer, once per colour: the colour a monochrome pixel of
// either value takes when blitted into the probe.
BOOL CMonoMask::MapColor(COLORREF color, BYTE* index)
{
    for (int i = 0; i < m_nMapped; i++) {
        if (m_mapped[i].color == color) {
            *index = m_mapped[i].index;
            return TRUE;
        }
    }
    SetTextColor(m_hProbeDC, color);
    SetBkColor(m_hProbeDC, color);
    if (!BitBlt(m_hProbeDC, 0, 0, 2, 1, m_hSampleDC, 0, 0, SRCCOPY))
        return FALSE;
    GdiFlush();
    *index = m_pProbeBits[0];
    if (m_nMapped == (int)(sizeof(m_mapped) / sizeof(m_mapped[0])))
        m_nMapped = 0;
    m_mapped[m_nMapped].color = color;
    m_mapped[m_nMapped].index = *index;
    m_nMapped++;
    return TRUE;
}

BOOL CMonoMask::MakeProbe(HDC dc, BYTE* bits)
{
    ReleaseProbe();
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } format = {};
    UINT count = GetDIBColorTable(dc, 0, 256, format.colors);
    format.header.biSize = sizeof(BITMAPINFOHEADER);
    format.header.biWidth = 2;
    format.header.biHeight = 1;
    format.header.biPlanes = 1;
    format.header.biBitCount = 8;
    format.header.biCompression = BI_RGB;
    format.header.biClrUsed = count;
    void* probeBits = NULL;
    // Sample pixel 0 is black (the text colour), pixel 1 white.
    static const BYTE kSample[2] = { 0x40, 0 };
    m_hProbe = count > 0 ? CreateDIBSection(NULL, (BITMAPINFO*)&format, DIB_RGB_COLORS, &probeBits,
                                            NULL, 0)
                         : NULL;
    m_hProbeDC = CreateCompatibleDC(NULL);
    m_hSample = CreateBitmap(2, 1, 1, 1, kSample);
    m_hSampleDC = CreateCompatibleDC(NULL);
    if (!m_hProbe || !m_hProbeDC || !m_hSample || !m_hSampleDC) {
        ReleaseProbe();
        return FALSE;
    }
    m_pProbeBits = (BYTE*)probeBits;
    m_hProbeOld = (HBITMAP)SelectObject(m_hProbeDC, m_hProbe);
    m_hSampleOld = (HBITMAP)SelectObject(m_hSampleDC, m_hSample);
    m_pBound = bits;
    return TRUE;
}

void CMonoMask::ReleaseProbe()
{
    if (m_hProbeDC) {
        if (m_hProbeOld)
            SelectObject(m_hProbeDC, m_hProbeOld);
        DeleteDC(m_hProbeDC);
    }
    if (m_hSampleDC) {
        if (m_hSampleOld)
            SelectObject(m_hSampleDC, m_hSampleOld);
        DeleteDC(m_hSampleDC);
    }
    if (m_hProbe)
        DeleteObject(m_hProbe);
    if (m_hSample)
        DeleteObject(m_hSample);
    m_hProbeDC = m_hSampleDC = NULL;
    m_hProbe = m_hSample = m_hProbeOld = m_hSampleOld = NULL;
    m_pProbeBits = NULL;
    m_pBound = NULL;
    m_nMapped = 0;
}

void CMonoMask::Put(int x, int y, int srcX, int cx, int cy)
{
    int left = x < 0 ? -x : 0, top = y < 0 ? -y : 0;
    int right = cx, bottom = cy;
    if (x + right > m_cxTarget)
        right = m_cxTarget - x;
    if (y + bottom > m_cyTarget)
        bottom = m_cyTarget - y;
    if (srcX + right > m_nWidth)
        right = m_nWidth - srcX;
    if (bottom > m_nHeight)
        bottom = m_nHeight;
    if (m_pBits == NULL || srcX < 0 || left >= right || top >= bottom)
        return;
    // Paper pixels are all ones: a pixel is ink ^ ((ink ^ paper) & mask),
    // eight or four at a time.
    const uint64_t ink = 0x0101010101010101ull * m_index[0];
    const uint64_t flip = ink ^ (0x0101010101010101ull * m_index[1]);
    int width = right - left;
    for (int row = top; row < bottom; row++) {
        const BYTE* from = m_pPixels + row * m_nWidth + srcX + left;
        BYTE* to = m_pBits + (m_cyTarget - 1 - (y + row)) * m_nStride + x + left;
        int col = 0;
        for (; col + 8 <= width; col += 8) {
            uint64_t mask;
            memcpy(&mask, from + col, 8);
            uint64_t pixels = ink ^ (flip & mask);
            memcpy(to + col, &pixels, 8);
        }
        if (col + 4 <= width) {
            uint32_t mask;
            memcpy(&mask, from + col, 4);
            uint32_t pixels = (uint32_t)ink ^ ((uint32_t)flip & mask);
            memcpy(to + col, &pixels, 4);
            col += 4;
        }
        for (; col < width; col++)
            to[col] = m_index[from[col] & 1];
    }
}

void CMonoMask::PutRow(int x, int y, int cx)
{
    if (m_pBits == NULL || y < 0 || y >= m_cyTarget)
        return;
    int left = x < 0 ? 0 : x, right = x + cx > m_cxTarget ? m_cxTarget : x + cx;
    if (left < right)
        memset(m_pBits + (m_cyTarget - 1 - y) * m_nStride + left, m_index[0], right - left);
}

void CMonoMask::PutCells(int x, int y, const int* srcX, int n, int cx, int cy)
{
    if (m_pBits == NULL || n < 1 || cx < 1)
        return;
    // A cell reaching past the mask is drawn the careful way, cut to it.
    BOOL inside = cy <= m_nHeight;
    for (int i = 0; i < n && inside; i++)
        inside = srcX[i] >= 0 && srcX[i] + cx <= m_nWidth;
    if (!inside || n > (0x7FFFFFFF - 8) / cx) {
        for (int i = 0; i < n; i++)
            Put(x + i * cx, y, srcX[i], cx, cy);
        return;
    }
    int left = x < 0 ? -x : 0, top = y < 0 ? -y : 0;
    int right = n * cx, bottom = cy;
    if (x + right > m_cxTarget)
        right = m_cxTarget - x;
    if (y + bottom > m_cyTarget)
        bottom = m_cyTarget - y;
    if (left >= right || top >= bottom)
        return;
    // Eight bytes are written for every cell, so the row has room for the
    // last cell's spare ones.
    int size = n * cx + 8;
    if (size > m_nRowSize) {
        BYTE* row = new BYTE[size];
        if (row == NULL)
            return;
        delete[] m_pRow;
        m_pRow = row;
        m_nRowSize = size;
    }
    const uint64_t ink = 0x0101010101010101ull * m_index[0];
    const uint64_t flip = ink ^ (0x0101010101010101ull * m_index[1]);
    for (int r = top; r < bottom; r++) {
        const BYTE* maskRow = m_pPixels + r * m_nWidth;
        for (int i = 0; i < n; i++) {
            const BYTE* from = maskRow + srcX[i];
            BYTE* to = m_pRow + i * cx;
            for (int col = 0; col < cx; col += 8) {
                uint64_t mask;
                memcpy(&mask, from + col, 8);
                uint64_t pixels = ink ^ (flip & mask);
                memcpy(to + col, &pixels, 8);
            }
        }
        memcpy(m_pBits + (m_cyTarget - 1 - (y + r)) * m_nStride + x + left, m_pRow + left,
               right - left);
    }
}
