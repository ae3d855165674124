// The main window as the terminal's view: painting, focus, timers and
// size. Handlers in the order of the message map.
#include "platform/win32.h"
#include <algorithm>
#include "app/MenuBar.h"
#include "app/Settings.h"
#include "app/VexaroDlg.h"
#include "platform/shell/Power.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/Terminal.h"

namespace {

// The idle logo's rows at 96 dpi: a top part, a band repeated to stretch
// it, and a bottom part; doubled on a high-resolution screen.
const int kLogoHeight = 82;
// At scale 1 the fixed parts take 40 + 27 = 67 of the 82 rows, so the band has to fill 15: two
// full copies of 7 rows and a last one cut to 1.
const int kLogoTopRows = 40;
const int kLogoBandRows = 7;
const int kLogoBottomRows = 27;
const int kLogoMargin = 10;

const WCHAR kScrollHint[] = L"Vexaro is now in scroll mode. Please use the directional pad for "
                            L"scrolling.\n\n[ Up/Down - Scroll by Page, Left/Right - Scroll by "
                            L"Line ]";

// PanView's directions.
enum { PAN_UP = 1, PAN_DOWN = 2, PAN_LEFT = 3, PAN_RIGHT = 4 };

// The length of what a SmartClick word sends: up to a closing bracket, an
// '=' or a ':' that does not start "://"-like text; all of it when that
// leaves nothing.
int SmartClickPart(const char* text, int length)
{
    for (int i = 0; i < length; i++) {
        char c = text[i];
        if (c == ')' || c == ']' || c == '=' || (c == ':' && (i + 1 >= length || text[i + 1] != '/')))
            return i > 0 ? i : length;
    }
    return length;
}

} // namespace

void CVexaroDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_pTerminal) {
        BOOL session = HasConnection();
        if (session)
            m_pTerminal->DestroyCursorCaret(m_hWnd);
        m_pTerminal->Paint(dc, &dc.m_ps.rcPaint);
        if (session)
            m_pTerminal->CreateCursorCaret(m_hWnd);
        if (m_pTerminal->m_options.virtualScreen)
            ShowViewOnScrollBars();
    }
    if (m_nKeyMapKind == 0)
        PaintIdleLogo(&dc);
}

// The first visible column and the view's rows below the screen top. A
// bar set to the position it already shows is redrawn all the same, and a
// stream paints many times a second: only a move reaches a bar.
void CVexaroDlg::ShowViewOnScrollBars()
{
    int positions[2] = { m_pTerminal->m_nFirstColumn,
                         std::max(m_pTerminal->m_nViewTop - m_pTerminal->m_nScreenTop, 0) };
    const int bars[2] = { SB_HORZ, SB_VERT };
    for (int i = 0; i < 2; i++) {
        if (GetScrollPos(bars[i]) != positions[i])
            SetScrollPos(bars[i], positions[i]);
    }
}

void CVexaroDlg::OnSetFocus(CWnd* pOldWnd)
{
    CDialog::OnSetFocus(pOldWnd);
    if (!m_pTerminal || !HasConnection())
        return;
    m_bFocusTap = TRUE;
    m_pTerminal->CreateCursorCaret(m_hWnd);
}

void CVexaroDlg::SetupScrollBars(int mode)
{
    SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS};
    if (mode == 1 && m_pTerminal && m_pTerminal->HasFont()) {
        info.nMax = std::max(m_pTerminal->m_nRows - 1, 0);
        info.nPage = m_pTerminal->m_cyClient / m_pTerminal->m_cyCell;
        SetScrollInfo(SB_VERT, &info);
        info.nMax = std::max(m_pTerminal->m_nColumns - 1, 0);
        info.nPage = m_pTerminal->m_cxClient / m_pTerminal->m_cxCell;
        SetScrollInfo(SB_HORZ, &info);
        return;
    }
    info.fMask = SIF_RANGE;
    SetScrollInfo(SB_VERT, &info);
    if (mode == 0)
        SetScrollInfo(SB_HORZ, &info);
}

