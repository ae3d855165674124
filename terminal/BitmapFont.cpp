/*
 * Draws fixed-width text by copying glyph cells out of a bitmap strip. Load picks a table entry,
 * selects its strip into a memory DC and gives m_mask a copy of the pixels. DrawString writes
 * through m_mask when its Begin accepts the target DC, and otherwise blits from the memory DC. A
 * nonzero m_info.resourceId marks a loaded font, so Release clears it along with the handles.
 */
#include "platform/win32.h"
#include "terminal/BitmapFont.h"
#include <cstring>
#include "resources/resource.h"
#include "terminal/BackBuffer.h"

namespace {

const BitmapFontInfo kBitmapFonts[] = {
    { IDB_FONT_6X10, ANSI_CHARSET, 6, 10, 2 },
    { IDB_FONT_8X16, ANSI_CHARSET, 8, 16, 2 },
};
const int kBitmapFontCount = sizeof(kBitmapFonts) / sizeof(kBitmapFonts[0]);

// The strips hold the glyphs of the byte values 32-255.
const int kFirstGlyph = 32;
const DWORD kFlagUnderline = 1;

// Where a byte's glyph starts in the strip; bytes below it show its first.
int GlyphColumn(BYTE b, int cx)
{
    // With six-pixel cells, 'A' (65) starts at column (65 - 32) * 6 = 198.
    return ((b < kFirstGlyph ? kFirstGlyph : b) - kFirstGlyph) * cx;
}

int PointSizeOfHeight(int cellHeight)
{
    HDC screen = GetDC(NULL);
    int dpi = screen != NULL ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != NULL)
        ReleaseDC(NULL, screen);
    // A point is 1/72 inch and the division truncates: at 96 dpi, 16 pixels give 12 points and 10
    // give 7.
    return dpi > 0 ? cellHeight * 72 / dpi : 0;
}

}  // namespace

int GetBitmapFontInfo(int n, BitmapFontInfo* out)
{
    // A negative n asks for the table's size and leaves *out unwritten, which is why Load rejects
    // it before calling here.
    if (n < 0)
        return kBitmapFontCount;
    if (n >= kBitmapFontCount)
        return -1;
    *out = kBitmapFonts[n];
    return n;
}

int GetBitmapFontCount()
{
    return kBitmapFontCount;
}

int GetBitmapFontPointSize(int n)
{
    if (n < 0 || n >= kBitmapFontCount)
        return 0;
    return PointSizeOfHeight(kBitmapFonts[n].cellHeight);
}

int GetBitmapFontCharset(int n)
{
    if (n < 0 || n >= kBitmapFontCount)
        return 0;
    return kBitmapFonts[n].charset;
}

CBitmapFont::CBitmapFont()
    : m_hBitmap(NULL), m_hOldBitmap(NULL), m_hDC(NULL), m_info(), m_flags(0)
{
}

CBitmapFont::~CBitmapFont()
{
    Release();
}

BOOL CBitmapFont::Load(int n)
{
    BitmapFontInfo info;
    if (n < 0 || GetBitmapFontInfo(n, &info) != n) {
        Release();
        return FALSE;
    }
    if (m_info.resourceId != 0 && m_info.resourceId == info.resourceId)
        return TRUE;
    Release();
    m_info = info;
    m_hBitmap = LoadBitmapW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(info.resourceId));
    m_hDC = CreateCompatibleDC(NULL);
    if (m_hBitmap == NULL || m_hDC == NULL) {
        // Leave nothing half loaded: a later Load of the same entry must
        // not mistake it for a loaded font.
        Release();
        return FALSE;
    }
    m_hOldBitmap = (HBITMAP)SelectObject(m_hDC, m_hBitmap);
    // Without the copy every glyph still draws through GDI.
    m_mask.Load(m_hBitmap);
    return TRUE;
}

void CBitmapFont::Release()
{
    // The strip has to leave the DC before DeleteObject, since GDI does not delete a bitmap that
    // is still selected.
    if (m_hDC != NULL) {
        if (m_hOldBitmap != NULL)
            SelectObject(m_hDC, m_hOldBitmap);
        DeleteDC(m_hDC);
    }
    if (m_hBitmap != NULL)
        DeleteObject(m_hBitmap);
    m_hDC = NULL;
    m_hBitmap = NULL;
    m_hOldBitmap = NULL;
    m_mask.Release();
    // m_flags is left alone, so the underline setting survives loading another font.
    memset(&m_info, 0, sizeof(m_info));
}

void CBitmapFont::DrawString(HDC hdc, int x, int y, const BYTE* text, int n)
{
    if (m_info.resourceId == 0 || n < 1)
        return;
    int cx = m_info.cellWidth, cy = m_info.cellHeight;
    if (m_mask.Begin(hdc)) {
        int srcX[128];
        if (n == 1) {
            // A printed byte, the commonest draw, without the run's loop.
            srcX[0] = GlyphColumn(text[0], cx);
            m_mask.PutCells(x, y, srcX, 1, cx, cy);
        } else {
            // srcX holds 128 columns, so longer runs go out in pieces: 300 bytes make 128, 128 and
            // 44, each starting done cells right of x.
            for (int done = 0; done < n; done += 128) {
                int count = n - done < 128 ? n - done : 128;
                for (int i = 0; i < count; i++)
                    srcX[i] = GlyphColumn(text[done + i], cx);
                m_mask.PutCells(x + done * cx, y, srcX, count, cx, cy);
            }
        }
        if (m_flags & kFlagUnderline)
            m_mask.PutRow(x, y + cy - (int)m_info.underlineOffset, n * cx);
        return;
    }
    // A back buffer drawn into by GDI flushes before its next direct write.
    CBackBuffer* target = CBackBuffer::FromDC(hdc);
    if (target != NULL)
        target->GdiDrew();
    // From a monochrome source, BitBlt paints 0 bits in hdc's text colour and 1 bits in its
    // background colour, as m_mask does.
    for (int i = 0; i < n; i++)
        BitBlt(hdc, x + i * cx, y, cx, cy, m_hDC, GlyphColumn(text[i], cx), 0, SRCCOPY);
    if (m_flags & kFlagUnderline) {
        HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(hdc));
        if (pen == NULL)
            return;
        HPEN oldPen = (HPEN)SelectObject(hdc, pen);
        int lineY = y + cy - (int)m_info.underlineOffset;
        MoveToEx(hdc, x, lineY, NULL);
        // LineTo leaves out its end point, so the line covers exactly n * cx pixels, like PutRow
        // above.
        LineTo(hdc, x + n * cx, lineY);
        SelectObject(hdc, oldPen);
        DeleteObject(pen);
    }
}

BOOL CBitmapFont::GetTextExtent(const char* text, SIZE* out)
{
    if (m_info.resourceId == 0) {
        out->cx = 0;
        out->cy = 0;
        return FALSE;
    }
    out->cx = (LONG)strlen(text) * m_info.cellWidth;
    out->cy = m_info.cellHeight;
    return TRUE;
}

void CBitmapFont::SetUnderline(BOOL on)
{
    if (on)
        m_flags |= kFlagUnderline;
    else
        m_flags &= ~kFlagUnderline;
}

int CBitmapFont::GetCellWidth() const
{
    return m_info.cellWidth;
}

int CBitmapFont::GetCellHeight() const
{
    return m_info.cellHeight;
}

int CBitmapFont::GetPointSize() const
{
    return PointSizeOfHeight(m_info.cellHeight);
}

int CBitmapFont::GetCharset() const
{
    // With no font loaded this is 0, the same value as ANSI_CHARSET.
    return m_info.charset;
}
