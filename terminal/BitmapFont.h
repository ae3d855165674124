// The two built-in fixed-cell fonts drawn from glyph-strip bitmaps.
#pragma once
#include "platform/win32.h"
#include "terminal/MonoMask.h"

// Looks up the built-in fonts by index and draws with the one a CBitmapFont has loaded; until Load
// succeeds, drawing does nothing and the metrics are 0.
struct BitmapFontInfo
{
    DWORD resourceId;
    DWORD charset;
    DWORD cellWidth;
    DWORD cellHeight;
    // Pixels from the cell's bottom edge up to the underline.
    DWORD underlineOffset;
};

int GetBitmapFontInfo(int n, BitmapFontInfo* out);
int GetBitmapFontCount();
int GetBitmapFontPointSize(int n);
int GetBitmapFontCharset(int n);

class CBitmapFont
{
public:
    CBitmapFont();
    ~CBitmapFont();

    BOOL Load(int n);
    void Release();
    void DrawString(HDC hdc, int x, int y, const BYTE* text, int n);
    BOOL GetTextExtent(const char* text, SIZE* out);
    void SetUnderline(BOOL on);
    int GetCellWidth() const;
    int GetCellHeight() const;
    int GetPointSize() const;
    int GetCharset() const;

    HBITMAP m_hBitmap;
    HBITMAP m_hOldBitmap;
    HDC m_hDC;
    BitmapFontInfo m_info;
    DWORD m_flags;      // bit 0: underline
    CMonoMask m_mask;   // the strip's pixels, for drawing into the back buffer
};
