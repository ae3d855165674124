/*
 * Implements the edit and combo box calls that take more than a one-line message, for the classes
 * in Controls.h.
 */
#include "platform/win32.h"
#include "platform/mfc/Controls.h"

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    SendMessage(EM_SETSEL, nStartChar, nEndChar);
    if (!bNoScroll)
        SendMessage(EM_SCROLLCARET);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    DWORD dwStart = 0, dwEnd = 0;
    ::SendMessageW(m_hWnd, EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
    nStartChar = (int)dwStart;
    nEndChar = (int)dwEnd;
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    int n = GetLBTextLen(nIndex);
    // A bad index gives CB_ERR, which is -1, so no buffer is requested and the result is emptied.
    LPWSTR p = n >= 0 ? rString.GetBuffer(n) : NULL;
    if (!p) {
        rString.Empty();
        return;
    }
    // Leaves an empty string if the control copies nothing.
    p[0] = 0;
    ::SendMessageW(m_hWnd, CB_GETLBTEXT, nIndex, (LPARAM)p);
    rString.ReleaseBuffer();
}
