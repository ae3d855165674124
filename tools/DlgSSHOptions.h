// The SSH preferences of one session: the protocol choice and, for each
// protocol, a summary of its method lists with a Config button that opens
// the list editor of the chosen kind. A list editor that ends with OK
// writes into the caller's records at once.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"
#include "connections/ssh/SshPrefs.h"
#include "tools/DlgSSHOptionsConfig.h"

class CDlgSSHOptions : public CDialog {
public:
    CDlgSSHOptions(BYTE* mode, Ssh1Prefs* ssh1, Ssh2Prefs* ssh2, CString* ssh1KeyFile,
                   CString* ssh2PublicKeyFile, CString* ssh2HostbasedKeyFile, CWnd* pParent);

    BYTE* m_pProtocolMode;
    Ssh1Prefs* m_pSsh1Prefs;
    Ssh2Prefs* m_pSsh2Prefs;
    CString* m_pSsh1KeyFile;
    CString* m_pSsh2PublicKeyFile;
    CString* m_pSsh2HostKeyFile;
    int m_nOrientation;   // 1 portrait, -1 landscape, 0 square

    virtual BOOL OnInitDialog();

    void FillCombo(UINT nID, const wchar_t* const* texts);
    void UpdateSSH2Summary();
    void UpdateSSH1Summary();
    void RunSSH2Config(LPCWSTR title, int kind, BYTE* slots, int n);

protected:
    virtual void OnOK();
    afx_msg void OnConfigSSH2();
    afx_msg void OnConfigSSH1();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()
};

// The three name lists of a kind's editor: every name sorted, the default
// order and the slots' order (up to the first 255).
void FillNameListsSSH2(int kind, const BYTE* slots, int n, IBrStringArray* all,
                       IBrStringArray* defaults, IBrStringArray* current);
void FillNameListsSSH1(int kind, const BYTE* slots, int n, IBrStringArray* all,
                       IBrStringArray* defaults, IBrStringArray* current);
// The names back into the n slots, 255 after the last; an unknown name
// ends the walk.
void NamesToPrefsSSH2(const IBrStringArray& names, int kind, BYTE* slots, int n);
void NamesToPrefsSSH1(const IBrStringArray& names, int kind, BYTE* slots, int n);
// The summaries as the dialog shows them.
CString Ssh2Summary(const Ssh2Prefs& prefs);
CString Ssh1Summary(const Ssh1Prefs& prefs);
