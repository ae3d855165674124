// The New SSH dialog. The protocol choice, the preference records and the
// key files live in the creator's storage: loading, SSH Config and saving
// work there, so the creator finds the final values in it after DoModal.
#pragma once
#include "sessions/DlgNewSession.h"

class CDlgNewSSH : public CDlgNewHostSession {
public:
    CDlgNewSSH(BYTE* pProtocolMode, Ssh1Prefs* pSsh1Prefs, Ssh2Prefs* pSsh2Prefs,
               CString* pSsh1KeyFile, CString* pSsh2PublicKeyFile, CString* pSsh2HostKeyFile,
               LPCWSTR pszSessionFile, BOOL bConnectMode, CWnd* pParent);

    BYTE* m_pProtocolMode;
    Ssh1Prefs* m_pSsh1Prefs;
    Ssh2Prefs* m_pSsh2Prefs;
    CString* m_pSsh1KeyFile;
    CString* m_pSsh2PublicKeyFile;
    CString* m_pSsh2HostKeyFile;

    virtual BOOL LoadSettings(LPCWSTR path);
    virtual SessionWriteResult SaveSettings(LPCWSTR path);

protected:
    virtual BOOL CheckValues();
    virtual const UINT* WidenedControls() const;
    virtual const UINT* MovedControls() const;
    afx_msg void OnSshConfig();
    DECLARE_MESSAGE_MAP()
};
