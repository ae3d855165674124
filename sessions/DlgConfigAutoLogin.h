// The four texts of automatic login for one session: the prompts to wait
// for and the user ID and password to send. For SSH only the login name
// and the stored password: the prompts are emptied and locked.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

class CDlgConfigAutoLogin : public CDialog {
public:
    explicit CDlgConfigAutoLogin(CWnd* pParent);
    virtual ~CDlgConfigAutoLogin();

    CString m_strPasswordPrompt;
    CString m_strPassword;
    CString m_strLoginPrompt;
    CString m_strUserId;
    CString m_strNote;
    BOOL m_bPromptsFixed;

    virtual BOOL OnInitDialog();
    // Enter moves on to the next field instead of closing the dialog.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// Overwrites the string's characters before it lets them go.
void WipeString(CString* text);
