#include "platform/win32.h"
#include "sessions/DlgNewTelnet.h"
#include "resources/resource.h"

CDlgNewTelnet::CDlgNewTelnet(LPCWSTR pszSessionFile, BOOL bConnectMode, CWnd* pParent)
    : CDlgNewHostSession(IDD_NEW_TELNET, IDD_NEW_TELNET_LANDSCAPE, SESSION_TYPE_TELNET, 23,
                         bConnectMode, pParent)
{
    if (LoadSettings(pszSessionFile) && pszSessionFile)
        m_strSessionFile = pszSessionFile;
}

BOOL CDlgNewTelnet::LoadSettings(LPCWSTR path)
{
    TELNET_SESSION_SETTINGS s;
    BOOL read = LoadSessionSettings(path, &s);
    TakeHostSettings(s.host, s.port, s.terminalType);
    TakeCommonSettings(&s.common);
    FreeSessionSettings(&s);
    return read;
}

SessionWriteResult CDlgNewTelnet::SaveSettings(LPCWSTR path)
{
    TELNET_SESSION_SETTINGS s;
    memset(&s, 0, sizeof s);
    BOOL fits = GiveHostSettings(&s.host, &s.port, s.terminalType);
    GiveCommonSettings(&s.common);
    SessionWriteResult result = fits ? SaveSessionSettings(path, &s) : SESSION_WRITE_FAILED;
    delete[] s.host;
    return result;
}

const UINT* CDlgNewTelnet::WidenedControls() const
{
    static const UINT kWiden[] = {IDC_NS_ADDRESS, IDC_NS_KEY_MAP, IDC_NS_TERMINAL_TYPE, 0};
    return kWiden;
}

const UINT* CDlgNewTelnet::MovedControls() const
{
    return NULL;
}
