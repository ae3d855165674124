#include "platform/win32.h"
#include "tools/DlgSSHOptionsConfig.h"
#include "app/DialogRoutines.h"
#include "app/FileRoutines.h"
#include "app/MenuBar.h"
#include "connections/ssh/SshKeyFolder.h"
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "tools/StringSort.h"

namespace {

const WCHAR kTryAllKeyFiles[] = L"*Try all key files in 'ssh_keys' folder.";

BOOL ContainsNoCase(const CStringArray& names, LPCWSTR name)
{
    for (int i = 0; i < names.GetSize(); i++) {
        if (lstrcmpiW(names[i], name) == 0)
            return TRUE;
    }
    return FALSE;
}

BOOL IsPlainFile(LPCWSTR path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

void ListKeyFilePairs(LPCWSTR folder, CStringArray* names)
{
    names->RemoveAll();
    WCHAR pattern[MAX_PATH];
    if (!JoinSafeFileName(folder, L"*.pub", FILE_NAME_PATTERN, pattern))
        return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString base(found.cFileName);
        int dot = base.ReverseFind(L'.');
        base = base.Left(dot);
        WCHAR privateKey[MAX_PATH];
        if (JoinSafeFileName(folder, base, FILE_NAME_PLAIN, privateKey) && IsPlainFile(privateKey))
            names->Add(base);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    SortCStrings(names, CompareCStrings);
}

// ---- CDlgSSHOptionsConfig -----------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgSSHOptionsConfig, CDialog)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_SC_LIST, OnItemChangedList)
    ON_BN_CLICKED(IDC_SC_MOVE_UP, OnMoveUp)
    ON_BN_CLICKED(IDC_SC_MOVE_DOWN, OnMoveDown)
    ON_BN_CLICKED(IDC_SC_ENABLE, OnEnableDisable)
    ON_BN_CLICKED(IDC_SC_RESET, OnResetToDefaults)
END_MESSAGE_MAP()

CDlgSSHOptionsConfig::CDlgSSHOptionsConfig(const wchar_t* title, CWnd* pParent)
    : CDialog(IDD_SSH_OPTIONS_CONFIG, pParent), m_strTitle(title), m_bSingleChoice(FALSE)
{
}

CDlgSSHOptionsConfig::CDlgSSHOptionsConfig(UINT nIDTemplate, const wchar_t* title,
                                           CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_strTitle(title), m_bSingleChoice(FALSE)
{
}

CDlgSSHOptionsConfig::~CDlgSSHOptionsConfig() {}

BOOL CDlgSSHOptionsConfig::OnInitDialog()
{
    RemoveDialogCaption(m_hWnd);
    CDialog::OnInitDialog();
    if (!CreateDialogMenuBar(m_hWnd, AfxGetResourceHandle(), IDR_OK_CANCEL)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    HWND list = ::GetDlgItem(m_hWnd, IDC_SC_LIST);
    RECT client;
    ::GetClientRect(list, &client);
    LVCOLUMNW column = {LVCF_FMT | LVCF_WIDTH | LVCF_TEXT};
    column.fmt = LVCFMT_LEFT;
    column.cx = client.right - GetSystemMetrics(SM_CXVSCROLL);
    column.pszText = m_strTitle.GetBuffer(m_strTitle.GetLength());
    ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, (LPARAM)&column);
    m_strTitle.ReleaseBuffer();
    BOOL hiDpi = IsHighDpiScreen();
    if (m_images.Create(hiDpi ? IDB_SSH_CHECKS_HIRES : IDB_SSH_CHECKS, hiDpi ? 32 : 16, 2,
                        RGB(0, 0, 0)))
        ::SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)m_images.m_hImageList);
    FillList(m_currentNames);
    UpdateButtons();
    if (m_bSingleChoice)
        SetDlgItemText(IDC_SC_ENABLE, L"Select");
    return TRUE;
}

void CDlgSSHOptionsConfig::OnItemEnabled(const wchar_t*, BOOL) {}

int CDlgSSHOptionsConfig::SelectedItem() const
{
    return (int)::SendDlgItemMessageW(m_hWnd, IDC_SC_LIST, LVM_GETNEXTITEM, (WPARAM)-1,
                                      MAKELPARAM(LVNI_SELECTED, 0));
}

// The list shows the items, their state as their picture.
void CDlgSSHOptionsConfig::ShowItems(int selected)
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_SC_LIST);
    ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < m_items.size(); i++) {
        LVITEMW item = {LVIF_TEXT | LVIF_IMAGE | LVIF_STATE};
        item.iItem = (int)i;
        item.pszText = m_items[i].name.GetBuffer(m_items[i].name.GetLength());
        item.iImage = m_items[i].enabled ? 1 : 0;
        item.state = (int)i == selected ? LVIS_SELECTED | LVIS_FOCUSED : 0;
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
        m_items[i].name.ReleaseBuffer();
    }
    if (selected >= 0)
        ::SendMessageW(list, LVM_ENSUREVISIBLE, selected, FALSE);
    UpdateButtons();
}

