/*
 * Asks for the host and the settings of a ping or a route trace and leaves the answers in public
 * members for the caller to read after IDOK. OnInitDialog fills the controls from the history file
 * and the registry, and OnOK reads them back, moves the host to the top of the history and stores
 * the time-out. Cancelling writes neither. Failures to read or write the history or the time-out
 * are not reported; the dialog just goes on.
 */
#include "platform/win32.h"
#include "tools/DlgPing.h"
#include <commctrl.h>
#include "app/FileRoutines.h"
#include "app/MenuBar.h"
#include "app/Settings.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "terminal/RegistryValue.h"

BEGIN_MESSAGE_MAP(CDlgPing, CDialog)
    ON_BN_CLICKED(IDC_PING_MODE, OnClickedPing)
    ON_BN_CLICKED(IDC_TRACE_ROUTE_MODE, OnClickedTraceRoute)
    ON_COMMAND(ID_DIALOG_START, OnStart)
    ON_COMMAND(ID_DIALOG_CANCEL, OnCancelCommand)
END_MESSAGE_MAP()

const WCHAR PING_HISTORY_FILE[] = L"tools_addr_list.dat";

namespace {

const WCHAR kReplyTimeoutValue[] = L"ToolsPacketReplyTimeout";
const DWORD kDefaultReplyTimeout = 900;
const int kMaxReplyTimeout = 86400000;
const WCHAR* const kPacketSizes[] = { L"32", L"64", L"128", L"256", L"512", L"1024" };
const DWORD kMaxHistoryFile = 1024 * 1024;

BOOL HistoryPath(WCHAR* path)
{
    WCHAR* end = GetAppFolder(path);
    // The comparison leaves room for the ending NUL. The file name has 19 characters and MAX_PATH
    // is 260, so the folder may take up to 240.
    if (!end || (end - path) + lstrlenW(PING_HISTORY_FILE) >= MAX_PATH)
        return FALSE;
    lstrcpyW(end, PING_HISTORY_FILE);
    return TRUE;
}

DWORD ReadReplyTimeout()
{
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        key = NULL;
    DWORD value = kDefaultReplyTimeout;
    // The default is assigned again after a failed read, so the result does not depend on what the
    // call left in value.
    if (!ReadRegistryDword(key, kReplyTimeoutValue, &value))
        value = kDefaultReplyTimeout;
    if (key)
        RegCloseKey(key);
    return value;
}

void WriteReplyTimeout(DWORD value)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, NULL, 0, KEY_WRITE, NULL,
                        &key, NULL) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, kReplyTimeoutValue, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(key);
}

WORD ParseSize(const CString& text)
{
    DWORD size = 0;
    // Reads leading digits and stops at the first other character, so "64 bytes" gives 64 and an
    // empty text 0. The bound ends the loop before the DWORD can overflow: "70000" reaches 70000,
    // which does not fit a WORD and gives 0.
    for (int i = 0; i < text.GetLength() && text[i] >= '0' && text[i] <= '9' && size < 65536; i++)
        size = size * 10 + (text[i] - '0');
    return size < 65536 ? (WORD)size : 0;
}

} // namespace

CDlgPing::CDlgPing(CWnd* pParent)
    : CDialog(IDD_PING, pParent), m_bPingMode(TRUE), m_nPacketSize(32),
      m_dwReplyTimeout(kDefaultReplyTimeout), m_bAudioFeedback(TRUE)
{
}

BOOL CDlgPing::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!CreateDialogMenuBar(m_hWnd, AfxGetResourceHandle(), IDR_PING_MENU)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    LoadHistory();
    CSpinButtonCtrl* spin = (CSpinButtonCtrl*)GetDlgItem(IDC_PING_TIMEOUT_SPIN);
    // The limit is 24 hours in milliseconds, far beyond the 16-bit range of SetRange.
    spin->SetRange32(0, kMaxReplyTimeout);
    spin->SetPos((int)ReadReplyTimeout());
    ::CheckRadioButton(m_hWnd, IDC_PING_MODE, IDC_TRACE_ROUTE_MODE, IDC_PING_MODE);
    CComboBox* sizes = (CComboBox*)GetDlgItem(IDC_PING_PACKET_SIZE);
    for (const WCHAR* size : kPacketSizes)
        sizes->AddString(size);
    sizes->SetCurSel(0);
    CheckDlgButton(IDC_PING_AUDIO, BST_CHECKED);
    return TRUE;
}

