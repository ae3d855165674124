// A one-line prompt, optionally masked for passwords and pass phrases,
// sized to its prompt and centred on the screen.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

class CDlgUserInput : public CDialog {
public:
    // prompt is 8-bit text in the ANSI code page.
    CDlgUserInput(const char* prompt, LPCWSTR caption, BOOL password, CWnd* pParent);
    // The answer may be a secret: its characters are wiped.
    virtual ~CDlgUserInput();

    virtual BOOL OnInitDialog();
    virtual void OnOK();

    CString m_strPrompt;
    CString m_strCaption;
    BOOL m_bPassword;
    CString m_strAnswer;   // what was typed, once OK was chosen

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void FitToControls();
};
