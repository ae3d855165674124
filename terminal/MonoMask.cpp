#include "platform/win32.h"
#include "terminal/MonoMask.h"
#include <cstdint>
#include <cstring>

BOOL CMonoMask::s_bGdiOnly = FALSE;

namespace {

// CX pixels of a row from the low bytes of eight. The six-pixel store is
// spelled out: a memcpy of six bytes went through the stack.
template <int CX>
inline void StoreCellRow(BYTE* to, uint64_t pixels)
{
    if (CX == 8) {
        memcpy(to, &pixels, 8);
    } else {
        uint32_t low = (uint32_t)pixels;
        uint16_t high = (uint16_t)(pixels >> 32);
        memcpy(to, &low, 4);
        memcpy(to + 4, &high, 2);
    }
}

// PutCells for the built-in fonts' widths, the cell width known to the
// compiler: rows of n whole cells from the row at to, each next row one
// stride lower (the DIB is bottom-up). Every cell but the last is written
// eight pixels at once, the next cell writing over the spare ones.
template <int CX>
inline void PutFixedCells(BYTE* to, int stride, const BYTE* mask, int maskWidth, const int* srcX, int n,
                   int rows, uint64_t ink, uint64_t flip)
{
    for (int r = 0; r < rows; r++, to -= stride, mask += maskWidth) {
        int i = 0;
        for (; i < n - 1; i++) {
            uint64_t bits;
            memcpy(&bits, mask + srcX[i], 8);
            uint64_t pixels = ink ^ (flip & bits);
            memcpy(to + i * CX, &pixels, 8);
        }
        uint64_t bits;
        memcpy(&bits, mask + srcX[i], 8);
        StoreCellRow<CX>(to + i * CX, ink ^ (flip & bits));
    }
}

// One whole cell: what a printed byte draws, the commonest copy of all.
template <int CX>
inline void PutFixedCell(BYTE* to, int stride, const BYTE* mask, int maskWidth, int rows,
                         uint64_t ink, uint64_t flip)
{
    for (int r = 0; r < rows; r++, to -= stride, mask += maskWidth) {
        uint64_t bits;
        memcpy(&bits, mask, 8);
        StoreCellRow<CX>(to, ink ^ (flip & bits));
    }
}

}  // namespace

CMonoMask::CMonoMask()
    : m_pPixels(NULL), m_pRow(NULL), m_nRowSize(0), m_nWidth(0), m_nHeight(0), m_pBits(NULL),
      m_nStride(0), m_cxTarget(0), m_cyTarget(0), m_index(), m_colors(), m_pBound(NULL),
      m_nBoundGeneration(0), m_target()
{
}

CMonoMask::~CMonoMask()
{
    Release();
    delete[] m_pRow;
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
    if (m_pPixels == NULL || s_bGdiOnly)
        return FALSE;
    CBackBuffer* target = CBackBuffer::FromDC(dc, &m_target);
    if (target == NULL)
        return FALSE;
    // What was bound last holds while the colours and the back buffer stay
    // the same: the same object in the same lookup generation (a new one
    // may take a freed one's address).
    COLORREF colors[2] = { GetTextColor(dc), GetBkColor(dc) };
    if (colors[0] == m_colors[0] && colors[1] == m_colors[1] && target == m_pBound
        && m_target.generation == m_nBoundGeneration) {
        m_pBits = target->IsGdiPending() ? target->DirectBits() : target->m_pBits;
        return m_pBits != NULL;
    }
    return Bind(target, colors);
}

