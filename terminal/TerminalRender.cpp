#include "platform/win32.h"
#include <imm.h>
#include "resources/resource.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/BackBuffer.h"
#include "terminal/BitmapFont.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"

namespace {

// The line-drawing strip: 8 x 16 glyphs for the characters 96-126.
const int kLineDrawFirst = 96;
const int kLineDrawLast = 126;
const int kLineDrawWidth = 8;
const int kLineDrawHeight = 16;
const int kPaletteSize = 18;

// Index 0 means the default colour, so palette entries are stored one higher: index 1 reads entry
// 0 and index 18 reads entry 17. A larger index, such as 25, is held to entry 17 instead of
// reading past the palette.
COLORREF CellColor(const COLORREF* palette, DWORD index, COLORREF defaultColor)
{
    if (index == 0)
        return defaultColor;
    int entry = (int)index - 1;
    return palette[entry < kPaletteSize ? entry : kPaletteSize - 1];
}

int SquaredDistance(COLORREF a, COLORREF b)
{
    int dr = GetRValue(a) - GetRValue(b);
    int dg = GetGValue(a) - GetGValue(b);
    int db = GetBValue(a) - GetBValue(b);
    return dr * dr + dg * dg + db * db;
}

// Takes ownership of the bitmap: it is deleted here if no DC can be made, and otherwise kept in
// held until CloseBitmapDC. A NULL bitmap is accepted, so a load or create call can be passed in
// directly.
BOOL OpenBitmapDC(HBITMAP bitmap, HDC* dc, HBITMAP* held, HBITMAP* previous)
{
    if (bitmap == NULL)
        return FALSE;
    *dc = CreateCompatibleDC(NULL);
    if (*dc == NULL) {
        DeleteObject(bitmap);
        return FALSE;
    }
    *held = bitmap;
    *previous = (HBITMAP)SelectObject(*dc, bitmap);
    return TRUE;
}

void CloseBitmapDC(HDC* dc, HBITMAP* held, HBITMAP* previous)
{
    if (*dc != NULL) {
        // GDI does not delete a bitmap properly while it is selected into a DC, so the previous
        // one goes back first. Clearing the three handles afterwards makes a second call do
        // nothing.
        SelectObject(*dc, *previous);
        DeleteDC(*dc);
        DeleteObject(*held);
    }
    *dc = NULL;
    *held = NULL;
    *previous = NULL;
}

BOOL BitmapHasSize(HBITMAP bitmap, int width, int height)
{
    BITMAP info;
    return GetObjectW(bitmap, sizeof(info), &info) == sizeof(info)
        && info.bmWidth == width && info.bmHeight == height;
}

// A trail byte is never a line-drawing cell: the pair is drawn whole.
bool IsLineDrawCell(const CTermLine* line, int col)
{
    BYTE c = (BYTE)line->chars[col];
    return (line->attrs[col] & ATTR_LINE_DRAWING) && c >= kLineDrawFirst && c <= kLineDrawLast
        && !(col > 0 && (line->attrs[col - 1] & ATTR_LEAD_BYTE));
}

// The XOR leaves the bits in which the two attributes differ; those in ATTR_NOT_DRAWN are masked
// off so that they do not split a run.
bool DrawAlike(CellAttr a, CellAttr b)
{
    return ((a ^ b) & ~ATTR_NOT_DRAWN) == 0;
}

}  // namespace

// GDI calls on a NULL DC fail harmlessly, so a back buffer that could not
// be made is drawn into as one without a DC.
BOOL CTerminal::SetupFont()
{
    if (m_hFont != NULL) {
        // The font must leave the DC before it is deleted.
        DeselectSystemFont();
        DeleteObject(m_hFont);
        m_hFont = NULL;
    }
    // Font number 1 is built-in font 0, and so on; number 0 gives -1, which goes straight to the
    // system font.
    int builtIn = m_options.fontNumber - 1;
    if (builtIn >= 0 && UseBitmapFont(builtIn))
        return TRUE;
    if (UseSystemFont())
        return TRUE;
    // The record's face cannot be made: take the first built-in font,
    // unless that is the one that just failed.
    return builtIn != 0 && UseBitmapFont(0);
}

