// The program's own message box: a full-screen dialog with a title band
// naming the kind of message, a scrolling read-only text and its answers
// as buttons of the shell's menu bar. For texts too long for the system's
// box.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

class CDlgMsgBox : public CDialog {
public:
    // captionSuffix is not copied; it must outlive the dialog.
    CDlgMsgBox(CWnd* pParent, LPCWSTR captionSuffix);
    virtual ~CDlgMsgBox();

    // Runs the box; flags are a system message box's MB_ button set and
    // icon. Returns the id of the button chosen.
    INT_PTR ShowText(LPCWSTR text, UINT flags);

    virtual BOOL OnInitDialog();

    LPCWSTR m_pszCaptionSuffix;
    CString m_strText;
    UINT m_nFlags;

protected:
    afx_msg void OnPaint();
    afx_msg void OnSetFocusText();
    afx_msg void OnYes();
    afx_msg void OnNo();
    afx_msg void OnRetry();
    DECLARE_MESSAGE_MAP()

private:
    UINT MenuBarId() const;
    void LayOutText();
    CString BandTitle() const;
};
