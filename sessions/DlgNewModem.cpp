#include "platform/win32.h"
#include <cstring>
#include <new>
#include <vector>
#include "sessions/DlgNewModem.h"
#include "app/DialogRoutines.h"
#include "connections/ModemLines.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/RegistryValue.h"

namespace {

const WCHAR kProgramKey[] = L"Software\\Brimel Networks\\Vexaro";
const WCHAR kLastDeviceValue[] = L"TAPI_LastDeviceID";
const DWORD kConfigFirstSize = 536;
const DWORD kPanelResultMin = 1024;

BOOL ReadLastDeviceId(DWORD* device)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    BOOL read = ReadRegistryDword(key, kLastDeviceValue, device);
    RegCloseKey(key);
    return read;
}

BOOL DefaultsFileExists()
{
    WCHAR path[MAX_PATH];
    return GetDefaultsFilePath(SESSION_TYPE_MODEM, path) &&
           GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgNewModem, CDlgNewSession)
    ON_CBN_SELCHANGE(IDC_NS_MODEM, OnSelchangeModem)
    ON_BN_CLICKED(IDC_NS_MODEM_CONFIG, OnModemConfig)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgNewModem::CDlgNewModem(HLINEAPP hLineApp, DWORD dwNumDevices, LPCWSTR pszSessionFile,
                           BOOL bConnectMode, CWnd* pParent)
    : CDlgNewSession(IDD_NEW_MODEM, IDD_NEW_MODEM_LANDSCAPE, SESSION_TYPE_MODEM, bConnectMode,
                     pParent),
      m_hLineApp(hLineApp), m_dwNumDevices(dwNumDevices), m_pDeviceIds(NULL), m_dwDeviceId(0),
      m_nListed(0)
{
    if (LoadSettings(pszSessionFile) && pszSessionFile)
        m_strSessionFile = pszSessionFile;
}

CDlgNewModem::~CDlgNewModem()
{
    delete[] m_pDeviceIds;
}

BOOL CDlgNewModem::LoadSettings(LPCWSTR path)
{
    MODEM_SESSION_SETTINGS s;
    BOOL read = LoadSessionSettings(path, &s);
    TakeCommonSettings(&s.common);
    m_strPhoneNumber = WideFromCodePage(CP_ACP, s.phoneNumber);
    m_dwDeviceId = s.deviceId;
    FreeSessionSettings(&s);
    return read;
}

SessionWriteResult CDlgNewModem::SaveSettings(LPCWSTR path)
{
    MODEM_SESSION_SETTINGS s;
    memset(&s, 0, sizeof s);
    GiveCommonSettings(&s.common);
    s.phoneNumber =
        m_strPhoneNumber.IsEmpty() ? NULL : WideToMultiByteAlloc(CP_ACP, m_strPhoneNumber);
    s.deviceId = m_dwDeviceId;
    SessionWriteResult result = m_strPhoneNumber.IsEmpty() || s.phoneNumber
                                    ? SaveSessionSettings(path, &s)
                                    : SESSION_WRITE_FAILED;
    delete[] s.phoneNumber;
    return result;
}

void CDlgNewModem::SaveLastDeviceId()
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key,
                        NULL) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, kLastDeviceValue, 0, REG_DWORD, (const BYTE*)&m_dwDeviceId,
                   sizeof m_dwDeviceId);
    RegCloseKey(key);
}

void CDlgNewModem::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_NS_MODEM, m_modemList);
    ExchangeCheckBoxes(pDX);
    DDX_Text(pDX, IDC_NS_PHONE, m_strPhoneNumber);
    DDV_MaxChars(pDX, m_strPhoneNumber, SESSION_VALUE_MAX);
}

