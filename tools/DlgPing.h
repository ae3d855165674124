// The Ping / Trace Route dialog: the host with a history of the last 20,
// the mode, the packet size, the reply time-out and the audio feedback.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

class CDlgPing : public CDialog {
public:
    explicit CDlgPing(CWnd* pParent);

    virtual BOOL OnInitDialog();
    virtual void OnOK();

    CString m_strHost;
    BOOL m_bPingMode;           // 1 Ping, 0 Trace Route
    WORD m_nPacketSize;
    DWORD m_dwReplyTimeout;     // milliseconds
    BOOL m_bAudioFeedback;

protected:
    afx_msg void OnClickedPing();
    afx_msg void OnClickedTraceRoute();
    afx_msg void OnStart();
    afx_msg void OnCancelCommand();
    DECLARE_MESSAGE_MAP()

private:
    void LoadHistory();
    void SaveHistory();
    void EnableSizeControls(BOOL enable);
};

// The history file beside the program: UTF-16LE entries each ended by
// L'\n', newest first.
extern const WCHAR PING_HISTORY_FILE[];
const int PING_HISTORY_ENTRIES = 20;
