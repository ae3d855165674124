#include "platform/win32.h"
#include <algorithm>
#include <commctrl.h>
#include "app/DialogRoutines.h"
#include "platform/shell/Orientation.h"
#include "platform/shell/Screen.h"

// The screen's device context for a query when the caller has none.
static int ScreenCaps(int index)
{
    HDC screen = GetDC(NULL);
    if (!screen)
        return 0;
    int value = GetDeviceCaps(screen, index);
    ReleaseDC(NULL, screen);
    return value;
}

BOOL IsHighDpiScreen()
{
    return ScreenCaps(LOGPIXELSX) > 96;
}

HFONT CreateScaledFont(LOGFONTW* font, HDC dc)
{
    if (!font)
        return NULL;
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : ScreenCaps(LOGPIXELSY);
    // Truncated, not rounded: 8.5 points is 11 pixels at 96 dpi.
    int height = font->lfHeight * dpi / 720;
    // GDI takes a negative height as the character height and a positive one as the cell height,
    // so the sign decides the size. A height of 0, also the result of a failed dpi query, picks a
    // default size.
    font->lfHeight = height > 0 ? -height : height;
    return CreateFontIndirectW(font);
}

BOOL FillSolidColor(HDC dc, const RECT* rect, COLORREF color)
{
    // An opaque text call with no characters fills the rectangle with the background colour, so no
    // brush has to be made and deleted.
    SetBkColor(dc, color);
    return ExtTextOutW(dc, 0, 0, ETO_OPAQUE, rect, NULL, 0, NULL);
}

static HFONT CreateTitleFont(HDC dc)
{
    LOGFONTW font = {};
    font.lfHeight = 85;
    font.lfWeight = FW_BOLD;
    lstrcpyW(font.lfFaceName, L"Tahoma");
    return CreateScaledFont(&font, dc);
}

// Wine has no COLOR_STATIC; the dialog background is the button face.
int DrawDialogTitle(HDC dc, RECT* rect, LPCWSTR title)
{
    if (!rect)
        return 0;
    if (!title)
        title = L"";
    HFONT font = CreateTitleFont(dc);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : NULL;
    // The text height, which an empty title has too.
    TEXTMETRICW metrics = {};
    // Measured with the new font already selected. A height of 13 gives a band of 26 and a text
    // margin of 6.
    GetTextMetricsW(dc, &metrics);
    int band = 2 * metrics.tmHeight;
    RECT fill = { rect->left, rect->top, rect->right, rect->top + band };
    FillSolidColor(dc, &fill, GetSysColor(COLOR_BTNFACE));
    RECT text = { band / 4, rect->top, rect->right, rect->top + band };
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_ACTIVECAPTION));
    DrawTextW(dc, title, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (oldFont)
        SelectObject(dc, oldFont);
    if (font)
        DeleteObject(font);
    // With rect->top at 0, a band of 26 and a border of 1, the separator runs from 26 to 27, and
    // 27 is returned.
    SetRect(rect, 0, fill.bottom, rect->right, fill.bottom + GetSystemMetrics(SM_CYBORDER));
    FillSolidColor(dc, rect, GetSysColor(COLOR_BTNTEXT));
    return rect->bottom;
}

static BOOL HasVScroll(HWND dialog)
{
    return (GetWindowLongW(dialog, GWL_STYLE) & WS_VSCROLL) != 0;
}

static int StoredOffset(HWND dialog)
{
    return (int)GetWindowLongPtrW(dialog, GWLP_USERDATA);
}

static void StoreOffset(HWND dialog, int offset)
{
    SetWindowLongPtrW(dialog, GWLP_USERDATA, offset);
}

int GetDialogScrollPos(HWND dialog)
{
    SCROLLINFO info = { sizeof info, SIF_POS };
    if (!HasVScroll(dialog) || !GetScrollInfo(dialog, SB_VERT, &info))
        return 0;
    return info.nPos;
}

