// One-bit pictures (the built-in fonts' glyph strips, the line-drawing
// cell) copied straight into a terminal's back buffer in its DC's text and
// background colours: the pixels BitBlt from a monochrome bitmap makes,
// without a call into GDI per copy.
#pragma once
#include "platform/win32.h"
#include "terminal/BackBuffer.h"

class CMonoMask
{
public:
    CMonoMask();
    ~CMonoMask();

    // Copies the monochrome bitmap's pixels; FALSE when they cannot be read.
    BOOL Load(HBITMAP mono);
    void Release();
    BOOL IsLoaded() const { return m_pPixels != NULL; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // Binds to the DC's bitmap and colours. FALSE when the DC is not a
    // back buffer's (CBackBuffer::FromDC): the caller then draws with GDI.
    BOOL Begin(HDC dc);
    // After Begin: the mask's columns srcX.. (cx x cy) at (x, y), and a
    // one-pixel row in the text colour, both cut to the bitmap.
    void Put(int x, int y, int srcX, int cx, int cy);
    void PutRow(int x, int y, int cx);
    // After Begin: n cells of cx x cy side by side from (x, y), cell i from
    // the mask's columns srcX[i].., cut to the bitmap; each target row is
    // made whole and written once.
    void PutCells(int x, int y, const int* srcX, int n, int cx, int cy);

    // Set by the tests that hold these copies against GDI's own.
    static BOOL s_bGdiOnly;

private:
    BOOL Bind(CBackBuffer* target, const COLORREF colors[2]);
    void PutCellRow(BYTE* to, const BYTE* maskRow, const int* srcX, int n, int cx) const;

    BYTE* m_pPixels;        // a byte a pixel, top row first: 0 ink, 0xFF paper, 8 spare
    BYTE* m_pRow;           // PutCells' row cut by an edge, m_nRowSize bytes
    int m_nRowSize;
    int m_nWidth;
    int m_nHeight;
    BYTE* m_pBits;          // the bound DIB's bits, bottom row first
    int m_nStride;
    int m_cxTarget;
    int m_cyTarget;
    // Bound by the last Begin that found new colours or a new back buffer:
    BYTE m_index[2];        // palette index of ink and paper
    COLORREF m_colors[2];   // the colours m_index holds
    CBackBuffer* m_pBound;  // the back buffer, whose bits DirectBits gave
    LONG m_nBoundGeneration;    // the lookup generation of all this (0: none)
    CBackBuffer::Lookup m_target;   // the back buffer of the DC drawn into last
};