BOOL CMonoMask::Bind(CBackBuffer* target, const COLORREF colors[2])
{
    m_nBoundGeneration = 0;
    if (!target->CopyIndex(colors[0], &m_index[0]) || !target->CopyIndex(colors[1], &m_index[1]))
        return FALSE;
    m_colors[0] = colors[0];
    m_colors[1] = colors[1];
    m_pBits = target->DirectBits();
    m_nStride = target->Stride();
    m_cxTarget = target->m_header.biWidth;
    m_cyTarget = target->m_header.biHeight;
    if (m_pBits == NULL)
        return FALSE;
    m_pBound = target;
    m_nBoundGeneration = m_target.generation;
    return TRUE;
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

// One row of n cells, eight pixels a store where the store ends inside the
// row: what a store puts past its own cell, the next cell writes over.
void CMonoMask::PutCellRow(BYTE* to, const BYTE* maskRow, const int* srcX, int n, int cx) const
{
    const uint64_t ink = 0x0101010101010101ull * m_index[0];
    const uint64_t flip = ink ^ (0x0101010101010101ull * m_index[1]);
    int total = n * cx;
    for (int i = 0; i < n; i++) {
        const BYTE* from = maskRow + srcX[i];
        BYTE* cell = to + i * cx;
        int col = 0;
        for (; col < cx && i * cx + col + 8 <= total; col += 8) {
            uint64_t mask;
            memcpy(&mask, from + col, 8);
            uint64_t pixels = ink ^ (flip & mask);
            memcpy(cell + col, &pixels, 8);
        }
        for (; col + 4 <= cx; col += 4) {
            uint32_t mask;
            memcpy(&mask, from + col, 4);
            uint32_t pixels = (uint32_t)ink ^ ((uint32_t)flip & mask);
            memcpy(cell + col, &pixels, 4);
        }
        for (; col + 2 <= cx; col += 2) {
            uint16_t mask;
            memcpy(&mask, from + col, 2);
            uint16_t pixels = (uint16_t)ink ^ ((uint16_t)flip & mask);
            memcpy(cell + col, &pixels, 2);
        }
        if (col < cx)
            cell[col] = m_index[from[col] & 1];
    }
}

void CMonoMask::PutCells(int x, int y, const int* srcX, int n, int cx, int cy)
{
    if (m_pBits == NULL || n < 1 || cx < 1)
        return;
    // A cell reaching past the mask is drawn the careful way, cut to it.
    BOOL inside = cy <= m_nHeight;
    for (int i = 0; i < n && inside; i++)
        inside = srcX[i] >= 0 && srcX[i] + cx <= m_nWidth;
    if (!inside || (long long)n * cx > 0x7FFFFFF0) {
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
    int total = n * cx;
    BOOL whole = left == 0 && right == total;
    // A row cut by the bitmap's edge is made whole in m_pRow first.
    if (!whole && total > m_nRowSize) {
        BYTE* row = new BYTE[total];
        if (row == NULL)
            return;
        delete[] m_pRow;
        m_pRow = row;
        m_nRowSize = total;
    }
    if (whole && (cx == 6 || cx == 8)) {
        const uint64_t ink = 0x0101010101010101ull * m_index[0];
        const uint64_t flip = ink ^ (0x0101010101010101ull * m_index[1]);
        BYTE* to = m_pBits + (m_cyTarget - 1 - (y + top)) * m_nStride + x;
        const BYTE* mask = m_pPixels + top * m_nWidth;
        if (n == 1 && cx == 6)
            PutFixedCell<6>(to, m_nStride, mask + srcX[0], m_nWidth, bottom - top, ink, flip);
        else if (n == 1)
            PutFixedCell<8>(to, m_nStride, mask + srcX[0], m_nWidth, bottom - top, ink, flip);
        else if (cx == 6)
            PutFixedCells<6>(to, m_nStride, mask, m_nWidth, srcX, n, bottom - top, ink, flip);
        else
            PutFixedCells<8>(to, m_nStride, mask, m_nWidth, srcX, n, bottom - top, ink, flip);
        return;
    }
    for (int r = top; r < bottom; r++) {
        const BYTE* maskRow = m_pPixels + r * m_nWidth;
        BYTE* to = m_pBits + (m_cyTarget - 1 - (y + r)) * m_nStride + x;
        if (whole) {
            PutCellRow(to, maskRow, srcX, n, cx);
        } else {
            PutCellRow(m_pRow, maskRow, srcX, n, cx);
            memcpy(to + left, m_pRow + left, right - left);
        }
    }
}
