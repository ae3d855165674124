#include "platform/win32.h"
#include <cstring>
#include "sessions/DlgNewDirectCOM.h"
#include "app/DialogRoutines.h"
#include "resources/resource.h"
#include "tools/DlgHWFlowConfig.h"

namespace {

const WCHAR* const kBaudRates[] = {L"300",   L"600",   L"1200",  L"2400",  L"4800",  L"9600",
                                   L"14400", L"19200", L"38400", L"57600", L"115200", L"128000"};
const int kDefaultBaudItem = 5;
const WCHAR* const kDataBits[] = {L"4", L"5", L"6", L"7", L"8"};
const WCHAR* const kParities[] = {L"None", L"Odd", L"Even", L"Mark", L"Space"};
const WCHAR* const kStopBits[] = {L"1", L"1.5", L"2"};
const WCHAR* const kFlows[] = {L"None", L"Software (XON/XOFF)", L"Hardware (RTS/CTS)",
                               L"Hardware (Custom)"};
const BYTE kCustomFlowDefault = HWFLOW_DTR | HWFLOW_RTS_HANDSHAKE | HWFLOW_CTS | FLOW_CUSTOM;

template <size_t N>
void FillList(HWND dialog, int id, const WCHAR* const (&texts)[N])
{
    ::SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
    for (const WCHAR* text : texts)
        ::SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, (LPARAM)text);
}

int Selected(HWND dialog, int id)
{
    return (int)::SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
}

void Select(HWND dialog, int id, int item)
{
    ::SendDlgItemMessageW(dialog, id, CB_SETCURSEL, item, 0);
}

} // namespace

BOOL ParseBaudRate(LPCWSTR text, DWORD* rate)
{
    unsigned long long value = 0;
    int i = 0;
    for (; text[i] >= '0' && text[i] <= '9'; i++) {
        value = value * 10 + (text[i] - '0');
        if (value > 0xFFFFFFFFull)
            return FALSE;
    }
    if (i == 0 || text[i] || text[0] == '0')
        return FALSE;
    *rate = (DWORD)value;
    return TRUE;
}

BYTE FlowByteOfItem(int item)
{
    switch (item) {
    case 1:
        return FLOW_XON_XOFF;
    case 2:
        return FLOW_RTS_CTS;
    case 3:
        return kCustomFlowDefault;
    }
    return FLOW_NONE;
}

BEGIN_MESSAGE_MAP(CDlgNewDirectCOM, CDlgNewSession)
    ON_EN_CHANGE(IDC_NS_PORT, OnChangePort)
    ON_CBN_SELCHANGE(IDC_NS_BAUD_RATE, OnSelchangeBaudRate)
    ON_CONTROL(CBN_EDITCHANGE, IDC_NS_BAUD_RATE, OnEditchangeBaudRate)
    ON_CBN_SELCHANGE(IDC_NS_DATA_BITS, OnSelchangeDataBits)
    ON_CBN_SELCHANGE(IDC_NS_PARITY, OnSelchangeParity)
    ON_CBN_SELCHANGE(IDC_NS_STOP_BITS, OnSelchangeStopBits)
    ON_CBN_SELCHANGE(IDC_NS_FLOW, OnSelchangeFlowControl)
    ON_BN_CLICKED(IDC_NS_FLOW_CONFIG, OnFlowConfig)
END_MESSAGE_MAP()

CDlgNewDirectCOM::CDlgNewDirectCOM(COM_PORT_SETTINGS* pPortSettings, LPCWSTR pszSessionFile,
                                   BOOL bConnectMode, CWnd* pParent)
    : CDlgNewSession(IDD_NEW_COM, IDD_NEW_COM_LANDSCAPE, SESSION_TYPE_COM, bConnectMode, pParent),
      m_pPortSettings(pPortSettings)
{
    m_nPortSpin = IDC_NS_COM_SPIN;
    if (LoadSettings(pszSessionFile) && pszSessionFile)
        m_strSessionFile = pszSessionFile;
}

BOOL CDlgNewDirectCOM::LoadSettings(LPCWSTR path)
{
    COM_SESSION_SETTINGS s;
    BOOL read = LoadSessionSettings(path, &s);
    TakeCommonSettings(&s.common);
    *m_pPortSettings = s.portSettings;
    FreeSessionSettings(&s);
    return read;
}

SessionWriteResult CDlgNewDirectCOM::SaveSettings(LPCWSTR path)
{
    COM_SESSION_SETTINGS s;
    memset(&s, 0, sizeof s);
    GiveCommonSettings(&s.common);
    s.portSettings = *m_pPortSettings;
    return SaveSessionSettings(path, &s);
}

void CDlgNewDirectCOM::DoDataExchange(CDataExchange* pDX)
{
    ExchangeCheckBoxes(pDX);
}

BOOL CDlgNewDirectCOM::OnInitDialog()
{
    if (!InitSessionDialog())
        return TRUE;
    SendDlgItemMessage(IDC_NS_COM_SPIN, UDM_SETRANGE32, 1, 1024);
    FillLists();
    ShowPortSettings();
    GotoDlgCtrl(GetDlgItem(IDC_NS_PORT));
    return FALSE;
}

