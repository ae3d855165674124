// CWnd: a window object. Permanent objects are found from their handle
// through a window property (GWLP_USERDATA stays free for the program);
// other handles get temporary objects. A subclassed window's messages go
// WindowProc -> OnWndMsg (message map, OnCommand, OnNotify) -> the
// window's own procedure.
#pragma once
#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/Geometry.h"
#include "platform/mfc/String.h"

class CDC;
class CFont;
class CScrollBar;
class CDataExchange;

// The window's property holds this object's address, so an attached object must stay where it is.
// A copy would carry the handle without being the object its messages reach.
class CWnd : public CCmdTarget {
public:
    // NULL while unattached. Set it through Attach or SubclassWindow: writing it directly leaves
    // the property unset, so no messages arrive and the destructor leaves the window alone.
    HWND m_hWnd;

    CWnd();
    virtual ~CWnd();   // destroys a window still attached

    // Also callable on a NULL pointer, which gives NULL.
    HWND GetSafeHwnd() const;
    operator HWND() const { return m_hWnd; }

    // Do not keep a temporary result across messages; the pump deletes temporaries when the queue
    // is idle. Keep the HWND instead.
    static CWnd* FromHandle(HWND hWnd);            // temporary when not attached
    // NULL when no object is attached, so this is the test for whether a window has its own
    // object.
    static CWnd* FromHandlePermanent(HWND hWnd);
    // Binds the handle only. Messages do not reach the object until SubclassWindow has also
    // switched the procedure.
    BOOL Attach(HWND hWndNew);
    // Gives the window back to the caller, who must now destroy it. A subclassed window keeps our
    // procedure; UnsubclassWindow is the call that restores the old one.
    HWND Detach();
    // Attaches as well, so the object must be unattached beforehand. FALSE leaves both object and
    // window as they were.
    BOOL SubclassWindow(HWND hWnd);
    HWND UnsubclassWindow();

    // Routing.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Offers pMsg to the PreTranslateMessage of the objects of its window
    // and its parents, up to hWndStop; TRUE when one consumed it.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    LRESULT Default();
    // The end of the chain: calls the procedure the window had before subclassing, or the system's
    // default when none is kept.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Sees each message before the map does; an override that does not call the base hides the
    // message from the handlers and from the old procedure.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE means handled, with the answer in *pResult; FALSE lets WindowProc pass the message on.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Command 0 is never routed and counts as not handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // FALSE when nothing is attached. For a subclassed window the object may have deleted itself
    // by the time this returns.
    virtual BOOL DestroyWindow();
    // Runs after the window is gone and m_hWnd is NULL, so an override cannot use the window. An
    // object created with new may delete itself here, but then must not be touched again.
    virtual void PostNcDestroy();

    // Data exchange: FALSE when a field failed validation.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Called for both directions; pDX carries which one. The base version exchanges nothing, so
    // UpdateData then reports no failed field.
    virtual void DoDataExchange(CDataExchange* pDX);

    // Text, geometry and state.
    void SetWindowText(LPCWSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }
    // nMax counts the terminator too: a buffer of 10 takes at most 9 characters.
    int GetWindowText(LPWSTR lpszBuffer, int nMax) const
    {
        return ::GetWindowTextW(m_hWnd, lpszBuffer, nMax);
    }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE)
    {
        ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }
    // The right and bottom edges are exclusive: left 10 and right 110 give a width of 100.
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE)
    {
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                   lpRect->bottom - lpRect->top, bRepaint);
    }
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    // Returns whether the window was visible before, not whether the call worked.
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    // Returns whether the window was disabled before, so 0 is no sign of failure.
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    DWORD GetStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE); }
    // TRUE only when the style differs from before; nFlags are extra SWP_ flags for the refresh
    // and have no effect when nothing changes.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
    // Both corners are mapped in one call, which keeps left below right even when one of the
    // windows is mirrored.
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
    void ScreenToClient(LPRECT lpRect) const;
    // Centres on pAlternateOwner, else the owner or parent, else the work
    // area, keeping the window inside the work area.
    void CenterWindow(CWnd* pAlternateOwner = NULL);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;

    // Painting.
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, NULL, bErase); }
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
    void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(LPCRECT lpRectUpdate = NULL, HRGN hrgnUpdate = NULL,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
    }
    CDC* GetDC();
    // Pairs with GetDC: each context obtained there must come back through here, on the same
    // window. NULL gives 0.
    int ReleaseDC(CDC* pDC);
    void HideCaret() { ::HideCaret(m_hWnd); }
    void ShowCaret() { ::ShowCaret(m_hWnd); }
    BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE)
    {
        ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
        // The system call returns the thumb position, where 0 is a valid answer, so it is not
        // passed on as success or failure.
        return TRUE;
    }
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
    int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }

    // Focus, activation, capture.
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    // Covers the calling thread only; focus in another program gives NULL from the system.
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }

    // Relatives and controls.
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    void SetDlgItemText(int nID, LPCWSTR lpszString) { ::SetDlgItemTextW(m_hWnd, nID, lpszString); }
    int GetDlgItemText(int nID, CString& rString) const;
    void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
    UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
    }

    // Messages, timers, boxes.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    // Returns before the message is handled, so a pointer passed along must stay valid until then.
    // Posted messages pass through the pump and its PreTranslateMessage walk; those from
    // SendMessage do not.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    // Without a callback the timer arrives as WM_TIMER and can be mapped to OnTimer; with one,
    // dispatching calls the callback instead.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = NULL)
    {
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
    // A NULL caption is the application's name.
    int MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption = NULL, UINT nType = MB_OK);

    // Insert-after values for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // The class library's handling of each mapped message: Default().
    afx_msg void OnDestroy();
    // A handler that neither calls this nor validates the update region gets WM_PAINT again and
    // again.
    afx_msg void OnPaint();
    afx_msg void OnClose();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    // nPos is the 16-bit half of wParam, so a longer range needs GetScrollInfo for the full thumb
    // position. pScrollBar stands for a control and not for the window's own bars.
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    // Nonzero tells Windows that the background is done.
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnSettingChange(UINT uFlags, LPCWSTR lpszSection);

protected:
    DECLARE_MESSAGE_MAP()

private:
    // For the insert-after constants: stores the value without Attach, which would refuse it as no
    // window.
    explicit CWnd(HWND hWndPseudo);
    LRESULT DispatchEntry(const AFX_MSGMAP_ENTRY* pEntry, WPARAM wParam, LPARAM lParam);
    void FinishNcDestroy();
    // The procedure needs FinishNcDestroy, which is private because it must run just once, after
    // the window's last message.
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
};

// The window procedure of every subclassed window.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
