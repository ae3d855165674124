// The New Telnet dialog: a Telnet session to start at once (connect mode)
// or to save as a session file (address-book mode).
#pragma once
#include "sessions/DlgNewSession.h"

class CDlgNewTelnet : public CDlgNewHostSession {
public:
    CDlgNewTelnet(LPCWSTR pszSessionFile, BOOL bConnectMode, CWnd* pParent);

    virtual BOOL LoadSettings(LPCWSTR path);
    virtual SessionWriteResult SaveSettings(LPCWSTR path);

protected:
    virtual const UINT* WidenedControls() const;
    virtual const UINT* MovedControls() const;
};