BOOL CTerminal::UseBitmapFont(int n)
{
    if (m_pBitmapFont == NULL)
        m_pBitmapFont = new CBitmapFont;
    if (m_pBitmapFont == NULL)
        return FALSE;
    if (!m_pBitmapFont->Load(n)) {
        // A non-NULL m_pBitmapFont is what sends drawing down the bitmap path, so an object whose
        // font did not load must not remain.
        delete m_pBitmapFont;
        m_pBitmapFont = NULL;
        return FALSE;
    }
    m_cxCell = m_pBitmapFont->GetCellWidth();
    m_cyCell = m_pBitmapFont->GetCellHeight();
    m_pBitmapFont->SetUnderline(m_options.underline);
    return TRUE;
}

BOOL CTerminal::UseSystemFont()
{
    delete m_pBitmapFont;
    m_pBitmapFont = NULL;
    HDC dc = BackBufferDC();
    if (dc == NULL)
        return FALSE;
    LOGFONTW lf = {};
    // A negative height asks GDI for character height without internal leading. Multiplying before
    // dividing keeps precision: 10 points at 96 dpi is 960 / 72, giving 13 pixels.
    lf.lfHeight = -(m_options.pointSize * GetDeviceCaps(dc, LOGPIXELSY) / 72);
    lf.lfUnderline = m_options.underline ? TRUE : FALSE;
    lf.lfCharSet = m_options.charset;
    lf.lfPitchAndFamily = FIXED_PITCH;
    lstrcpynW(lf.lfFaceName, m_options.faceName, LF_FACESIZE);
    m_hFont = CreateFontIndirectW(&lf);
    if (m_hFont == NULL)
        return FALSE;
    // GetTextMetricsW measures the font selected in the DC, so the selection has to come first.
    SelectSystemFont();
    TEXTMETRICW tm;
    if (!GetTextMetricsW(dc, &tm) || tm.tmAveCharWidth < 1 || tm.tmHeight < 1) {
        DeselectSystemFont();
        DeleteObject(m_hFont);
        m_hFont = NULL;
        return FALSE;
    }
    m_cxCell = tm.tmAveCharWidth;
    m_cyCell = tm.tmHeight;
    return TRUE;
}

void CTerminal::SelectSystemFont()
{
    if (m_hFont != NULL && BackBufferDC() != NULL)
        m_hOldFont = (HFONT)SelectObject(BackBufferDC(), m_hFont);
}

void CTerminal::DeselectSystemFont()
{
    if (m_hOldFont != NULL && BackBufferDC() != NULL)
        SelectObject(BackBufferDC(), m_hOldFont);
    m_hOldFont = NULL;
}

void CTerminal::ApplyAttrColors(CellAttr attr)
{
    HDC dc = BackBufferDC();
    COLORREF text = CellColor(m_palette, (attr & ATTR_FG_INDEX) >> ATTR_FG_SHIFT,
                              m_options.textColor);
    COLORREF back = CellColor(m_palette, (attr & ATTR_BG_INDEX) >> ATTR_BG_SHIFT,
                              m_options.backgroundColor);
    // Reading a DC's colour stays in the process; setting one is a call
    // into the system, made only when the colour changes.
    if (GetTextColor(dc) != text)
        SetTextColor(dc, text);
    if (GetBkColor(dc) != back)
        SetBkColor(dc, back);
    // One start at a time waits in the window's queue: blinking text would
    // otherwise queue a post per run drawn, ahead of input and painting.
    if ((attr & ATTR_BLINK) && InterlockedExchange(&m_nBlinkPending, 1) == 0 &&
        !PostMessageW(m_hwndOwner, WM_SESSION_EVENT, SE_BLINK_TIMER, 1))
        InterlockedExchange(&m_nBlinkPending, 0);
    BOOL underline = (attr & ATTR_UNDERLINE) != 0;
    if (underline != (m_options.underline != 0)) {
        m_options.underline = underline;
        SetupFont();
    }
}

void CTerminal::ApplyColorsIfChanged(CellAttr attr, CellAttr* applied)
{
    if (!DrawAlike(attr, *applied)) {
        ApplyAttrColors(attr);
        *applied = attr;
    }
}