// The bar's new position for the code, -1 for none. Every position stays
// within the range the page leaves, so the view never passes the screen.
int CVexaroDlg::ScrollTarget(int bar, UINT code)
{
    SCROLLINFO info = {sizeof info, SIF_ALL};
    if (!::GetScrollInfo(m_hWnd, bar, &info))
        return -1;
    int page = std::max((int)info.nPage, 1);
    int last = std::max(info.nMax - page + 1, 0);
    int pos;
    switch (code) {
    case SB_LINEUP: pos = info.nPos - 1; break;
    case SB_PAGEUP: pos = info.nPos - page; break;
    case SB_LINEDOWN: pos = info.nPos + 1; break;
    case SB_PAGEDOWN: pos = info.nPos + page; break;
    case SB_THUMBTRACK: pos = info.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = last; break;
    default: return -1;
    }
    return std::max(0, std::min(pos, last));
}

void CVexaroDlg::OnVScroll(UINT nSBCode, UINT, CScrollBar*)
{
    int pos = m_pTerminal ? ScrollTarget(SB_VERT, nSBCode) : -1;
    if (pos < 0)
        return;
    m_pTerminal->ScrollViewTo(m_hWnd, -1, m_pTerminal->m_nScreenTop + pos);
    SetScrollPos(SB_VERT, pos);
}

void CVexaroDlg::OnHScroll(UINT nSBCode, UINT, CScrollBar*)
{
    int pos = m_pTerminal ? ScrollTarget(SB_HORZ, nSBCode) : -1;
    if (pos < 0)
        return;
    m_pTerminal->ScrollViewTo(m_hWnd, pos, -1);
    SetScrollPos(SB_HORZ, pos);
}

void CVexaroDlg::OnScrollMode()
{
    if (!m_pTerminal)
        return;
    CMenuBar bar(m_hWnd);
    if (m_pTerminal->m_bScrollMode) {
        bar.PressButton(ID_SCROLL_MODE, FALSE);
        m_pTerminal->LeaveScrollMode();
        if (m_options.virtualScreen) {
            m_pTerminal->LayoutFromWindow(TRUE, FALSE);
            SetupScrollBars(1);
        }
        m_pTerminal->KeepCursorVisible();
        m_pTerminal->FlushInvalidRect(m_hWnd);
        return;
    }
    bar.PressButton(ID_SCROLL_MODE, TRUE);
    m_pTerminal->EnterScrollMode();
    if (m_options.virtualScreen) {
        SetupScrollBars(2);
        m_pTerminal->ResizeToClient();
    }
    m_pTerminal->DestroyCursorCaret(m_hWnd);
    if (!m_bScrollHintShown) {
        MessageBox(kScrollHint, L" Vexaro", MB_OK | MB_ICONINFORMATION);
        MarkScrollHintShown();
        m_bScrollHintShown = TRUE;
    }
}

void CVexaroDlg::ToggleVirtualScreen()
{
    if (!m_pTerminal)
        return;
    if (m_pTerminal->m_bScrollMode)
        OnScrollMode();
    if (m_options.virtualScreen) {
        SetupScrollBars(0);
        m_options.virtualScreen = FALSE;
    } else {
        m_options.virtualScreen = TRUE;
    }
    m_pTerminal->LayoutFromWindow(m_options.virtualScreen, FALSE);
    if (m_options.virtualScreen)
        SetupScrollBars(1);
    m_pTerminal->KeepCursorVisible();
    m_pTerminal->FlushInvalidRect(m_hWnd);
    TellPeerTheSize();
}

// A minimised window keeps its terminal: the size comes back on restore.
void CVexaroDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_pTerminal || nType == SIZE_MINIMIZED)
        return;
    RECT rc;
    GetWindowRect(&rc);
    if (rc.right - rc.left == m_cxWindow && rc.bottom - rc.top == m_cyWindow)
        return;
    m_cxWindow = rc.right - rc.left;
    m_cyWindow = rc.bottom - rc.top;
    if (!HasConnection()) {
        m_pTerminal->ResizeToClient();
        RecalcTerminalSize(m_pTerminal);
        m_pTerminal->FlushInvalidRect(m_hWnd);
        return;
    }
    // A session's screen follows the window, and the host hears of it.
    if (m_pTerminal->m_bScrollMode)
        OnScrollMode();
    m_pTerminal->LayoutFromWindow(m_options.virtualScreen, FALSE);
    if (m_options.virtualScreen)
        SetupScrollBars(1);
    m_pTerminal->Lock();
    if (m_pTerminal->m_nViewTop != m_pTerminal->m_nScreenTop) {
        m_pTerminal->m_nViewTop = m_pTerminal->m_nScreenTop;
        m_pTerminal->RenderLines(-1, -1);
    }
    m_pTerminal->Unlock();
    m_pTerminal->KeepCursorVisible();
    m_pTerminal->FlushInvalidRect(m_hWnd);
    TellPeerTheSize();
}

void CVexaroDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (m_nBlinkTimer && nIDEvent == m_nBlinkTimer && m_pTerminal)
        m_pTerminal->BlinkTick(m_hWnd);
    if (m_nKeepAwakeTimer && nIDEvent == m_nKeepAwakeTimer)
        SystemIdleTimerReset();
    CDialog::OnTimer(nIDEvent);
}

// The terminal paints every pixel of the client area.
BOOL CVexaroDlg::OnEraseBkgnd(CDC*)
{
    // TRUE tells Windows that the background is done, which avoids a flash before each paint.
    return TRUE;
}

// A stream range: the first row to the right edge, the rows between,
// the last row from the left edge; one row as it is.
void CVexaroDlg::InvertStream(HDC dc, const RECT* range)
{
    int cy = m_pTerminal->m_cyCell;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (range->bottom - range->top <= cy) {
        ::InvertRect(dc, range);
        return;
    }
    RECT first = {range->left, range->top, client.right, range->top + cy};
    RECT middle = {0, range->top + cy, client.right, range->bottom - cy};
    RECT last = {0, range->bottom - cy, range->right, range->bottom};
    if (!IsRectEmpty(&first))
        ::InvertRect(dc, &first);
    if (!IsRectEmpty(&middle))
        ::InvertRect(dc, &middle);
    if (last.right >= 1)
        ::InvertRect(dc, &last);
}

void CVexaroDlg::InvertSelection()
{
    RECT range;
    m_pTerminal->GetSelectionRect(&range);
    CClientDC dc(this);
    InvertStream(dc, &range);
}

void CVexaroDlg::OnLButtonDown(UINT, CPoint point)
{
    SetCapture();
    if (!m_pTerminal)
        return;
    CClientDC dc(this);
    if (HasConnection()) {
        if (m_pTerminal->TrackPointer(1, &point, &m_rcTap, NULL)) {
            // A press and a release of the first button at the 1-based cell.
            if (m_rcTap.left >= 1 && m_rcTap.top >= 1) {
                char report[12] = {'\x1b', '[', 'M', 0x20, (char)(m_rcTap.left + 32),
                                   (char)(m_rcTap.top + 32), '\x1b', '[', 'M', 0x23,
                                   (char)(m_rcTap.left + 32), (char)(m_rcTap.top + 32)};
                m_pfnSend(this, report, sizeof report);
            }
            SetRectEmpty(&m_rcTap);
        } else {
            if (!IsRectEmpty(&m_rcTap))
                ::InvertRect(dc, &m_rcTap);
            if (!m_options.smartClick || m_pTerminal->m_bScrollMode || m_pPing)
                SetRectEmpty(&m_rcTap);
        }
    } else if (m_nKeyMapKind != 0) {
        m_pTerminal->TrackPointer(2, &point, &m_rcTap, NULL);
        if (!IsRectEmpty(&m_rcTap))
            ::InvertRect(dc, &m_rcTap);
        SetRectEmpty(&m_rcTap);
    }
    if (HasConnection() && !m_pPing)
        ShowContextMenu(point.x, point.y);
}