// A child's rectangle in the dialog's client coordinates.
static RECT ChildRect(HWND dialog, HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(NULL, dialog, (POINT*)&rect, 2);
    return rect;
}

// Measures where the children are now, hidden ones included: a child laid out to 300 counts as 250
// while the dialog is scrolled by 50. The full height needs an offset of 0.
int GetDialogContentBottom(HWND dialog)
{
    int bottom = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect = ChildRect(dialog, child);
        if (rect.bottom > bottom)
            bottom = rect.bottom;
    }
    return bottom;
}

static void OffsetChild(HWND dialog, HWND child, int dx, int dy)
{
    RECT rect = ChildRect(dialog, child);
    SetWindowPos(child, NULL, rect.left + dx, rect.top + dy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ScrollDialogChildren(HWND dialog, int pos)
{
    // Old offset minus new: going from 30 to 50 gives -20, which moves the children up. The same
    // position twice moves nothing.
    int change = StoredOffset(dialog) - pos;
    for (HWND child = GetWindow(dialog, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT))
        OffsetChild(dialog, child, 0, change);
    StoreOffset(dialog, pos);
    InvalidateRect(dialog, NULL, TRUE);
}

static void WidenControl(HWND control, int dx)
{
    RECT rect;
    GetWindowRect(control, &rect);
    SetWindowPos(control, NULL, 0, 0, rect.right - rect.left + dx, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each call adds or takes one bar width from where the controls stand now, so calls with narrow
// FALSE and TRUE have to alternate.
void AdjustForScrollBar(HWND dialog, const UINT* widen, const UINT* move, BOOL narrow)
{
    int dx = GetSystemMetrics(SM_CXVSCROLL);
    if (narrow)
        dx = -dx;
    for (; widen && *widen; widen++) {
        HWND control = GetDlgItem(dialog, *widen);
        if (control)
            WidenControl(control, dx);
    }
    for (; move && *move; move++) {
        HWND control = GetDlgItem(dialog, *move);
        if (control)
            OffsetChild(dialog, control, dx, 0);
    }
}

void ReattachUpDownBuddies(HWND dialog, const UINT pairs[][2])
{
    for (; pairs && pairs[0][0]; pairs++) {
        HWND upDown = GetDlgItem(dialog, pairs[0][0]);
        HWND buddy = GetDlgItem(dialog, pairs[0][1]);
        if (!upDown || !buddy)
            continue;
        // Attaching a buddy enables the up-down again; keep its own state.
        BOOL enabled = IsWindowEnabled(upDown);
        // Setting the same buddy again makes an up-down with an alignment style place itself
        // beside the buddy's present position.
        SendMessageW(upDown, UDM_SETBUDDY, (WPARAM)buddy, 0);
        EnableWindow(upDown, enabled);
    }
}

// The new position for a scroll code, or -1 for codes that do nothing.
static int ScrollTarget(const SCROLLINFO& info, UINT code, int thumbPos)
{
    // The furthest position at which the page still fits: nMax 310 and a page of 200 give 111, so
    // a line of 20 down from 100 stops at 111.
    int maxPos = info.nMax - (int)info.nPage + 1;
    int line = GetSystemMetrics(SM_CYMENU);
    int page = (int)info.nPage;
    switch (code) {
    case SB_LINEUP:        return std::max(info.nPos - line, info.nMin);
    case SB_LINEDOWN:      return std::min(info.nPos + line, maxPos);
    case SB_PAGEUP:        return std::max(info.nPos - page, info.nMin);
    case SB_PAGEDOWN:      return std::min(info.nPos + page, maxPos);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:    return thumbPos;
    case SB_TOP:           return info.nMin;
    case SB_BOTTOM:        return maxPos;
    }
    return -1;
}

void HandleDialogVScroll(HWND dialog, UINT code, int thumbPos)
{
    SCROLLINFO info = { sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS };
    if (!GetScrollInfo(dialog, SB_VERT, &info))
        return;
    int pos = ScrollTarget(info, code, thumbPos);
    if (pos < 0)
        return;
    SCROLLINFO set = { sizeof set, SIF_POS };
    set.nPos = pos;
    SetScrollInfo(dialog, SB_VERT, &set, TRUE);
    ScrollDialogChildren(dialog, pos);
}

static int ClientHeight(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    return client.bottom;
}

static void SetVScrollStyle(HWND dialog, BOOL on)
{
    LONG style = GetWindowLongW(dialog, GWL_STYLE);
    SetWindowLongW(dialog, GWL_STYLE, on ? style | WS_VSCROLL : style & ~WS_VSCROLL);
    // The frame picks up the changed style only with SWP_FRAMECHANGED; without it the client area
    // would keep its old width.
    SetWindowPos(dialog, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                 SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

static BOOL AddScrollBar(HWND dialog)
{
    int bottom = GetDialogContentBottom(dialog);
    int height = ClientHeight(dialog);
    if (height >= bottom)
        return FALSE;
    SetVScrollStyle(dialog, TRUE);
    StoreOffset(dialog, 0);
    SCROLLINFO info = { sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS };
    info.nMin = 0;
    // Half a menu height of space stays below the lowest child: a bottom of 300 and a menu height
    // of 20 give 310.
    info.nMax = bottom + GetSystemMetrics(SM_CYMENU) / 2;
    info.nPage = height;
    info.nPos = 0;
    SetScrollInfo(dialog, SB_VERT, &info, TRUE);
    return TRUE;
}

// A resize while scrollable: a new page, and the children follow the
// position the scroll bar settles on.
static void FollowResize(HWND dialog)
{
    SCROLLINFO info = { sizeof info, SIF_PAGE };
    int height = ClientHeight(dialog);
    // A page of 0 means that AddScrollBar has set the style but not yet the range, so a resize
    // arriving in between is ignored.
    if (!GetScrollInfo(dialog, SB_VERT, &info) || info.nPage == 0 ||
        (int)info.nPage == height)
        return;
    info.nPage = height;
    // A larger page can force the position back: with nMax 310, a page growing from 200 to 250
    // lowers the limit from 111 to 61, and children scrolled to the end come down by 50.
    SetScrollInfo(dialog, SB_VERT, &info, TRUE);
    SCROLLINFO now = { sizeof now, SIF_POS };
    int pos = GetScrollInfo(dialog, SB_VERT, &now) ? now.nPos : 0;
    if (pos != StoredOffset(dialog))
        ScrollDialogChildren(dialog, pos);
}

// TRUE tells the caller that the bar has just appeared or gone, FALSE that its presence did not
// change.
BOOL UpdateDialogScroll(HWND dialog, BOOL enable)
{
    if (!HasVScroll(dialog))
        return enable ? AddScrollBar(dialog) : FALSE;
    if (!enable) {
        SetVScrollStyle(dialog, FALSE);
        ScrollDialogChildren(dialog, 0);
        return TRUE;
    }
    FollowResize(dialog);
    return FALSE;
}

void RemoveDialogCaption(HWND dialog)
{
    LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
    if (!(style & WS_CAPTION))
        return;
    SetWindowLongPtrW(dialog, GWL_STYLE, style & ~(LONG_PTR)WS_CAPTION);
    SetWindowPos(dialog, NULL, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OnDialogVScroll(HWND dialog, UINT code, int thumbPos)
{
    if (GetWindowLongPtrW(dialog, GWL_STYLE) & WS_VSCROLL)
        HandleDialogVScroll(dialog, code, thumbPos);
}

BOOL RelayoutForScreenShape(HINSTANCE resources, HWND dialog, const UINT templates[3],
                            int* orientation)
{
    SIZE screen = GetScreenSize();
    int shape = screen.cy > screen.cx ? 1 : screen.cx > screen.cy ? -1 : 0;
    if (shape == *orientation)
        return FALSE;
    RelayoutDialog(resources, dialog, templates[shape == 1 ? 0 : shape == -1 ? 1 : 2]);
    *orientation = shape;
    return TRUE;
}