BOOL CDlgNewModem::OnInitDialog()
{
    if (!InitSessionDialog())
        return TRUE;
    // A new session starts on the modem used last; an edited one keeps
    // the device of its file.
    if (m_strSessionFile.IsEmpty() && !DefaultsFileExists()) {
        m_dwDeviceId = 0;
        m_strModemName.Empty();
        ReadLastDeviceId(&m_dwDeviceId);
    }
    if (FillModemList() < 0) {
        ShowMessage(L"Cannot detect any usable modem or TAPI device!", MB_OK | MB_ICONERROR);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    GotoDlgCtrl(GetDlgItem(IDC_NS_MODEM));
    return FALSE;
}

int CDlgNewModem::FillModemList()
{
    m_modemList.ResetContent();
    delete[] m_pDeviceIds;
    m_nListed = 0;
    DWORD room = m_dwNumDevices < MODEM_MAX_DEVICES ? m_dwNumDevices : MODEM_MAX_DEVICES;
    m_pDeviceIds = room ? new (std::nothrow) DWORD[room] : NULL;
    if (!m_pDeviceIds)
        return -1;
    int chosen = 0;
    ForEachDataModemLine(m_hLineApp, room, [&](DWORD device, LPCWSTR name) {
        int item = m_modemList.AddString(name);
        if (item < 0)
            return FALSE;
        // The list does not sort: items come in device order.
        m_pDeviceIds[m_nListed] = device;
        if (device == m_dwDeviceId)
            chosen = m_nListed;
        m_nListed++;
        return TRUE;
    });
    if (!m_nListed)
        return -1;
    m_modemList.SetCurSel(chosen);
    OnSelchangeModem();
    return chosen;
}

void CDlgNewModem::OnSelchangeModem()
{
    int item = m_modemList.GetCurSel();
    if (item < 0 || item >= m_nListed)
        return;
    m_dwDeviceId = m_pDeviceIds[item];
    m_modemList.GetLBText(item, m_strModemName);
}

void CDlgNewModem::ShowSettings()
{
    CDlgNewSession::ShowSettings();
    m_modemList.SetCurSel(0);
    OnSelchangeModem();
}

BOOL CDlgNewModem::CheckPhoneNumber()
{
    if (!m_strPhoneNumber.IsEmpty())
        return TRUE;
    ShowMessage(L"Please enter a phone number.", MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(GetDlgItem(IDC_NS_PHONE));
    return FALSE;
}

void CDlgNewModem::OnConnect()
{
    if (!UpdateData(TRUE) || !CheckPhoneNumber())
        return;
    SaveLastDeviceId();
    EndDialog(IDOK);
}

BOOL CDlgNewModem::PrepareSave()
{
    return CheckPhoneNumber();
}

void CDlgNewModem::OnSaved()
{
    SaveLastDeviceId();
}

BOOL CDlgNewModem::CheckValues()
{
    char* number = WideToMultiByteAlloc(CP_ACP, m_strPhoneNumber);
    BOOL fits = FitsSessionLine(number, SESSION_VALUE_MAX);
    delete[] number;
    if (!fits)
        return ReportRefused(L"phone number", IDC_NS_PHONE);
    return CDlgNewSession::CheckValues();
}

CString CDlgNewModem::ProposedFileName() const
{
    return WithUserId(m_strPhoneNumber);
}

void CDlgNewModem::OnModemConfig()
{
    if (ShowMessage(L"The following screen can be used to change default modem settings. "
                    L"Applying new settings will affect *all* future calls. Continue?",
                    MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    std::vector<BYTE> saved;
    std::vector<BYTE> current(kConfigFirstSize);
    const BYTE* config = NULL;
    DWORD size = 0;
    if (ReadSavedDeviceConfig(m_strModemName, m_dwDeviceId, &saved)) {
        config = saved.data();
        size = (DWORD)saved.size();
    } else if (!AskGrowing(&current, [&](BYTE* b) {
                   return lineGetDevConfig(m_dwDeviceId, (VARSTRING*)b, MODEM_DEVICE_CLASS);
               }) ||
               !GetVarStringPart(current.data(), (DWORD)current.size(), &config, &size) ||
               !size) {
        ShowMessage(L"Retrieving default modem settings failed!", MB_OK | MB_ICONERROR);
        return;
    }
    DWORD resultSize = (size + 12) * 2;
    if (size > (MAXDWORD / 2) - 12)
        resultSize = 0;
    else if (resultSize < kPanelResultMin)
        resultSize = kPanelResultMin;
    BYTE* result = resultSize ? new (std::nothrow) BYTE[resultSize] : NULL;
    if (!result) {
        SHShowOutOfMemory(m_hWnd, 0);
        return;
    }
    memset(result, 0, resultSize);
    VARSTRING* answer = (VARSTRING*)result;
    answer->dwTotalSize = resultSize;
    LONG edited = lineConfigDialogEdit(m_dwDeviceId, m_hWnd, MODEM_DEVICE_CLASS, config, size,
                                       answer);
    const BYTE* changed = NULL;
    DWORD changedSize = 0;
    if (edited == (LONG)LINEERR_OPERATIONUNAVAIL)
        ShowMessage(L"No configurable options found!", MB_OK | MB_ICONEXCLAMATION);
    else if (edited || answer->dwNeededSize > resultSize ||
             !GetVarStringPart(result, resultSize, &changed, &changedSize) || !changedSize)
        ShowMessage(L"Accessing configuration panel failed!", MB_OK | MB_ICONERROR);
    else
        ApplyConfig(changed, changedSize);
    delete[] result;
}

void CDlgNewModem::ApplyConfig(const BYTE* config, DWORD size)
{
    if (lineSetDevConfig(m_dwDeviceId, config, size, MODEM_DEVICE_CLASS)) {
        ShowMessage(L"Applying new modem settings failed!", MB_OK | MB_ICONERROR);
        return;
    }
    SaveDeviceConfig(m_strModemName, m_dwDeviceId, config, size);
}

const UINT* CDlgNewModem::WidenedControls() const
{
    static const UINT kWiden[] = {IDC_NS_PHONE, IDC_NS_KEY_MAP, IDC_NS_MODEM, 0};
    return kWiden;
}

const UINT* CDlgNewModem::MovedControls() const
{
    static const UINT kMove[] = {IDC_NS_MODEM_CONFIG, 0};
    return kMove;
}

void CDlgNewModem::OnDestroy()
{
    CDlgNewSession::OnDestroy();
    delete[] m_pDeviceIds;
    m_pDeviceIds = NULL;
    m_nListed = 0;
}
