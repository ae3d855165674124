/*
 * Lets the user pick a colour by pressing and sliding over a palette bitmap. The constructor
 * derives the three rectangles from the bitmap's size, and OnInitDialog scales them for high-DPI
 * screens and places the window. A press takes the mouse capture, and while it is held, moves read
 * the pixel under the pen into m_crNew and repaint its swatch. Lifting inside one of the
 * rectangles ends the dialog with IDOK; lifting elsewhere leaves it open with the colour reached
 * so far.
 */
#include "platform/win32.h"
#include "tools/DlgPickColor.h"
#include "app/DialogRoutines.h"
#include "app/MenuBar.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CDlgPickColor, CDialog)
    ON_WM_LBUTTONUP()
    ON_WM_ACTIVATE()
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

const int kSwatchWidth = 40;

void DoubleRect(RECT* rc)
{
    rc->left *= 2;
    rc->top *= 2;
    rc->right *= 2;
    rc->bottom *= 2;
}

BOOL Contains(const RECT& rc, CPoint point)
{
    return PtInRect(&rc, point);
}

} // namespace

CDlgPickColor::CDlgPickColor(COLORREF initial, CWnd* pParent)
    : CDialog(IDD_PICK_COLOR, pParent), m_crOld(initial), m_crNew(initial)
{
    m_bFullScreen = FALSE;
    // The place is public, so a caller can set it before the dialog is shown; OnInitDialog uses
    // its default only when both values are still negative.
    m_ptPos.x = m_ptPos.y = -1;
    BITMAP info = {};
    if (m_bmpPalette.LoadBitmap(IDB_COLOR_PALETTE))
        m_bmpPalette.GetBitmap(&info);
    int border = GetSystemMetrics(SM_CXBORDER);
    if (!IsHighDpiScreen() && border < 2)
        border++;
    // The two swatches and the gap between them together are as high as the palette. With a bitmap
    // 100 high and a border of 2, half is 49: the new colour spans 2 to 51, the old one 53 to 102,
    // and the palette, also 2 to 102, starts at x = 2 * 2 + 40 = 44.
    int half = (info.bmHeight - border) / 2;
    SetRect(&m_rcNew, border, border, border + kSwatchWidth, border + half);
    SetRect(&m_rcOld, border, half + 2 * border, border + kSwatchWidth,
            info.bmHeight + border);
    SetRect(&m_rcPalette, 2 * border + kSwatchWidth, border,
            info.bmWidth + 2 * border + kSwatchWidth, info.bmHeight + border);
}

CDlgPickColor::~CDlgPickColor()
{
    m_bmpPalette.DeleteObject();
}

BOOL CDlgPickColor::OnInitDialog()
{
    CDialog::OnInitDialog();
    DestroyMenuBars(m_hWnd);
    if (IsHighDpiScreen()) {
        DoubleRect(&m_rcNew);
        DoubleRect(&m_rcOld);
        DoubleRect(&m_rcPalette);
        // The bitmap is enlarged along with its rectangle, because OnPaint copies it without
        // stretching and OnMouseMove uses window offsets as bitmap coordinates.
        BITMAP info = {};
        m_bmpPalette.GetBitmap(&info);
        CClientDC screen(NULL);
        CBitmap doubled;
        CDC source, target;
        if (doubled.CreateCompatibleBitmap(&screen, m_rcPalette.right - m_rcPalette.left,
                                           m_rcPalette.bottom - m_rcPalette.top) &&
            source.CreateCompatibleDC(&screen) && target.CreateCompatibleDC(&screen)) {
            CBitmap* oldSource = source.SelectObject(&m_bmpPalette);
            CBitmap* oldTarget = target.SelectObject(&doubled);
            target.StretchBlt(0, 0, info.bmWidth * 2, info.bmHeight * 2, &source, 0, 0,
                              info.bmWidth, info.bmHeight, SRCCOPY);
            // Both bitmaps must leave their device contexts first: GDI does not delete a bitmap
            // that is still selected. Detach then hands the doubled one over to m_bmpPalette, so
            // the local object no longer deletes it.
            source.SelectObject(oldSource);
            target.SelectObject(oldTarget);
            m_bmpPalette.DeleteObject();
            m_bmpPalette.Attach(doubled.Detach());
        }
    }
    // The top margin is repeated below the palette, and the window's own two borders are added:
    // with a margin of 2, a palette bottom of 102 and a system border of 1, the height is 2 + 2 +
    // 102 = 106.
    int height = m_rcNew.top + 2 * GetSystemMetrics(SM_CYBORDER) + m_rcPalette.bottom;
    int width = m_rcNew.left + 2 * GetSystemMetrics(SM_CXBORDER) + m_rcPalette.right;
    if (m_ptPos.x < 0 && m_ptPos.y < 0) {
        m_ptPos.x = 0;
        // The default place is the lower left corner of the screen.
        m_ptPos.y = GetSystemMetrics(SM_CYSCREEN) - height;
    }
    MoveWindow(m_ptPos.x, m_ptPos.y, width, height, TRUE);
    SHDoneButton(m_hWnd, SHDB_HIDE);
    ModifyStyle(0, 0x10000);
    return TRUE;
}