void CDlgSSHOptionsConfig::FillList(const IBrStringArray& order)
{
    FillMethodItems(m_allNames, order, m_bSingleChoice, &m_items);
    int enabled = -1;
    for (size_t i = 0; i < m_items.size(); i++) {
        if (m_items[i].enabled && enabled < 0)
            enabled = (int)i;
    }
    ShowItems(-1);
    if (m_bSingleChoice && enabled >= 0)
        SendDlgItemMessage(IDC_SC_LIST, LVM_ENSUREVISIBLE, enabled, FALSE);
    for (const MethodItem& item : m_items)
        OnItemEnabled(item.name, item.enabled);
}

void CDlgSSHOptionsConfig::UpdateButtons()
{
    int selected = SelectedItem();
    BOOL any = selected >= 0 && selected < (int)m_items.size();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SC_ENABLE), any);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SC_MOVE_UP),
                   any && !m_bSingleChoice && CanMoveMethodItem(m_items, selected, TRUE));
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SC_MOVE_DOWN),
                   any && !m_bSingleChoice && CanMoveMethodItem(m_items, selected, FALSE));
}

void CDlgSSHOptionsConfig::OnItemChangedList(NMHDR*, LRESULT* pResult)
{
    UpdateButtons();
    *pResult = 0;
}

void CDlgSSHOptionsConfig::MoveSelectedItem(BOOL up)
{
    int selected = SelectedItem();
    if (selected >= 0)
        ShowItems(MoveMethodItem(&m_items, selected, up));
}

void CDlgSSHOptionsConfig::OnMoveUp()
{
    MoveSelectedItem(TRUE);
}

void CDlgSSHOptionsConfig::OnMoveDown()
{
    MoveSelectedItem(FALSE);
}

void CDlgSSHOptionsConfig::ToggleSelectedItem()
{
    int selected = SelectedItem();
    if (selected < 0 || selected >= (int)m_items.size())
        return;
    int placed = ToggleMethodItem(&m_items, selected);
    ShowItems(placed);
    OnItemEnabled(m_items[placed].name, m_items[placed].enabled);
}

void CDlgSSHOptionsConfig::SelectSingleItem()
{
    int selected = SelectedItem();
    if (selected < 0 || !SelectSingleMethodItem(&m_items, selected))
        return;
    ShowItems(selected);
    OnItemEnabled(m_items[selected].name, TRUE);
}

void CDlgSSHOptionsConfig::OnEnableDisable()
{
    if (m_bSingleChoice)
        SelectSingleItem();
    else
        ToggleSelectedItem();
}

