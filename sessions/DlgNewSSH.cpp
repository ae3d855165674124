#include "platform/win32.h"
#include <cstring>
#include "sessions/DlgNewSSH.h"
#include "resources/resource.h"
#include "terminal/AnsiBuffer.h"
#include "tools/DlgSSHOptions.h"

namespace {

char* BytesOf(const CString& text)
{
    return text.IsEmpty() ? NULL : WideToMultiByteAlloc(CP_ACP, text);
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgNewSSH, CDlgNewHostSession)
    ON_BN_CLICKED(IDC_NS_SSH_CONFIG, OnSshConfig)
END_MESSAGE_MAP()

CDlgNewSSH::CDlgNewSSH(BYTE* pProtocolMode, Ssh1Prefs* pSsh1Prefs, Ssh2Prefs* pSsh2Prefs,
                       CString* pSsh1KeyFile, CString* pSsh2PublicKeyFile,
                       CString* pSsh2HostKeyFile, LPCWSTR pszSessionFile, BOOL bConnectMode,
                       CWnd* pParent)
    : CDlgNewHostSession(IDD_NEW_SSH, IDD_NEW_SSH_LANDSCAPE, SESSION_TYPE_SSH, 22, bConnectMode,
                         pParent),
      m_pProtocolMode(pProtocolMode), m_pSsh1Prefs(pSsh1Prefs), m_pSsh2Prefs(pSsh2Prefs),
      m_pSsh1KeyFile(pSsh1KeyFile), m_pSsh2PublicKeyFile(pSsh2PublicKeyFile),
      m_pSsh2HostKeyFile(pSsh2HostKeyFile)
{
    m_bSshLogin = TRUE;
    m_bCutAddressAtUser = TRUE;
    if (LoadSettings(pszSessionFile) && pszSessionFile)
        m_strSessionFile = pszSessionFile;
}

BOOL CDlgNewSSH::LoadSettings(LPCWSTR path)
{
    SSH_SESSION_SETTINGS s;
    BOOL read = LoadSessionSettings(path, &s);
    TakeHostSettings(s.host, s.port, s.terminalType);
    TakeCommonSettings(&s.common);
    *m_pProtocolMode = s.protocolMode;
    *m_pSsh1Prefs = s.ssh1Prefs;
    *m_pSsh2Prefs = s.ssh2Prefs;
    *m_pSsh1KeyFile = WideFromCodePage(CP_ACP, s.ssh1KeyFile);
    *m_pSsh2PublicKeyFile = WideFromCodePage(CP_ACP, s.ssh2PublicKeyFile);
    *m_pSsh2HostKeyFile = WideFromCodePage(CP_ACP, s.ssh2HostKeyFile);
    FreeSessionSettings(&s);
    return read;
}

SessionWriteResult CDlgNewSSH::SaveSettings(LPCWSTR path)
{
    SSH_SESSION_SETTINGS s;
    memset(&s, 0, sizeof s);
    BOOL fits = GiveHostSettings(&s.host, &s.port, s.terminalType);
    GiveCommonSettings(&s.common);
    s.protocolMode = *m_pProtocolMode;
    s.ssh1Prefs = *m_pSsh1Prefs;
    s.ssh2Prefs = *m_pSsh2Prefs;
    s.ssh1KeyFile = BytesOf(*m_pSsh1KeyFile);
    s.ssh2PublicKeyFile = BytesOf(*m_pSsh2PublicKeyFile);
    s.ssh2HostKeyFile = BytesOf(*m_pSsh2HostKeyFile);
    SessionWriteResult result = fits ? SaveSessionSettings(path, &s) : SESSION_WRITE_FAILED;
    delete[] s.host;
    delete[] s.ssh1KeyFile;
    delete[] s.ssh2PublicKeyFile;
    delete[] s.ssh2HostKeyFile;
    return result;
}

// A key-file line the reader could not give back is refused by name.
BOOL CDlgNewSSH::CheckValues()
{
    const struct {
        LPCWSTR field;
        const CString* name;
    } keyFiles[] = {{L"SSH1 key file", m_pSsh1KeyFile},
                    {L"SSH2 public-key file", m_pSsh2PublicKeyFile},
                    {L"SSH2 host-key file", m_pSsh2HostKeyFile}};
    for (const auto& k : keyFiles) {
        char* bytes = BytesOf(*k.name);
        BOOL fits = FitsSessionLine(bytes, SESSION_VALUE_MAX);
        delete[] bytes;
        if (!fits)
            return ReportRefused(k.field, IDC_NS_SSH_CONFIG);
    }
    return CDlgNewHostSession::CheckValues();
}

// The preference dialog works on copies: Cancel leaves the creator's
// storage as it was.
void CDlgNewSSH::OnSshConfig()
{
    BYTE mode = *m_pProtocolMode;
    Ssh1Prefs ssh1 = *m_pSsh1Prefs;
    Ssh2Prefs ssh2 = *m_pSsh2Prefs;
    CString ssh1Key = *m_pSsh1KeyFile, pubKey = *m_pSsh2PublicKeyFile,
            hostKey = *m_pSsh2HostKeyFile;
    CDlgSSHOptions dlg(&mode, &ssh1, &ssh2, &ssh1Key, &pubKey, &hostKey, this);
    if (dlg.DoModal() != IDOK)
        return;
    *m_pProtocolMode = mode;
    *m_pSsh1Prefs = ssh1;
    *m_pSsh2Prefs = ssh2;
    *m_pSsh1KeyFile = ssh1Key;
    *m_pSsh2PublicKeyFile = pubKey;
    *m_pSsh2HostKeyFile = hostKey;
}

const UINT* CDlgNewSSH::WidenedControls() const
{
    static const UINT kWiden[] = {IDC_NS_ADDRESS, IDC_NS_KEY_MAP, IDC_NS_TERMINAL_TYPE, 0};
    return kWiden;
}

const UINT* CDlgNewSSH::MovedControls() const
{
    static const UINT kMove[] = {IDC_NS_SSH_CONFIG, 0};
    return kMove;
}
