#include "platform/win32.h"
#include "terminal/BackBuffer.h"
#include <cstdint>
#include <cstring>
#include "terminal/MonoMask.h"

namespace {

// A header and the colour table, handed to GDI as one BITMAPINFO.
struct PaletteBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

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

// The back buffers that have a DC, for FromDC. Draws come from the
// feeding threads and creation from the user-interface thread.
SRWLOCK g_liveLock = SRWLOCK_INIT;
CBackBuffer* g_pLive = NULL;

}  // namespace

volatile LONG CBackBuffer::s_nLiveGeneration = 1;

CBackBuffer::CBackBuffer(int width, int height)
    : m_hDC(NULL), m_header(), m_hDib(NULL), m_hOldBitmap(NULL), m_pBits(NULL),
      m_pNextLive(NULL), m_bGdiPending(FALSE), m_mapped(), m_nMapped(0), m_nNewest(0),
      m_hProbeDC(NULL), m_hProbe(NULL), m_hProbeOld(NULL), m_pProbeBits(NULL),
      m_hSampleDC(NULL), m_hSample(NULL), m_hSampleOld(NULL)
{
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biWidth = width;
    m_header.biHeight = height;
    m_header.biPlanes = 1;
    m_header.biBitCount = 8;
    m_header.biCompression = BI_RGB;
    m_header.biSizeImage = ((width * 8 + 31) & ~31) / 8 * height;
    FillHalftoneTable(m_colors);

    PaletteBitmapInfo info;
    info.header = m_header;
    memcpy(info.colors, m_colors, sizeof(m_colors));
    void* bits = NULL;
    m_hDib = CreateDIBSection(NULL, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                              NULL, 0);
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
    AcquireSRWLockExclusive(&g_liveLock);
    m_pNextLive = g_pLive;
    g_pLive = this;
    InterlockedIncrement(&s_nLiveGeneration);
    ReleaseSRWLockExclusive(&g_liveLock);
}

CBackBuffer::~CBackBuffer()
{
    ReleaseProbe();
    if (m_hDC != NULL) {
        AcquireSRWLockExclusive(&g_liveLock);
        for (CBackBuffer** at = &g_pLive; *at != NULL; at = &(*at)->m_pNextLive) {
            if (*at == this) {
                *at = m_pNextLive;
                break;
            }
        }
        InterlockedIncrement(&s_nLiveGeneration);
        ReleaseSRWLockExclusive(&g_liveLock);
        SelectObject(m_hDC, m_hOldBitmap);
        DeleteDC(m_hDC);
    }
    if (m_hDib != NULL)
        DeleteObject(m_hDib);
}

CBackBuffer* CBackBuffer::FromDC(HDC dc)
{
    if (dc == NULL)
        return NULL;
    AcquireSRWLockShared(&g_liveLock);
    CBackBuffer* found = g_pLive;
    while (found != NULL && found->m_hDC != dc)
        found = found->m_pNextLive;
    ReleaseSRWLockShared(&g_liveLock);
    return found;
}

CBackBuffer* CBackBuffer::LookUpAgain(HDC dc, Lookup* last)
{
    LONG generation = s_nLiveGeneration;
    last->found = FromDC(dc);
    last->dc = dc;
    // A change made during the search leaves the count older than the
    // list: the next draw searches again.
    last->generation = generation;
    return last->found;
}

// The same switch as the glyph copies: the tests draw one way and the other.
BYTE* CBackBuffer::DirectBits()
{
    if (m_hDC == NULL || m_pBits == NULL || CMonoMask::s_bGdiOnly || m_header.biWidth < 1
        || m_header.biHeight < 1)
        return NULL;
    if (m_bGdiPending) {
        GdiFlush();
        m_bGdiPending = FALSE;
    }
    return m_pBits;
}

// Row y counted from the top; the DIB is stored bottom-up.
BYTE* CBackBuffer::Row(int y) const
{
    return m_pBits + (size_t)(m_header.biHeight - 1 - y) * Stride();
}