void CDlgSSHOptionsConfig::OnResetToDefaults()
{
    if (MessageBox(L"Current preference settings will be lost! Continue?", L" Vexaro",
                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    FillList(m_defaultNames);
    UpdateButtons();
}

void CDlgSSHOptionsConfig::OnOK()
{
    EnabledMethodNames(m_items, m_bSingleChoice, &m_currentNames);
    EndDialog(IDOK);
}

// ---- CDlgSSHOptionsConfig_UserAuth ----------------------------------------------

BEGIN_MESSAGE_MAP(CDlgSSHOptionsConfig_UserAuth, CDlgSSHOptionsConfig)
    ON_CBN_SELCHANGE(IDC_SC_PUBLICKEY_FILE, OnSelChangePublicKeyFile)
    ON_CBN_SELCHANGE(IDC_SC_HOSTBASED_FILE, OnSelChangeHostbasedKeyFile)
    ON_WM_SIZE()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CDlgSSHOptionsConfig_UserAuth::CDlgSSHOptionsConfig_UserAuth(const wchar_t* title,
                                                             CWnd* pParent)
    : CDlgSSHOptionsConfig(IDD_SSH_OPTIONS_USERAUTH, title, pParent)
{
}

CDlgSSHOptionsConfig_UserAuth::~CDlgSSHOptionsConfig_UserAuth() {}

void CDlgSSHOptionsConfig_UserAuth::DoDataExchange(CDataExchange*) {}

BOOL CDlgSSHOptionsConfig_UserAuth::OnInitDialog()
{
    BOOL result = CDlgSSHOptionsConfig::OnInitDialog();
    // A table without the method still shows its choice, as not used.
    if (!ContainsNoCase(m_allNames, L"publickey"))
        OnItemEnabled(L"publickey", FALSE);
    if (!ContainsNoCase(m_allNames, L"hostbased"))
        OnItemEnabled(L"hostbased", FALSE);
    return result;
}

void CDlgSSHOptionsConfig_UserAuth::OnItemEnabled(const wchar_t* name, BOOL enabled)
{
    UINT id;
    CString* keyFile;
    if (lstrcmpiW(name, L"publickey") == 0) {
        id = IDC_SC_PUBLICKEY_FILE;
        keyFile = &m_strPublicKeyFile;
    } else if (lstrcmpiW(name, L"hostbased") == 0) {
        id = IDC_SC_HOSTBASED_FILE;
        keyFile = &m_strHostbasedKeyFile;
    } else {
        return;
    }
    HWND combo = ::GetDlgItem(m_hWnd, id);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    if (!enabled) {
        ::SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)L"Not Used");
        ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
        keyFile->Empty();
        ::EnableWindow(combo, FALSE);
        return;
    }
    ::SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)kTryAllKeyFiles);
    WCHAR folder[MAX_PATH];
    CStringArray names;
    if (GetSshKeyFolder(folder)[0])
        ListKeyFilePairs(folder, &names);
    int selected = 0;
    for (int i = 0; i < names.GetSize(); i++) {
        int item = (int)::SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)(LPCWSTR)names[i]);
        if (names[i] == *keyFile)
            selected = item;
    }
    ::SendMessageW(combo, CB_SETCURSEL, selected, 0);
    ::EnableWindow(combo, TRUE);
}

void CDlgSSHOptionsConfig_UserAuth::TakeKeyFileChoice(UINT nID, CString* keyFile)
{
    int item = (int)SendDlgItemMessage(nID, CB_GETCURSEL);
    if (item > 0)
        AfxControlFromHandle<CComboBox>(::GetDlgItem(m_hWnd, nID))->GetLBText(item, *keyFile);
    else
        keyFile->Empty();
}

void CDlgSSHOptionsConfig_UserAuth::OnSelChangePublicKeyFile()
{
    TakeKeyFileChoice(IDC_SC_PUBLICKEY_FILE, &m_strPublicKeyFile);
}

void CDlgSSHOptionsConfig_UserAuth::OnSelChangeHostbasedKeyFile()
{
    TakeKeyFileChoice(IDC_SC_HOSTBASED_FILE, &m_strHostbasedKeyFile);
}

void CDlgSSHOptionsConfig_UserAuth::OnSize(UINT, int, int)
{
    static const UINT kWiden[] = {IDC_SC_LIST, IDC_SC_KEY_GROUP, IDC_SC_PUBLICKEY_FILE,
                                  IDC_SC_HOSTBASED_FILE, 0};
    static const UINT kMove[] = {IDC_SC_MOVE_UP, IDC_SC_MOVE_DOWN, 0};
    SIZE screen = GetScreenSize();
    BOOL changed = UpdateDialogScroll(m_hWnd, screen.cx >= screen.cy);
    if (changed && screen.cx == screen.cy)
        AdjustForScrollBar(m_hWnd, kWiden, kMove, TRUE);
}

void CDlgSSHOptionsConfig_UserAuth::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    OnDialogVScroll(m_hWnd, nSBCode, (int)nPos);
}