BOOL CDlgPickColor::DrawFrameRect(HDC dc, const RECT* rc, HBRUSH brush)
{
    // FillRect leaves out the right and bottom edge of a rectangle, so the strip at the right of a
    // rectangle from 0 to 10 covers column 9.
    RECT strips[4] = {
        {rc->left, rc->top, rc->right, rc->top + 1},
        {rc->right - 1, rc->top, rc->right, rc->bottom},
        {rc->left, rc->bottom - 1, rc->right, rc->bottom},
        {rc->left, rc->top, rc->left + 1, rc->bottom},
    };
    BOOL result = FALSE;
    for (const RECT& strip : strips) {
        result = FillRect(dc, &strip, brush);
        if (!result)
            return FALSE;
    }
    return result;
}

void CDlgPickColor::PaintSwatch(HDC dc, const RECT& rc, COLORREF color)
{
    // The fill covers the whole rectangle, so the frame has to be drawn after it.
    FillSolidColor(dc, &rc, color);
    DrawFrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
}

void CDlgPickColor::OnPaint()
{
    CPaintDC dc(this);
    CDC memory;
    if (memory.CreateCompatibleDC(&dc)) {
        CBitmap* old = memory.SelectObject(&m_bmpPalette);
        dc.BitBlt(m_rcPalette.left, m_rcPalette.top, m_rcPalette.right - m_rcPalette.left,
                  m_rcPalette.bottom - m_rcPalette.top, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    }
    PaintSwatch(dc, m_rcNew, m_crNew);
    PaintSwatch(dc, m_rcOld, m_crOld);
}

void CDlgPickColor::ShowNewColor(COLORREF color)
{
    // Moves over equally coloured pixels cause no repaint. Otherwise the swatch is painted at
    // once, and a later OnPaint draws the same from m_crNew.
    if (color == m_crNew)
        return;
    m_crNew = color;
    CClientDC dc(this);
    PaintSwatch(dc, m_rcNew, m_crNew);
}

BOOL CDlgPickColor::HasCapture()
{
    return ::GetCapture() == m_hWnd;
}

void CDlgPickColor::OnLButtonDown(UINT nFlags, CPoint point)
{
    SetCapture();
    // Handled as a move too, so a tap without any sliding already picks the colour under it.
    OnMouseMove(nFlags | MK_LBUTTON, point);
}

void CDlgPickColor::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!HasCapture() || !(nFlags & MK_LBUTTON)) {
        Default();
        return;
    }
    // Over the new swatch or outside the rectangles the last colour stays. In the palette the
    // offset is taken off first: x = 60 with the palette at 44 reads bitmap column 16.
    if (Contains(m_rcPalette, point)) {
        CClientDC screen(NULL);
        CDC memory;
        if (!memory.CreateCompatibleDC(&screen))
            return;
        CBitmap* old = memory.SelectObject(&m_bmpPalette);
        COLORREF color = memory.GetPixel(point.x - m_rcPalette.left,
                                         point.y - m_rcPalette.top);
        memory.SelectObject(old);
        if (color != CLR_INVALID)
            ShowNewColor(color);
    } else if (Contains(m_rcOld, point)) {
        ShowNewColor(m_crOld);
    }
}

void CDlgPickColor::OnLButtonUp(UINT nFlags, CPoint point)
{
    // A lift whose press did not begin in this window, or whose capture was lost, must not accept
    // a colour.
    if (!HasCapture()) {
        Default();
        return;
    }
    if (Contains(m_rcPalette, point) || Contains(m_rcNew, point) || Contains(m_rcOld, point))
        EndDialog(IDOK);
    ReleaseCapture();
}

// The class library's activation and close handling is not wanted here:
// the window's own default runs.
void CDlgPickColor::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}

void CDlgPickColor::OnClose()
{
    Default();
}