// Returns the first exact match, otherwise the entry with the smallest squared RGB distance, the
// lower index winning a tie. A count below 1 returns 0.
int CTerminal::NearestPaletteIndex(COLORREF color, int count)
{
    if (count > kPaletteSize)
        count = kPaletteSize;
    // Every SGR colour is a palette entry: look for it before measuring.
    for (int i = 0; i < count; i++) {
        // The mask ignores the top byte of a COLORREF, which is not part of the red, green and
        // blue value.
        if (((m_palette[i] ^ color) & 0x00FFFFFF) == 0)
            return i;
    }
    int best = 0;
    int bestDistance = -1;
    for (int i = 0; i < count; i++) {
        int d = SquaredDistance(m_palette[i], color);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void CTerminal::DrawGlyph(int x, int y, const BYTE cell[2])
{
    const BYTE* bytes = cell[0] != 0 ? cell : cell + 1;
    int n = cell[0] != 0 ? 2 : 1;
    HDC dc = BackBufferDC();
    if (m_pBitmapFont != NULL) {
        m_pBitmapFont->DrawString(dc, x, y, bytes, n);
        return;
    }
    WCHAR wide[2];
    int length = MultiByteToWideChar(m_options.codePage, 0, (LPCSTR)bytes, n, wide, 2);
    if (length > 0)
        ExtTextOutW(dc, x, y, 0, NULL, wide, length, NULL);
    GdiDrewIntoBackBuffer();
}

void CTerminal::DrawTextRun(int x, int y, const BYTE* text, int n)
{
    if (n < 1)
        return;
    HDC dc = BackBufferDC();
    if (m_pBitmapFont != NULL) {
        m_pBitmapFont->DrawString(dc, x, y, text, n);
        return;
    }
    WCHAR* wide = new WCHAR[n];
    if (wide == NULL)
        return;
    int length = MultiByteToWideChar(m_options.codePage, 0, (LPCSTR)text, n, wide, n);
    if (length > 0) {
        ExtTextOutW(dc, x, y, 0, NULL, wide, length, NULL);
    } else {
        // A code page the system cannot convert: show the text as the
        // system reads it rather than nothing.
        WCHAR* fallback = MultiByteToWideAlloc(GetACP(), (const char*)text);
        if (fallback != NULL)
            ExtTextOutW(dc, x, y, 0, NULL, fallback, lstrlenW(fallback), NULL);
        delete[] fallback;
    }
    delete[] wide;
    GdiDrewIntoBackBuffer();
}

// Keeps two cached bitmaps: the strip from the resources and one cell-sized copy of the last glyph
// used. m_nLineDrawChar names the glyph in the copy, and 0 means none, which cannot clash with
// characters 96 to 126.
void CTerminal::PrepareLineDrawGlyph(int c)
{
    if (c < kLineDrawFirst || c > kLineDrawLast || !HasFont())
        return;
    if (m_hLineDrawSrcDC == NULL
        && !OpenBitmapDC(LoadBitmapW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDB_LINE_DRAWING)),
                         &m_hLineDrawSrcDC, &m_hLineDrawSrc, &m_hLineDrawSrcOld))
        return;
    // A font change without a reset leaves a cell bitmap of the old size.
    if (m_hLineDrawCellDC != NULL && !BitmapHasSize(m_hLineDrawCell, m_cxCell, m_cyCell)) {
        CloseBitmapDC(&m_hLineDrawCellDC, &m_hLineDrawCell, &m_hLineDrawCellOld);
        m_nLineDrawChar = 0;
    }
    // The cell bitmap has one bit per pixel, so the later BitBlt colours it from the back buffer's
    // text and background colours. One cached glyph therefore serves any colour pair.
    if (m_hLineDrawCellDC == NULL
        && !OpenBitmapDC(CreateBitmap(m_cxCell, m_cyCell, 1, 1, NULL),
                         &m_hLineDrawCellDC, &m_hLineDrawCell, &m_hLineDrawCellOld))
        return;
    if (m_nLineDrawChar == c)
        return;
    // Character 113 is glyph 17, which starts at pixel 136 of the strip.
    int srcX = (c - kLineDrawFirst) * kLineDrawWidth;
    if (m_cxCell == kLineDrawWidth && m_cyCell == kLineDrawHeight)
        BitBlt(m_hLineDrawCellDC, 0, 0, m_cxCell, m_cyCell, m_hLineDrawSrcDC, srcX, 0, SRCCOPY);
    else
        StretchBlt(m_hLineDrawCellDC, 0, 0, m_cxCell, m_cyCell, m_hLineDrawSrcDC, srcX, 0,
                   kLineDrawWidth, kLineDrawHeight, SRCCOPY);
    m_nLineDrawChar = (char)c;
}

