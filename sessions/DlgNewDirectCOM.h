// The New serial dialog: port, baud rate, data bits, parity, stop bits and
// flow control, written into the creator's COM_PORT_SETTINGS as the user
// changes them (also when the dialog is then cancelled).
#pragma once
#include "sessions/DlgNewSession.h"

class CDlgNewDirectCOM : public CDlgNewSession {
public:
    CDlgNewDirectCOM(COM_PORT_SETTINGS* pPortSettings, LPCWSTR pszSessionFile,
                     BOOL bConnectMode, CWnd* pParent);

    COM_PORT_SETTINGS* m_pPortSettings;

    virtual BOOL LoadSettings(LPCWSTR path);
    virtual SessionWriteResult SaveSettings(LPCWSTR path);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual void ShowSettings();
    virtual CString ProposedFileName() const;
    virtual const UINT* WidenedControls() const;
    virtual const UINT* MovedControls() const;

    afx_msg void OnChangePort();
    afx_msg void OnSelchangeBaudRate();
    afx_msg void OnEditchangeBaudRate();
    afx_msg void OnSelchangeDataBits();
    afx_msg void OnSelchangeParity();
    afx_msg void OnSelchangeStopBits();
    afx_msg void OnSelchangeFlowControl();
    afx_msg void OnFlowConfig();
    DECLARE_MESSAGE_MAP()

private:
    void FillLists();
    void ShowPortSettings();
    void SelectDefaultBaudRate();
};

// A typed baud rate: TRUE with its value when the text is exactly the
// decimal form of a rate from 1 to 4294967295 (no sign, no leading zero).
BOOL ParseBaudRate(LPCWSTR text, DWORD* rate);
// The flow byte of a flow-list item; item 3 gives the custom default 143.
BYTE FlowByteOfItem(int item);