void CVexaroDlg::ShowContextMenu(int x, int y)
{
    SHRGINFO gesture = {sizeof gesture, m_hWnd, {x, y}, SHRG_RETURNCMD | SHRG_NOANIMATION};
    if (SHRecognizeGesture(&gesture) != GN_CONTEXTMENU)
        return;
    InvertSelection();
    ReleaseCapture();
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    CString title;
    GetWindowText(title);
    int dash = title.Find(L'-');
    if (dash >= 0)
        title = title.Left(dash);
    title.TrimLeft(L' ');
    title.TrimRight(L' ');
    if (!title.IsEmpty())
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, title);
    AppendMenuW(menu, MF_STRING, ID_DISCONNECT, L"Disconnect");
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(menu, MF_STRING | (IsFullScreen() ? MF_CHECKED : 0), ID_FULL_SCREEN,
                L"Full Screen");
    AppendMenuW(menu, MF_STRING | (m_nKeepAwakeTimer ? MF_CHECKED : 0), ID_NO_POWER_SAVE,
                L"No Power Save");
    POINT at = {x, y};
    ClientToScreen(&at);
    UINT choice = (UINT)TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, at.x,
                                       at.y, 0, m_hWnd, NULL);
    DestroyMenu(menu);
    if (choice)
        PostMessage(WM_COMMAND, MAKEWPARAM(choice, 0), 0);
}

void CVexaroDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!(nFlags & MK_LBUTTON) || ::GetCapture() != m_hWnd || m_nKeyMapKind == 0 || !m_pTerminal)
        return;
    CClientDC dc(this);
    if (m_options.smartClick && !m_pTerminal->m_bScrollMode && !m_pPing) {
        if (PtInRect(&m_rcTap, point))
            return;
        if (!IsRectEmpty(&m_rcTap))
            ::InvertRect(dc, &m_rcTap);
        if (m_pTerminal->TrackPointer(1, &point, &m_rcTap, NULL))
            SetRectEmpty(&m_rcTap);
        if (!IsRectEmpty(&m_rcTap))
            ::InvertRect(dc, &m_rcTap);
        return;
    }
    int direction = 0;
    if (point.x < 1)
        direction = PAN_LEFT;
    else if (point.x + 1 >= m_cxWindow)
        direction = PAN_RIGHT;
    else if (point.y < 1)
        direction = PAN_UP;
    else if (point.y + 1 >= m_cyWindow)
        direction = PAN_DOWN;
    if (direction && m_pTerminal->PanView(direction))
        RepaintAfterPan();
    RECT changed1, changed2;
    m_pTerminal->TrackPointer(3, &point, &changed1, &changed2);
    InvertStream(dc, &changed1);
    if (!IsRectEmpty(&changed2))
        ::InvertRect(dc, &changed2);
}

// The view moved under the pen: the window shows it again, with the
// selection's highlight.
void CVexaroDlg::RepaintAfterPan()
{
    BOOL session = HasConnection();
    CClientDC dc(this);
    RECT client;
    GetClientRect(&client);
    if (session)
        m_pTerminal->DestroyCursorCaret(m_hWnd);
    m_pTerminal->Paint(dc, &client);
    if (session)
        m_pTerminal->CreateCursorCaret(m_hWnd);
    if (m_options.virtualScreen)
        ShowViewOnScrollBars();
    InvertSelection();
}

void CVexaroDlg::OnLButtonUp(UINT, CPoint)
{
    if (::GetCapture() != m_hWnd)
        return;
    if (m_pTerminal) {
        InvertSelection();
        int n = m_pTerminal->GetSelectionLength();
        if (n >= 1)
            SendPenText(n);
        else if (m_options.smartClick && !m_pTerminal->m_nMouseMode && !m_bFocusTap)
            SendKey(VK_RETURN, TRUE);
    }
    // Every way out lets the pen go, or other windows would never get it.
    ReleaseCapture();
    m_bFocusTap = FALSE;
}

// "^X" goes as the one control byte.
BOOL CVexaroDlg::SendControlPair(const char* text, int length)
{
    if (length != 2 || text[0] != '^' || (BYTE)text[1] < 64 || (BYTE)text[1] > 95)
        return FALSE;
    char control = (char)(text[1] - 64);
    m_pfnSend(this, &control, 1);
    return TRUE;
}