// Every character's prepared cell, copied side by side into one mask once
// per cell size: a screen of mixed line drawing stretches each one once,
// and a run of line-drawing cells is written in one go.
BOOL CTerminal::PrepareLineDrawStrip()
{
    const int count = kLineDrawLast - kLineDrawFirst + 1;
    if (m_lineDrawStrip.GetWidth() == count * m_cxCell && m_lineDrawStrip.GetHeight() == m_cyCell)
        return TRUE;
    m_lineDrawStrip.Release();
    HDC stripDC;
    HBITMAP strip, stripOld;
    if (!HasFont() || !OpenBitmapDC(CreateBitmap(count * m_cxCell, m_cyCell, 1, 1, NULL),
                                    &stripDC, &strip, &stripOld))
        return FALSE;
    BOOL copied = TRUE;
    for (int c = kLineDrawFirst; c <= kLineDrawLast && copied; c++) {
        PrepareLineDrawGlyph(c);
        copied = m_hLineDrawCellDC != NULL && m_nLineDrawChar == (char)c
            && BitBlt(stripDC, (c - kLineDrawFirst) * m_cxCell, 0, m_cxCell, m_cyCell,
                      m_hLineDrawCellDC, 0, 0, SRCCOPY);
    }
    GdiFlush();
    if (copied)
        m_lineDrawStrip.Load(strip);
    CloseBitmapDC(&stripDC, &strip, &stripOld);
    return m_lineDrawStrip.IsLoaded();
}

void CTerminal::DrawLineDrawGlyph(int x, int y, int c)
{
    if (c < kLineDrawFirst || c > kLineDrawLast)
        return;
    BYTE b = (BYTE)c;
    DrawLineDrawRun(x, y, &b, 1);
}

// n line-drawing cells (characters 96-126) from (x, y) in the current colours.
void CTerminal::DrawLineDrawRun(int x, int y, const BYTE* chars, int n)
{
    if (PrepareLineDrawStrip() && m_lineDrawStrip.Begin(BackBufferDC())) {
        int srcX[128];
        for (int done = 0; done < n; done += 128) {
            int count = n - done < 128 ? n - done : 128;
            for (int i = 0; i < count; i++)
                srcX[i] = (chars[done + i] - kLineDrawFirst) * m_cxCell;
            m_lineDrawStrip.PutCells(x + done * m_cxCell, y, srcX, count, m_cxCell, m_cyCell);
        }
        return;
    }
    for (int i = 0; i < n; i++) {
        PrepareLineDrawGlyph(chars[i]);
        if (m_hLineDrawCellDC != NULL && m_nLineDrawChar == (char)chars[i])
            BitBlt(BackBufferDC(), x + i * m_cxCell, y, m_cxCell, m_cyCell, m_hLineDrawCellDC, 0,
                   0, SRCCOPY);
    }
    GdiDrewIntoBackBuffer();
}

void CTerminal::ReleaseLineDrawGlyphs()
{
    CloseBitmapDC(&m_hLineDrawSrcDC, &m_hLineDrawSrc, &m_hLineDrawSrcOld);
    CloseBitmapDC(&m_hLineDrawCellDC, &m_hLineDrawCell, &m_hLineDrawCellOld);
    m_lineDrawStrip.Release();
    m_nLineDrawChar = 0;
}

void CTerminal::FillBackground(const RECT* rect)
{
    if (m_pBackBuffer != NULL)
        m_pBackBuffer->Fill(rect, m_options.backgroundColor);
}

// A direct write that follows GDI's text must wait for it to land.
void CTerminal::GdiDrewIntoBackBuffer()
{
    if (m_pBackBuffer != NULL)
        m_pBackBuffer->GdiDrew();
}

void CTerminal::RenderLines(int first, int last)
{
    if (!CanDraw())
        return;
    // A last of -1 means down to the bottom of the view.
    if (last == -1)
        last = m_nViewTop + m_cyClient / m_cyCell;
    if (first < m_nViewTop)
        first = m_nViewTop;
    if (first < 0) {
        first = 0;
        m_nViewTop = 0;
    }
    RECT band = { 0, (first - m_nViewTop) * m_cyCell, m_cxClient,
                  (last - m_nViewTop + 1) * m_cyCell };
    // If less than a whole row would remain below the band, the band runs to the client edge. With
    // 16-pixel cells and a height of 100, a bottom of 96 becomes 100, so the leftover strip is
    // cleared too.
    if (band.bottom + m_cyCell > m_cyClient)
        band.bottom = m_cyClient;
    FillBackground(&band);
    UnionRect(&m_rcDirty, &m_rcDirty, &band);

    // Clamped only after the fill, so rows below the last stored line are still blanked.
    if (last > m_lines.count - 1)
        last = m_lines.count - 1;
    // Subtracting 1 keeps an exact fit from counting an extra row: 96 pixels of 16-pixel cells end
    // at row 5, while 100 pixels include the partial row 6.
    int lastFitting = m_nViewTop + (m_cyClient - 1) / m_cyCell;
    if (last > lastFitting)
        last = lastFitting;
    for (int l = first; l <= last; l++) {
        CTermLine* line = m_lines.data[l];
        if (line != NULL && line->length > m_nFirstColumn)
            RenderLine(line, (l - m_nViewTop) * m_cyCell);
    }
    // Lines leave their own colours and underline behind; this returns the DC and font to the
    // terminal's current attribute.
    ApplyAttrColors(m_attr);
}

