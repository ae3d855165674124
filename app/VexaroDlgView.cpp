// The main window as the terminal's view: painting, focus, timers and
// size. Handlers in the order of the message map.
#include "platform/win32.h"
#include <algorithm>
#include "app/VexaroDlg.h"
#include "platform/shell/Power.h"
#include "resources/resource.h"
#include "terminal/Terminal.h"

namespace {

// The idle logo's rows at 96 dpi: a top part, a band repeated to stretch
// it, and a bottom part; doubled on a high-resolution screen.
const int kLogoHeight = 82;
const int kLogoTopRows = 40;
const int kLogoBandRows = 7;
const int kLogoBottomRows = 27;
const int kLogoMargin = 10;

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
        if (m_pTerminal->m_options.virtualScreen) {
            SetScrollPos(SB_HORZ, m_pTerminal->m_nFirstColumn);
            SetScrollPos(SB_VERT, m_pTerminal->m_nViewTop - m_pTerminal->m_nScreenTop);
        }
    }
    if (m_nKeyMapKind == 0)
        PaintIdleLogo(&dc);
}

void CVexaroDlg::OnSetFocus(CWnd* pOldWnd)
{
    CDialog::OnSetFocus(pOldWnd);
    if (!m_pTerminal || !HasConnection())
        return;
    m_bFocusTap = TRUE;
    m_pTerminal->CreateCursorCaret(m_hWnd);
}

void CVexaroDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    CDialog::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CVexaroDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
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
    return TRUE;
}

void CVexaroDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    CDialog::OnLButtonDown(nFlags, point);
}

void CVexaroDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    CDialog::OnLButtonUp(nFlags, point);
}

void CVexaroDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    CDialog::OnMouseMove(nFlags, point);
}

void CVexaroDlg::RecalcTerminalSize(CTerminal* terminal)
{
    if (!terminal->HasFont())
        return;
    RECT client;
    ::GetClientRect(terminal->m_hwndOwner, &client);
    terminal->Lock();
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
    int y = bottom - kLogoHeight * scale;
    pDC->BitBlt(x, y, bm.bmWidth, topRows, &memDC, 0, 0, SRCCOPY);
    for (int band = y + topRows; band < bandEnd; band += bandRows)
        pDC->BitBlt(x, band, bm.bmWidth, std::min(bandRows, bandEnd - band), &memDC, 0, topRows,
                    SRCCOPY);
    pDC->BitBlt(x, bandEnd, bm.bmWidth, bottomRows, &memDC, 0, bm.bmHeight - bottomRows, SRCCOPY);
    memDC.SelectObject(oldBitmap);
}