// The selection of n bytes at pen-up: a field's text or a SmartClick word
// to the host, anything else to the clipboard.
void CVexaroDlg::SendPenText(int n)
{
    char* text = new char[n + 1];
    if (!text) {
        SHShowOutOfMemory(m_hWnd, 0);
        return;
    }
    if (m_pTerminal->SelectionHasField()) {
        int length;
        BOOL addEnter;
        m_pTerminal->GetFieldText(text, &length, &addEnter);
        if (!SendControlPair(text, length) && length >= 1) {
            m_pfnSend(this, text, length);
            if (addEnter)
                SendKey(VK_RETURN, TRUE);
        }
    } else {
        m_pTerminal->GetSelectionText(text, n);
        text[n] = 0;
        if (!m_options.smartClick || IsRectEmpty(&m_rcTap)) {
            CopyToClipboard(text, n);
        } else if (!SendControlPair(text, n)) {
            int part = SmartClickPart(text, n);
            m_pfnSend(this, text, part);
            if (m_options.alwaysAddEnter || (!m_options.neverAddEnter && part >= 2))
                SendKey(VK_RETURN, TRUE);
        }
    }
    delete[] text;
}

void CVexaroDlg::CopyToClipboard(const char* text, int length)
{
    int chars = MultiByteToWideChar(m_options.codePage, 0, text, length, NULL, 0);
    HLOCAL block = LocalAlloc(LMEM_FIXED, (chars + 1) * sizeof(WCHAR));
    if (!block) {
        SHShowOutOfMemory(m_hWnd, 0);
        return;
    }
    WCHAR* wide = (WCHAR*)block;
    MultiByteToWideChar(m_options.codePage, 0, text, length, wide, chars);
    wide[chars] = 0;
    if (!::OpenClipboard(m_hWnd)) {
        LocalFree(block);
        return;
    }
    if (!::EmptyClipboard() || !::SetClipboardData(CF_UNICODETEXT, block))
        LocalFree(block);
    ::CloseClipboard();
}

// Fits the grid to the client area and shows the last page of lines. Without a font there is no
// cell size to divide by, so nothing changes.
void CVexaroDlg::RecalcTerminalSize(CTerminal* terminal)
{
    if (!terminal->HasFont())
        return;
    RECT client;
    ::GetClientRect(terminal->m_hwndOwner, &client);
    terminal->Lock();
    // A client rectangle starts at 0, so right and bottom are its width and height. The division
    // drops a partial cell: 245 pixels at 6 per cell give 40 columns.
    terminal->m_nColumns = client.right / terminal->m_cxCell;
    terminal->m_nRows = client.bottom / terminal->m_cyCell;
    int viewTop = std::max(0, terminal->m_lines.count - terminal->m_nRows);
    if (viewTop != terminal->m_nViewTop) {
        terminal->m_nViewTop = viewTop;
        terminal->RenderLines(-1, -1);
    }
    terminal->Unlock();
}

// Bottom right, stretched to its height by repeating its middle band.
void CVexaroDlg::PaintIdleLogo(CDC* pDC)
{
    CBitmap logo;
    CDC memDC;
    if (!logo.LoadBitmap(m_bHighDpi ? IDB_IDLE_LOGO_HIRES : IDB_IDLE_LOGO) ||
        !memDC.CreateCompatibleDC(pDC))
        return;
    BITMAP bm;
    logo.GetBitmap(&bm);
    CBitmap* oldBitmap = memDC.SelectObject(&logo);
    int scale = m_bHighDpi ? 2 : 1;
    int topRows = kLogoTopRows * scale;
    int bandRows = kLogoBandRows * scale;
    int bottomRows = kLogoBottomRows * scale;
    CRect client;
    GetClientRect(&client);
    int x = client.right - bm.bmWidth;
    int bottom = client.bottom - kLogoMargin * scale;
    int bandEnd = bottom - bottomRows;
    // For a client height of 200 at scale 1, bottom is 190, bandEnd 163 and y 108. The top part
    // fills 108 to 147, and bands start at 148, 155 and 162, the last cut to one row.
    int y = bottom - kLogoHeight * scale;
    pDC->BitBlt(x, y, bm.bmWidth, topRows, &memDC, 0, 0, SRCCOPY);
    for (int band = y + topRows; band < bandEnd; band += bandRows)
        pDC->BitBlt(x, band, bm.bmWidth, std::min(bandRows, bandEnd - band), &memDC, 0, topRows,
                    SRCCOPY);
    pDC->BitBlt(x, bandEnd, bm.bmWidth, bottomRows, &memDC, 0, bm.bmHeight - bottomRows, SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back before the destructors run.
    memDC.SelectObject(oldBitmap);
}
