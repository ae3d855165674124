// The New modem dialog: the line devices that can make a data-modem call,
// the phone number, and each modem's line configuration through the
// device's own panel, kept in the registry. The creator initialises the
// line services before and shuts them down after the dialog; the dialog
// opens no line.
#pragma once
#include "sessions/DlgNewSession.h"
#include "platform/tapi/Tapi.h"

class CDlgNewModem : public CDlgNewSession {
public:
    CDlgNewModem(HLINEAPP hLineApp, DWORD dwNumDevices, LPCWSTR pszSessionFile,
                 BOOL bConnectMode, CWnd* pParent);
    virtual ~CDlgNewModem();

    CComboBox m_modemList;
    CString m_strPhoneNumber;
    HLINEAPP m_hLineApp;
    DWORD m_dwNumDevices;
    CString m_strModemName;
    DWORD* m_pDeviceIds;        // one per item of the modem list
    DWORD m_dwDeviceId;

    virtual BOOL LoadSettings(LPCWSTR path);
    virtual SessionWriteResult SaveSettings(LPCWSTR path);
    // "TAPI_LastDeviceID" = the chosen device.
    void SaveLastDeviceId();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual void ShowSettings();
    virtual BOOL CheckValues();
    virtual CString ProposedFileName() const;
    virtual void OnConnect();
    virtual BOOL PrepareSave();
    virtual void OnSaved();
    virtual const UINT* WidenedControls() const;
    virtual const UINT* MovedControls() const;

    afx_msg void OnSelchangeModem();
    afx_msg void OnModemConfig();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // The listed devices; the item of m_dwDeviceId chosen, else the first.
    int FillModemList();
    BOOL CheckPhoneNumber();
    // The panel's result into the line and the registry.
    void ApplyConfig(const BYTE* config, DWORD size);

    int m_nListed;
};