void CDlgNewDirectCOM::FillLists()
{
    FillList(m_hWnd, IDC_NS_BAUD_RATE, kBaudRates);
    FillList(m_hWnd, IDC_NS_DATA_BITS, kDataBits);
    FillList(m_hWnd, IDC_NS_PARITY, kParities);
    FillList(m_hWnd, IDC_NS_STOP_BITS, kStopBits);
    FillList(m_hWnd, IDC_NS_FLOW, kFlows);
}

// The lists show the record; a rate or bit count they do not list is
// kept, shown as the default item.
void CDlgNewDirectCOM::ShowPortSettings()
{
    const COM_PORT_SETTINGS* p = m_pPortSettings;
    SendDlgItemMessage(IDC_NS_COM_SPIN, UDM_SETPOS32, 0, (LPARAM)p->port);
    WCHAR rate[16];
    wsprintfW(rate, L"%u", p->baudRate);
    int item = (int)SendDlgItemMessage(IDC_NS_BAUD_RATE, CB_FINDSTRINGEXACT, (WPARAM)-1,
                                       (LPARAM)rate);
    Select(m_hWnd, IDC_NS_BAUD_RATE, item >= 0 ? item : kDefaultBaudItem);
    Select(m_hWnd, IDC_NS_DATA_BITS,
           p->dataBits >= 4 && p->dataBits <= 8 ? p->dataBits - 4 : 4);
    Select(m_hWnd, IDC_NS_PARITY, p->parity >= 1 && p->parity <= 4 ? p->parity : 0);
    Select(m_hWnd, IDC_NS_STOP_BITS, p->stopBits == 1 || p->stopBits == 2 ? p->stopBits : 0);
    Select(m_hWnd, IDC_NS_FLOW, p->flowControl & FLOW_KIND_MASK);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NS_FLOW_CONFIG),
                   (p->flowControl & FLOW_KIND_MASK) == FLOW_CUSTOM);
}

void CDlgNewDirectCOM::ShowSettings()
{
    CDlgNewSession::ShowSettings();
    ShowPortSettings();
}

void CDlgNewDirectCOM::OnChangePort()
{
    BOOL error = TRUE;
    int pos = (int)SendDlgItemMessage(IDC_NS_COM_SPIN, UDM_GETPOS32, 0, (LPARAM)&error);
    if (!error && pos >= 1)
        m_pPortSettings->port = (DWORD)pos;
}

void CDlgNewDirectCOM::OnSelchangeBaudRate()
{
    int item = Selected(m_hWnd, IDC_NS_BAUD_RATE);
    if (item >= 0 && item < (int)ARRAYSIZE(kBaudRates))
        ParseBaudRate(kBaudRates[item], &m_pPortSettings->baudRate);
}

void CDlgNewDirectCOM::SelectDefaultBaudRate()
{
    Select(m_hWnd, IDC_NS_BAUD_RATE, kDefaultBaudItem);
    m_pPortSettings->baudRate = 9600;
    MessageBeep(MB_ICONEXCLAMATION);
}

// A rate the reader would refuse (0) or cut (beyond 32 bits) is no rate.
void CDlgNewDirectCOM::OnEditchangeBaudRate()
{
    CString text;
    GetDlgItemText(IDC_NS_BAUD_RATE, text);
    if (!ParseBaudRate(text, &m_pPortSettings->baudRate))
        SelectDefaultBaudRate();
}

void CDlgNewDirectCOM::OnSelchangeDataBits()
{
    int item = Selected(m_hWnd, IDC_NS_DATA_BITS);
    m_pPortSettings->dataBits = (BYTE)(item >= 0 && item <= 3 ? item + 4 : 8);
}

void CDlgNewDirectCOM::OnSelchangeParity()
{
    int item = Selected(m_hWnd, IDC_NS_PARITY);
    m_pPortSettings->parity = (BYTE)(item >= 1 && item <= 4 ? item : 0);
}

void CDlgNewDirectCOM::OnSelchangeStopBits()
{
    int item = Selected(m_hWnd, IDC_NS_STOP_BITS);
    m_pPortSettings->stopBits = (BYTE)(item == 1 || item == 2 ? item : 0);
}

void CDlgNewDirectCOM::OnSelchangeFlowControl()
{
    int item = Selected(m_hWnd, IDC_NS_FLOW);
    m_pPortSettings->flowControl = FlowByteOfItem(item);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NS_FLOW_CONFIG), item == 3);
}

void CDlgNewDirectCOM::OnFlowConfig()
{
    CDlgHWFlowConfig dlg(this);
    dlg.m_dwFlowMask = m_pPortSettings->flowControl;
    if (dlg.DoModal() == IDOK)
        m_pPortSettings->flowControl = (BYTE)(dlg.m_dwFlowMask | FLOW_CUSTOM);
}

// "COM5@9600".
CString CDlgNewDirectCOM::ProposedFileName() const
{
    CString name;
    name.Format(L"COM%u@%u", (unsigned)m_pPortSettings->port,
                (unsigned)m_pPortSettings->baudRate);
    return name;
}

const UINT* CDlgNewDirectCOM::WidenedControls() const
{
    static const UINT kWiden[] = {IDC_NS_KEY_MAP, IDC_NS_DATA_BITS, IDC_NS_STOP_BITS,
                                  IDC_NS_FLOW, 0};
    return kWiden;
}

const UINT* CDlgNewDirectCOM::MovedControls() const
{
    static const UINT kMove[] = {IDC_NS_FLOW_CONFIG, 0};
    return kMove;
}
