// Wrappers of the standard controls: messages under their usual names.
#pragma once
#include "platform/mfc/Wnd.h"
#include "platform/mfc/Handles.h"
#include <commctrl.h>

// The object of a control handle: its permanent object when that is a T,
// else a temporary T.
template <class T>
T* AfxControlFromHandle(HWND hWnd)
{
    // The cast gives NULL both for a handle without a permanent object and for an object of
    // another class, so either case falls through to the temporary.
    if (T* p = dynamic_cast<T*>(CWnd::FromHandlePermanent(hWnd)))
        return p;
    return AfxTempFromHandle<T, CWnd, HWND, &CWnd::m_hWnd>(hWnd);
}

// A list or tree hit test: the control's answer, with the place flags.
template <class HitTestInfo>
LRESULT AfxHitTest(HWND hWnd, UINT message, POINT pt, UINT* pFlags)
{
    // HitTestInfo needs the members pt and flags, which LVHITTESTINFO and TVHITTESTINFO share, so
    // one template serves both controls.
    HitTestInfo info;
    ZeroMemory(&info, sizeof(info));
    info.pt = pt;
    // A list answers with an item index (-1 for none), a tree with an HTREEITEM (NULL for none);
    // the caller casts accordingly.
    LRESULT lResult = ::SendMessageW(hWnd, message, 0, (LPARAM)&info);
    if (pFlags)
        *pFlags = info.flags;
    return lResult;
}

class CStatic : public CWnd {
public:
    // Returns the previous bitmap. Replacing it does not delete it, so the caller must keep track
    // of who owns both handles.
    HBITMAP SetBitmap(HBITMAP hBitmap)
    {
        return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap);
    }
    HBITMAP GetBitmap() const
    {
        return (HBITMAP)::SendMessageW(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0);
    }
};

class CButton : public CWnd {
public:
    int GetCheck() const { return (int)::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, nCheck); }
    // Besides the check value this carries the pushed and focus bits, so test it through a mask
    // rather than for equality.
    UINT GetState() const { return (UINT)::SendMessageW(m_hWnd, BM_GETSTATE, 0, 0); }
};

class CEdit : public CWnd {
public:
    // Selects [nStartChar, nEndChar) and scrolls the caret into view.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void GetSel(int& nStartChar, int& nEndChar) const;
    // With an empty selection the text goes in at the caret. With bCanUndo FALSE the user cannot
    // undo the replacement.
    void ReplaceSel(LPCWSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, bCanUndo, (LPARAM)lpszNewText);
    }
    // Zero lifts the limit to the control's own maximum. The limit restrains typing only; longer
    // text already there or set by the program stays.
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, nChars); }
    void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
    void SetPasswordChar(WCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, bReadOnly); }
    // One message carries both widths, left in the low word and right in the high word, so each is
    // cut to 16 bits.
    void SetMargins(UINT nLeft, UINT nRight)
    {
        SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(nLeft, nRight));
    }
    int GetLineCount() const { return (int)::SendMessageW(m_hWnd, EM_GETLINECOUNT, 0, 0); }
};

// A scroll bar that is a window of its own, hence SB_CTL; SB_HORZ and SB_VERT would address the
// bars in a window's frame.
class CScrollBar : public CWnd {
public:
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE)
    {
        ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
    }
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL)
    {
        // Qualified because this form hides the base method that also takes the bar.
        return CWnd::GetScrollInfo(SB_CTL, lpScrollInfo, nMask);
    }
    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE)
    {
        return CWnd::SetScrollInfo(SB_CTL, lpScrollInfo, bRedraw);
    }
};

class CComboBox : public CWnd {
public:
    // Returns the new item's index, which in a sorted box need not be the last, or a negative
    // error code. Use this index for SetItemData.
    int AddString(LPCWSTR lpszString) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)lpszString); }
    // Ignores the sort style; an nIndex of -1 appends.
    int InsertString(int nIndex, LPCWSTR lpszString)
    {
        return (int)SendMessage(CB_INSERTSTRING, nIndex, (LPARAM)lpszString);
    }
    // Later items move down by one index, so a loop that deletes several should run from the end.
    int DeleteString(UINT nIndex) { return (int)SendMessage(CB_DELETESTRING, nIndex); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return (int)::SendMessageW(m_hWnd, CB_GETCOUNT, 0, 0); }
    int GetCurSel() const { return (int)::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0); }
    // Passing -1 clears the selection, and the result is then CB_ERR although nothing went wrong.
    int SetCurSel(int nSelect) { return (int)SendMessage(CB_SETCURSEL, nSelect); }
    // Counts characters without the terminator; a bad index gives CB_ERR, which GetLBText relies
    // on.
    int GetLBTextLen(int nIndex) const { return (int)::SendMessageW(m_hWnd, CB_GETLBTEXTLEN, nIndex, 0); }
    // The item's text; empty for a bad index.
    void GetLBText(int nIndex, CString& rString) const;
    // Case-insensitive search for the whole text after nIndexStart
    // (-1: from the top); CB_ERR when absent.
    int FindStringExact(int nIndexStart, LPCWSTR lpszFind) const
    {
        return (int)::SendMessageW(m_hWnd, CB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind);
    }
    // CB_ERR is -1, so stored data of -1 cannot be told from a bad index.
    DWORD_PTR GetItemData(int nIndex) const
    {
        return (DWORD_PTR)::SendMessageW(m_hWnd, CB_GETITEMDATA, nIndex, 0);
    }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return (int)SendMessage(CB_SETITEMDATA, nIndex, (LPARAM)dwItemData);
    }
    BOOL LimitText(int nMaxChars) { return (BOOL)SendMessage(CB_LIMITTEXT, nMaxChars); }
    BOOL SetEditSel(int nStartChar, int nEndChar)
    {
        // Each position is packed into 16 bits: (0, -1) becomes 0xFFFF0000, which selects the
        // whole text.
        return (BOOL)SendMessage(CB_SETEDITSEL, 0, MAKELONG(nStartChar, nEndChar));
    }
    void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, bShowIt); }
};

// Up-down control; positions and ranges are 32-bit.
class CSpinButtonCtrl : public CWnd {
public:
    // The 32-bit message keeps bounds that do not fit a signed 16-bit value, such as 0 to 100000.
    void SetRange(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, nLower, nUpper); }
    void SetRange32(int nLower, int nUpper) { SetRange(nLower, nUpper); }
    void GetRange(int& nLower, int& nUpper) const
    {
        ::SendMessageW(m_hWnd, UDM_GETRANGE32, (WPARAM)&nLower, (LPARAM)&nUpper);
    }
    // Returns the previous position; a value outside the range is moved to the nearest limit.
    int SetPos(int nPos) { return (int)SendMessage(UDM_SETPOS32, 0, nPos); }
    // Passes no error flag, so a caller that must notice bad buddy text needs GetPos32.
    int GetPos() const { return GetPos32(NULL); }
    // *lpbError TRUE when the buddy's text is no valid position.
    int GetPos32(LPBOOL lpbError) const
    {
        return (int)::SendMessageW(m_hWnd, UDM_GETPOS32, 0, (LPARAM)lpbError);
    }
    CWnd* SetBuddy(CWnd* pWndBuddy)
    {
        return FromHandle((HWND)SendMessage(UDM_SETBUDDY, (WPARAM)pWndBuddy->GetSafeHwnd()));
    }
    CWnd* GetBuddy() const { return FromHandle((HWND)::SendMessageW(m_hWnd, UDM_GETBUDDY, 0, 0)); }
};
