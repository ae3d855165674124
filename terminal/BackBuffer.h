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
    // The rectangle filled with a colour, as FillRect with a solid brush.
    void Fill(const RECT* rect, COLORREF color);

    // The live back buffer whose DC this is, NULL for any other DC. Each
    // back buffer enters itself when its DC is made and leaves before the
    // DC is deleted, so a handle value that GDI hands out again never
    // leads to a freed bitmap.
    static CBackBuffer* FromDC(HDC dc);
    // FromDC for a caller that draws into the same DC again and again: its
    // last answer stands while no back buffer was made or destroyed since.
    struct Lookup {
        HDC dc;
        CBackBuffer* found;
        LONG generation;
    };
    static CBackBuffer* FromDC(HDC dc, Lookup* last)
    {
        if (last->dc == dc && last->generation == s_nLiveGeneration)
            return last->found;
        return LookUpAgain(dc, last);
    }
    // The bits to write straight into, after whatever GDI drew since the
    // last direct write has landed; NULL when GDI must draw (no bitmap, or
    // the tests' GDI-only switch).
    BYTE* DirectBits();
    int Stride() const { return ((m_header.biWidth * 8 + 31) & ~31) / 8; }
    // Called after every GDI drawing call on the DC that a direct write may
    // follow: only then does the next direct write flush GDI's queue.
    void GdiDrew() { m_bGdiPending = TRUE; }
    BOOL IsGdiPending() const { return m_bGdiPending; }
    // GDI's own palette index of a colour, found once per colour: as the
    // text or background colour of a copy from a monochrome bitmap, and as
    // a solid brush. FALSE when it cannot be known (GDI must then draw).
    BOOL CopyIndex(COLORREF color, BYTE* index);
    BOOL BrushIndex(COLORREF color, BYTE* index);

    HDC m_hDC;
    BITMAPINFOHEADER m_header;
    RGBQUAD m_colors[256];
    HBITMAP m_hDib;
    HBITMAP m_hOldBitmap;
    BYTE* m_pBits;

private:
    static CBackBuffer* LookUpAgain(HDC dc, Lookup* last);
    // Counts the changes to the list of live back buffers; a Lookup of an
    // older count is asked again.
    static volatile LONG s_nLiveGeneration;

    BYTE* Row(int y) const;
    BOOL ClipToBitmap(const RECT* rect, RECT* out) const;
    // The colour's entry in m_mapped, probed when new; NULL when the probe
    // cannot be made.
    struct MappedColor {
        COLORREF color;
        short copy;     // index as a copy's colour, -1 when unknown
        short brush;    // index as a brush, -1 unknown, -2 not one index (dithered)
    };
    MappedColor* Mapped(COLORREF color);
    BOOL MakeProbe();
    void ReleaseProbe();

    CBackBuffer* m_pNextLive;   // the list FromDC searches
    BOOL m_bGdiPending;
    // Colours already mapped, newest last: an SGR change costs a look here.
    MappedColor m_mapped[32];
    int m_nMapped;
    int m_nNewest;
    // GDI's own answer: a monochrome sample copied, or a brush filled, into
    // an 8 x 8 DIB with this colour table.
    HDC m_hProbeDC;
    HBITMAP m_hProbe;
    HBITMAP m_hProbeOld;
    BYTE* m_pProbeBits;
    HDC m_hSampleDC;
    HBITMAP m_hSample;
    HBITMAP m_hSampleOld;
};