BOOL CBackBuffer::CopyIndex(COLORREF color, BYTE* index)
{
    MappedColor* m = Mapped(color);
    if (m == NULL)
        return FALSE;
    if (m->copy < 0) {
        // A sample of one black (text) and one white (background) pixel,
        // both in this colour.
        SetTextColor(m_hProbeDC, color);
        SetBkColor(m_hProbeDC, color);
        if (!BitBlt(m_hProbeDC, 0, 0, 2, 1, m_hSampleDC, 0, 0, SRCCOPY))
            return FALSE;
        GdiFlush();
        m->copy = m_pProbeBits[0];
    }
    *index = (BYTE)m->copy;
    return TRUE;
}

BOOL CBackBuffer::BrushIndex(COLORREF color, BYTE* index)
{
    MappedColor* m = Mapped(color);
    if (m == NULL)
        return FALSE;
    if (m->brush == -1) {
        HBRUSH brush = CreateSolidBrush(color);
        RECT all = { 0, 0, 8, 8 };
        if (brush == NULL || !FillRect(m_hProbeDC, &all, brush)) {
            if (brush != NULL)
                DeleteObject(brush);
            return FALSE;
        }
        DeleteObject(brush);
        GdiFlush();
        // A colour the table lacks may come out as a pattern: GDI fills it.
        m->brush = m_pProbeBits[0];
        for (int i = 0; i < 8 * 8; i++)
            if (m_pProbeBits[i] != m_pProbeBits[0])
                m->brush = -2;
    }
    if (m->brush < 0)
        return FALSE;
    *index = (BYTE)m->brush;
    return TRUE;
}

CBackBuffer::MappedColor* CBackBuffer::Mapped(COLORREF color)
{
    if (m_nMapped > 0 && m_mapped[m_nNewest].color == color)
        return &m_mapped[m_nNewest];
    for (int i = 0; i < m_nMapped; i++) {
        if (m_mapped[i].color == color) {
            m_nNewest = i;
            return &m_mapped[i];
        }
    }
    if (m_hProbeDC == NULL && !MakeProbe())
        return NULL;
    // When the table is full the oldest entries are probed again.
    const int size = (int)(sizeof(m_mapped) / sizeof(m_mapped[0]));
    m_nNewest = m_nMapped < size ? m_nMapped++ : (m_nNewest + 1) % size;
    MappedColor fresh = { color, -1, -1 };
    m_mapped[m_nNewest] = fresh;
    return &m_mapped[m_nNewest];
}

BOOL CBackBuffer::MakeProbe()
{
    PaletteBitmapInfo format;
    format.header = m_header;
    format.header.biWidth = 8;
    format.header.biHeight = -8;    // top row first: the sample lands in byte 0
    format.header.biSizeImage = 0;
    memcpy(format.colors, m_colors, sizeof(m_colors));
    void* probeBits = NULL;
    // Sample pixel 0 is black (the text colour), pixel 1 white.
    static const BYTE kSample[2] = { 0x40, 0 };
    m_hProbe = CreateDIBSection(NULL, (BITMAPINFO*)&format, DIB_RGB_COLORS, &probeBits, NULL, 0);
    m_hProbeDC = CreateCompatibleDC(NULL);
    m_hSample = CreateBitmap(2, 1, 1, 1, kSample);
    m_hSampleDC = CreateCompatibleDC(NULL);
    if (!m_hProbe || !probeBits || !m_hProbeDC || !m_hSample || !m_hSampleDC) {
        ReleaseProbe();
        return FALSE;
    }
    m_pProbeBits = (BYTE*)probeBits;
    m_hProbeOld = (HBITMAP)SelectObject(m_hProbeDC, m_hProbe);
    m_hSampleOld = (HBITMAP)SelectObject(m_hSampleDC, m_hSample);
    return TRUE;
}

void CBackBuffer::ReleaseProbe()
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
    m_nMapped = 0;
    m_nNewest = 0;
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
        GdiDrew();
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
        GdiDrew();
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

void CBackBuffer::Fill(const RECT* rect, COLORREF color)
{
    BYTE index;
    if (m_hDC == NULL)
        return;
    if (DirectBits() == NULL || !BrushIndex(color, &index)) {
        HBRUSH brush = CreateSolidBrush(color);
        if (brush == NULL)
            return;
        FillRect(m_hDC, rect, brush);
        DeleteObject(brush);
        GdiDrew();
        return;
    }
    RECT r;
    if (!ClipToBitmap(rect, &r))
        return;
    for (int y = r.top; y < r.bottom; y++)
        memset(Row(y) + r.left, index, r.right - r.left);
}