void CTerminal::RenderLine(CTermLine* line, int y)
{
    line->chars[line->length] = 0;
    int end = line->length;
    int limit = m_nFirstColumn + m_cxClient / m_cxCell + 1;
    if (limit < end) {
        end = limit;
        if (line->attrs[end - 1] & ATTR_LEAD_BYTE)
            end++;
    }
    int col = m_nFirstColumn;
    if (col > 0 && (line->attrs[col - 1] & ATTR_LEAD_BYTE))
        col--;
    CellAttr applied = line->attrs[col];
    ApplyAttrColors(applied);
    const BYTE* chars = (const BYTE*)line->chars;
    while (col < end) {
        int x = (col - m_nFirstColumn) * m_cxCell;
        ApplyColorsIfChanged(line->attrs[col], &applied);
        if (IsLineDrawCell(line, col)) {
            int runEnd = col + 1;
            while (runEnd < end && DrawAlike(line->attrs[runEnd], line->attrs[col])
                   && IsLineDrawCell(line, runEnd))
                runEnd++;
            DrawLineDrawRun(x, y, chars + col, runEnd - col);
            col = runEnd;
            continue;
        }
        int runEnd = col + 1;
        while (runEnd < end && DrawAlike(line->attrs[runEnd], line->attrs[col])
               && !IsLineDrawCell(line, runEnd))
            runEnd++;
        DrawTextRun(x, y, chars + col, runEnd - col);
        col = runEnd;
    }
}

// Paint, the inversion and the caret come from the user-interface thread
// while a worker may be drawing: each takes the terminal's lock.
void CTerminal::Paint(HDC hdc, const RECT* rect)
{
    Lock();
    BitBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
           BackBufferDC(), rect->left, rect->top, SRCCOPY);
    // A feeding thread writes the bits directly once the lock is free: the
    // copy must have left this thread's GDI batch by then.
    GdiFlush();
    // Whatever was invalidated before now is either in this paint or still
    // in the update region: the next flush invalidates afresh.
    SetRectEmpty(&m_rcUnpainted);
    Unlock();
}

void CTerminal::InvertArea(const RECT* rect)
{
    Lock();
    if (m_pBackBuffer != NULL)
        m_pBackBuffer->Invert(rect);
    Unlock();
}

void CTerminal::CreateCursorCaret(HWND hwnd)
{
    Lock();
    BOOL show = !m_bScrollMode && GetActiveWindow() == hwnd;
    POINT at = { (CursorCellColumn() - m_nFirstColumn) * m_cxCell,
                 (m_nCursorLine - m_nViewTop) * m_cyCell };
    SIZE cell = { m_cxCell, m_cyCell };
    Unlock();
    if (!show || !CreateCaret(hwnd, NULL, cell.cx, cell.cy))
        return;
    SetCaretPos(at.x, at.y);
    ShowCaret(hwnd);
    HIMC imc = ImmGetContext(hwnd);
    if (imc == NULL)
        return;
    COMPOSITIONFORM composition = {};
    composition.dwStyle = CFS_POINT;
    composition.ptCurrentPos = at;
    ImmSetCompositionWindow(imc, &composition);
    CANDIDATEFORM candidate = {};
    candidate.dwIndex = 0;
    candidate.dwStyle = CFS_CANDIDATEPOS;
    candidate.ptCurrentPos = at;
    ImmSetCandidateWindow(imc, &candidate);
    ImmReleaseContext(hwnd, imc);
}

void CTerminal::DestroyCursorCaret(HWND hwnd)
{
    // Windows keeps one caret per message queue, not per window, so it is left alone when another
    // window is active.
    if (GetActiveWindow() != hwnd)
        return;
    HideCaret(hwnd);
    DestroyCaret();
}