// Entries end at L'\n'; an odd last byte is no unit, and a CR in front of
// the line end (a file edited elsewhere) is not part of the host.
void CDlgPing::LoadHistory()
{
    CComboBox* hosts = (CComboBox*)GetDlgItem(IDC_PING_HOST);
    WCHAR path[MAX_PATH];
    HANDLE file = HistoryPath(path) ? CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL)
                                    : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE)
        return;
    CString entry;
    WCHAR unit;
    DWORD got = 0;
    // The file is read one UTF-16 unit at a time until its end, a failed read or the size limit.
    for (DWORD total = 0; total < kMaxHistoryFile &&
                          ReadFile(file, &unit, sizeof unit, &got, NULL) && got == sizeof unit;
         total += got) {
        if (unit != L'\n') {
            entry += unit;
            continue;
        }
        if (!entry.IsEmpty() && entry[entry.GetLength() - 1] == L'\r')
            entry = entry.Left(entry.GetLength() - 1);
        if (!entry.IsEmpty())
            hosts->AddString(entry);
        entry.Empty();
    }
    CloseHandle(file);
    // The last entry counts even without a line end behind it.
    if (!entry.IsEmpty())
        hosts->AddString(entry);
    hosts->SetCurSel(0);
}

void CDlgPing::OnClickedPing()
{
    EnableSizeControls(TRUE);
}

void CDlgPing::OnClickedTraceRoute()
{
    EnableSizeControls(FALSE);
}

void CDlgPing::EnableSizeControls(BOOL enable)
{
    // These controls matter to Ping alone; the time-out stays enabled in both modes.
    static const int ids[] = { IDC_PING_SIZE_LABEL, IDC_PING_PACKET_SIZE, IDC_PING_AUDIO };
    for (int id : ids)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
}

void CDlgPing::OnStart()
{
    // The menu command takes the same path as the dialog's own OK, so the history and the time-out
    // are stored either way.
    OnOK();
}

void CDlgPing::OnCancelCommand()
{
    EndDialog(IDCANCEL);
}

void CDlgPing::OnOK()
{
    GetDlgItemText(IDC_PING_HOST, m_strHost);
    m_strHost.TrimLeft();
    m_strHost.TrimRight();
    // A blank host leaves the history alone, but the dialog still ends with IDOK, so the caller
    // can receive an empty m_strHost.
    if (!m_strHost.IsEmpty()) {
        CComboBox* hosts = (CComboBox*)GetDlgItem(IDC_PING_HOST);
        // The old entry goes before the new one is put on top, which keeps the host from appearing
        // twice. The search ignores case, so "HOST" replaces "host".
        int old = hosts->FindStringExact(-1, m_strHost);
        if (old != CB_ERR)
            hosts->DeleteString(old);
        hosts->InsertString(0, m_strHost);
        SaveHistory();
    }
    m_bPingMode = IsDlgButtonChecked(IDC_PING_MODE) == BST_CHECKED;
    // For Trace Route the packet size and the audio flag keep the values they had before, at first
    // 32 and TRUE.
    if (m_bPingMode) {
        CString size;
        GetDlgItemText(IDC_PING_PACKET_SIZE, size);
        m_nPacketSize = ParseSize(size);
        m_bAudioFeedback = IsDlgButtonChecked(IDC_PING_AUDIO) == BST_CHECKED;
    }
    BOOL error = FALSE;
    int timeout = ((CSpinButtonCtrl*)GetDlgItem(IDC_PING_TIMEOUT_SPIN))->GetPos32(&error);
    m_dwReplyTimeout = (DWORD)timeout;
    WriteReplyTimeout(m_dwReplyTimeout);
    EndDialog(IDOK);
}

// The whole list goes through the one saver, so a failed write keeps the
// old history.
void CDlgPing::SaveHistory()
{
    CComboBox* hosts = (CComboBox*)GetDlgItem(IDC_PING_HOST);
    CString bytes;
    int count = hosts->GetCount();
    // New hosts enter at the top, so the limit drops the oldest entries.
    for (int i = 0; i < count && i < PING_HISTORY_ENTRIES; i++) {
        CString entry;
        hosts->GetLBText(i, entry);
        bytes += entry;
        bytes += L'\n';
    }
    WCHAR path[MAX_PATH];
    // The size is in bytes: an entry of 10 characters and its line end take 22.
    if (HistoryPath(path))
        SaveFileReplacing(path, (LPCWSTR)bytes, bytes.GetLength() * sizeof(WCHAR));
}
