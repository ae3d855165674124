/*
 * Binds C++ objects to system windows and feeds the windows' messages to virtual methods. Two
 * window properties hold the link: one points to the object, the other keeps the procedure in
 * place before subclassing. AfxWndProc finds the object through the first and runs WindowProc;
 * what no handler takes goes on to DefWindowProc, which calls the kept procedure. The message in
 * hand is stored per thread so that a handler can pass it on with Default(). At WM_NCDESTROY both
 * properties are removed before PostNcDestroy runs, where an object may delete itself.
 */
#include "platform/win32.h"
#include "platform/mfc/Wnd.h"
#include "platform/mfc/DataExchange.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/Handles.h"
#include "platform/mfc/WinApp.h"

namespace {

// The object of a window, and the procedure it had before we subclassed
// it. Properties keep GWLP_USERDATA free for the program's dialogs.
const WCHAR kWndProp[] = L"Vexaro.CWnd";
const WCHAR kSuperProp[] = L"Vexaro.SuperProc";

struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The message being handled, for Default(); nested sends save the outer one.
thread_local CurrentMessage t_current = { 0, 0, 0 };

// NULL for a window without the property; callers then fall back to DefWindowProcW.
WNDPROC SuperProc(HWND hWnd)
{
    return reinterpret_cast<WNDPROC>(reinterpret_cast<ULONG_PTR>(::GetPropW(hWnd, kSuperProp)));
}

// Looks only at the current procedure, so it is FALSE once other code has subclassed the window on
// top of us.
BOOL IsSubclassedByUs(HWND hWnd)
{
    return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) == AfxWndProc;
}

void ReadWindowText(HWND hWnd, CString& rString)
{
    int n = ::GetWindowTextLengthW(hWnd);
    LPWSTR p = rString.GetBuffer(n);
    if (!p) {
        rString.Empty();
        return;
    }
    // Terminated first, so that a call that copies nothing, as for a NULL window, leaves an empty
    // text in the buffer.
    p[0] = 0;
    ::GetWindowTextW(hWnd, p, n + 1);
    rString.ReleaseBuffer();
}

// A position that keeps [pos, pos + size) inside [lo, hi), the start
// winning when it cannot fit.
int KeepInside(int pos, int size, int lo, int hi)
{
    // With lo 0 and hi 1000, pos 900 and size 300 give 700. A size of 1200 gives -200 here, which
    // the last line raises to 0.
    if (pos + size > hi)
        pos = hi - size;
    return pos < lo ? lo : pos;
}

} // namespace

// These hold special insert-after values in m_hWnd, not windows; SetWindowPos passes them on
// unchanged.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(NULL) {}

CWnd::CWnd(HWND hWndPseudo) : m_hWnd(hWndPseudo) {}

// Adding 2 wraps the special values to the bottom of the unsigned range: -2 gives 0, -1 gives 1, 0
// gives 2 and 1 gives 3. An unattached object, with its NULL handle, is therefore skipped as well.
CWnd::~CWnd()
{
    // The insert-after constants die after user32 has gone at exit: they
    // must not call it.
    BOOL bPseudo = (ULONG_PTR)m_hWnd + 2 <= 3;   // HWND_NOTOPMOST .. HWND_BOTTOM
    // Only the object the window's property names destroys the window; a temporary object just
    // goes away. The derived parts are already gone here, so messages sent during destruction
    // reach CWnd's own virtual methods, not the overrides.
    if (!bPseudo && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

HWND CWnd::GetSafeHwnd() const { return AfxSafeHandle(this, &CWnd::m_hWnd); }

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    return hWnd ? static_cast<CWnd*>(::GetPropW(hWnd, kWndProp)) : NULL;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (CWnd* p = FromHandlePermanent(hWnd))
        return p;
    return AfxTempFromHandle<CWnd, CWnd, HWND, &CWnd::m_hWnd>(hWnd);
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // One object per window and one window per object: a second binding on either side is refused,
    // not replaced.
    if (!hWndNew || m_hWnd || !::IsWindow(hWndNew) || FromHandlePermanent(hWndNew))
        return FALSE;
    // The property comes first, so a failure leaves the object unattached.
    if (!::SetPropW(hWndNew, kWndProp, this))
        return FALSE;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    // A temporary object can hold the handle of a window that belongs to another object, whose
    // property must stay.
    if (hWnd && FromHandlePermanent(hWnd) == this)
        ::RemovePropW(hWnd, kWndProp);
    m_hWnd = NULL;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // A window an earlier object left subclassed keeps its first procedure.
    if (IsSubclassedByUs(hWnd))
        return TRUE;
    WNDPROC pfnOld = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
    // Stored before the switch below, because AfxWndProc needs it from its first message on to
    // reach the old procedure. On failure the attachment is undone, so the caller sees all or
    // nothing.
    if (!::SetPropW(hWnd, kSuperProp, reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(pfnOld)))) {
        Detach();
        return FALSE;
    }
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc));
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    HWND hWnd = m_hWnd;
    if (!hWnd || FromHandlePermanent(hWnd) != this)
        return NULL;
    // Read now, since the property is removed below.
    WNDPROC pfnSuper = SuperProc(hWnd);
    // Our procedure is replaced only while it is the current one; writing over a later subclass
    // would cut that one out.
    if (pfnSuper && IsSubclassedByUs(hWnd))
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnSuper));
    ::RemovePropW(hWnd, kSuperProp);
    return Detach();
}

void CWnd::FinishNcDestroy()
{
    UnsubclassWindow();
    m_hWnd = NULL;
    // Has to stay the last step: an override may delete this object, so no member can be touched
    // afterwards.
    PostNcDestroy();
}

void CWnd::PostNcDestroy() {}

BOOL CWnd::DestroyWindow()
{
    HWND hWnd = m_hWnd;
    if (!hWnd)
        return FALSE;
    // Through our procedure WM_NCDESTROY detaches us and PostNcDestroy may
    // delete this object; otherwise we let go of the handle here.
    BOOL bThroughUs = FromHandlePermanent(hWnd) == this && IsSubclassedByUs(hWnd);
    BOOL bResult = ::DestroyWindow(hWnd);
    // The flag was worked out before the call because the object may no longer exist here. When it
    // is TRUE the test stops before reading m_hWnd.
    if (!bThroughUs && m_hWnd == hWnd)
        Detach();
    return bResult;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // Reached when a window is still subclassed but its object has been detached; its messages go
    // on as if we were not there.
    if (!pWnd) {
        WNDPROC pfnSuper = SuperProc(hWnd);
        return pfnSuper ? ::CallWindowProcW(pfnSuper, hWnd, message, wParam, lParam)
                        : ::DefWindowProcW(hWnd, message, wParam, lParam);
    }
    CurrentMessage saved = t_current;
    t_current = { message, wParam, lParam };
    AfxEnterHandler();
    LRESULT lResult = pWnd->WindowProc(message, wParam, lParam);
    // Done after WindowProc, so that the handlers and the old procedure still see a bound window
    // for its last message. The object may be deleted by this call, which is why only locals are
    // used from here on.
    if (message == WM_NCDESTROY)
        pWnd->FinishNcDestroy();
    AfxLeaveHandler();
    t_current = saved;
    return lResult;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    // The stop window gets its own turn before the walk ends. A message without a window, such as
    // one posted to the thread, skips the loop and gives FALSE.
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

// Resends the stored message, not the handler's arguments: changing a parameter before calling
// this has no effect. It is meant for use inside a handler, while AfxWndProc has the message set.
LRESULT CWnd::Default()
{
    return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC pfnSuper = SuperProc(m_hWnd);
    return pfnSuper ? ::CallWindowProcW(pfnSuper, m_hWnd, message, wParam, lParam)
                    : ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Commands and notifications are looked up by control and code as well, so they leave here
    // before the plain lookup by message. FALSE from either sends the message on to DefWindowProc.
    if (message == WM_COMMAND) {
        *pResult = 0;
        return OnCommand(wParam, lParam);
    }
    if (message == WM_NOTIFY) {
        *pResult = 0;
        return OnNotify(wParam, lParam, pResult);
    }
    const AFX_MSGMAP_ENTRY* pEntry = FindEntry(GetMessageMap(), message, 0, 0);
    if (!pEntry)
        return FALSE;
    *pResult = DispatchEntry(pEntry, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Menus, accelerators and posted commands carry no control handle.
    UINT nID = LOWORD(wParam);
    // An accelerator for command 5 sends wParam 0x00010005 with lParam 0; its high word 1 is no
    // notification code, so CN_COMMAND is used. A control's message keeps its high word, such as 0
    // for BN_CLICKED.
    int nCode = lParam ? HIWORD(wParam) : CN_COMMAND;
    return nID != 0 && OnCmdMsg(nID, nCode);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    if (!pNMHDR)
        return FALSE;
    const AFX_MSGMAP_ENTRY* pEntry =
        FindEntry(GetMessageMap(), WM_NOTIFY, pNMHDR->code, (UINT)pNMHDR->idFrom);
    // The handler writes its answer through pResult, which OnWndMsg has set to 0; a handler that
    // leaves it alone answers 0.
    if (!pEntry)
        return FALSE;
    (this->*reinterpret_cast<void (CWnd::*)(NMHDR*, LRESULT*)>(pEntry->pfn))(pNMHDR, pResult);
    return TRUE;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::GetWindowText(CString& rString) const { ReadWindowText(m_hWnd, rString); }

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // A missing control gives a NULL window, which reads as empty text and length 0.
    ReadWindowText(::GetDlgItem(m_hWnd, nID), rString);
    return rString.GetLength();
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    // NULL is the same value as HWND_TOP, so without SWP_NOZORDER a NULL pointer raises the window
    // to the top.
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : NULL,
                          x, y, cx, cy, nFlags);
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwOld = GetStyle();
    // Removal comes first, so a bit in both masks ends up set: old 6, remove 2, add 1 gives 5.
    DWORD dwNew = (dwOld & ~dwRemove) | dwAdd;
    if (dwOld == dwNew)
        return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, (LONG_PTR)(LONG)dwNew);
    // Windows caches frame data, so a change to border or caption styles shows only when the
    // caller passes SWP_FRAMECHANGED.
    if (nFlags)
        ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::MapWindowPoints(m_hWnd, NULL, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::MapWindowPoints(NULL, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}

// Each position is the centre of the target less half the window: a target from 100 to 500 has its
// centre at 300, so a window 200 wide starts at 200.
void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    CRect rcArea;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcArea, 0);
    HWND hWndCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    if (!hWndCenter && (GetStyle() & WS_CHILD))
        hWndCenter = ::GetParent(m_hWnd);
    CRect rcCenter = rcArea;
    if (hWndCenter && hWndCenter != ::GetDesktopWindow()) {
        ::GetWindowRect(hWndCenter, &rcCenter);
        // A child is positioned in its parent's client coordinates, while GetWindowRect gives
        // screen coordinates.
        if (GetStyle() & WS_CHILD)
            ::MapWindowPoints(NULL, ::GetParent(m_hWnd), reinterpret_cast<LPPOINT>(&rcCenter), 2);
    }
    CRect rcWnd;
    GetWindowRect(&rcWnd);
    int x = rcCenter.CenterPoint().x - rcWnd.Width() / 2;
    int y = rcCenter.CenterPoint().y - rcWnd.Height() / 2;
    // The work area is in screen coordinates, so the limit applies only to windows that are not
    // children.
    if (!(GetStyle() & WS_CHILD)) {
        x = KeepInside(x, rcWnd.Width(), rcArea.left, rcArea.right);
        y = KeepInside(y, rcWnd.Height(), rcArea.top, rcArea.bottom);
    }
    ::SetWindowPos(m_hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    // A NULL font selects the system font. The window does not take ownership, so the font must
    // outlive its use there.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : NULL), bRedraw);
}

CFont* CWnd::GetFont() const
{
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
}

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }

int CWnd::ReleaseDC(CDC* pDC) { return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0; }

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask)
{
    // The caller need not fill in the size or the mask; whatever stood there is overwritten.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

int CWnd::MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType)
{
    return ::MessageBoxW(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

// These ignore their cracked arguments, since Default() resends the raw message. An override that
// calls its base version gets the window's original behaviour.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSettingChange(UINT, LPCWSTR) { Default(); }
