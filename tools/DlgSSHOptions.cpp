#include "platform/win32.h"
#include "tools/DlgSSHOptions.h"
#include "app/DialogRoutines.h"
#include "app/MenuBar.h"
#include "platform/shell/Orientation.h"
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "tools/StringSort.h"

namespace {

const wchar_t* const kProtocols[] = {L"SSH2", L"SSH2, if fails try SSH1", L"SSH1", NULL};

struct KindRow
{
    const wchar_t* title;
    int kind;
};

const KindRow kSsh2Kinds[] = {
    {L"User Auth. Methods", SSH2_METHOD_AUTH},  {L"Ciphers", SSH2_METHOD_CIPHER},
    {L"MAC Algorithms", SSH2_METHOD_MAC},       {L"Key Exchange Methods", SSH2_METHOD_KEX},
    {L"Host Key Types", SSH2_METHOD_HOSTKEY},   {L"Compression Methods", SSH2_METHOD_COMP},
};
const wchar_t* const kSsh2Titles[] = {L"User Auth. Methods", L"Ciphers", L"MAC Algorithms",
                                      L"Key Exchange Methods", L"Host Key Types",
                                      L"Compression Methods", NULL};
const KindRow kSsh1Kinds[] = {{L"User Auth. Methods", SSH1_METHOD_AUTH},
                              {L"Ciphers", SSH1_METHOD_CIPHER}};
const wchar_t kCompressionTitle[] = L"Compression Level";
const wchar_t* const kSsh1Titles[] = {L"User Auth. Methods", L"Ciphers", kCompressionTitle,
                                      NULL};
const wchar_t* const kLevels[] = {L"0 (Disable / No Compression)",
                                  L"1 (Fast, larger packet size)",
                                  L"2", L"3", L"4", L"5", L"6", L"7", L"8",
                                  L"9 (Slow, smaller packet size)"};
const BYTE kEndOfList = 255;

CString WideName(const char* name)
{
    CString text;
    for (; name && *name; name++)
        text += (WCHAR)(BYTE)*name;
    return text;
}

// Method names are ASCII; anything else is no method name.
BOOL AsciiName(const CString& name, char* out, int size)
{
    if (name.GetLength() >= size)
        return FALSE;
    for (int i = 0; i < name.GetLength(); i++) {
        if (name[i] <= 0 || name[i] > 127)
            return FALSE;
        out[i] = (char)name[i];
    }
    out[name.GetLength()] = 0;
    return TRUE;
}

// The protocol-independent part of the name lists.
struct MethodForm
{
    const SshMethodEntry* (*table)(int kind);
    void (*defaultOrder)(int kind, BYTE* slots, int n);
    const char* (*name)(int kind, int value);
    int (*value)(int kind, const char* name);
    BOOL numbers;   // SSH1 slots hold protocol numbers, SSH2 ones indices
};

const MethodForm kSsh2Form = {Ssh2MethodTable, Ssh2DefaultMethodOrder, Ssh2MethodName,
                              Ssh2MethodIndexFromName, FALSE};
const MethodForm kSsh1Form = {Ssh1MethodTable, Ssh1DefaultMethodOrder, Ssh1MethodName,
                              Ssh1MethodNumberFromName, TRUE};

void SlotNames(const MethodForm& form, int kind, const BYTE* slots, int n,
               IBrStringArray* names)
{
    names->RemoveAll();
    for (int i = 0; i < n && slots[i] != kEndOfList; i++) {
        if (const char* name = form.name(kind, slots[i]))
            names->Add(WideName(name));
    }
}

void FillNameLists(const MethodForm& form, int kind, const BYTE* slots, int n,
                   IBrStringArray* all, IBrStringArray* defaults, IBrStringArray* current)
{
    all->RemoveAll();
    const SshMethodEntry* table = form.table(kind);
    for (int i = 0; table && table[i].name; i++)
        all->Add(WideName(table[i].name));
    SortCStrings(all, CompareCStrings);
    BYTE scratch[16];
    int count = n < (int)sizeof scratch ? n : (int)sizeof scratch;
    form.defaultOrder(kind, scratch, count);
    SlotNames(form, kind, scratch, count, defaults);
    SlotNames(form, kind, slots, n, current);
}

void NamesToPrefs(const MethodForm& form, const IBrStringArray& names, int kind, BYTE* slots,
                  int n)
{
    memset(slots, kEndOfList, n);
    for (int i = 0; i < names.GetSize() && i < n; i++) {
        char name[64];
        int value = AsciiName(names[i], name, sizeof name) ? form.value(kind, name) : -1;
        if (value < 0)
            return;
        slots[i] = (BYTE)value;
    }
}

void AppendList(CString* text, const wchar_t* title, const MethodForm& form, int kind,
                const BYTE* slots, int n)
{
    *text += L"> ";
    *text += title;
    *text += L" :\r\n";
    for (int i = 0; i < n && slots[i] != kEndOfList; i++) {
        if (i)
            *text += L", ";
        *text += WideName(form.name(kind, slots[i]));
    }
    *text += L"\r\n";
}

BYTE* Ssh2Slots(Ssh2Prefs* prefs, int kind, int* n)
{
    int first = 0;
    *n = 0;
    Ssh2PrefsListPlace(kind, &first, n);
    return (BYTE*)prefs + first;
}

BYTE* Ssh1Slots(Ssh1Prefs* prefs, int kind, int* n)
{
    int first = 0;
    *n = 0;
    Ssh1PrefsListPlace(kind, &first, n);
    return (BYTE*)prefs + first;
}

} // namespace

void FillNameListsSSH2(int kind, const BYTE* slots, int n, IBrStringArray* all,
                       IBrStringArray* defaults, IBrStringArray* current)
{
    FillNameLists(kSsh2Form, kind, slots, n, all, defaults, current);
}

void FillNameListsSSH1(int kind, const BYTE* slots, int n, IBrStringArray* all,
                       IBrStringArray* defaults, IBrStringArray* current)
{
    FillNameLists(kSsh1Form, kind, slots, n, all, defaults, current);
}

void NamesToPrefsSSH2(const IBrStringArray& names, int kind, BYTE* slots, int n)
{
    NamesToPrefs(kSsh2Form, names, kind, slots, n);
}

void NamesToPrefsSSH1(const IBrStringArray& names, int kind, BYTE* slots, int n)
{
    NamesToPrefs(kSsh1Form, names, kind, slots, n);
}

CString Ssh2Summary(const Ssh2Prefs& prefs)
{
    CString text;
    Ssh2Prefs copy = prefs;
    for (const KindRow& row : kSsh2Kinds) {
        int n;
        BYTE* slots = Ssh2Slots(&copy, row.kind, &n);
        AppendList(&text, row.title, kSsh2Form, row.kind, slots, n);
    }
    return text;
}

// A level from a damaged record is shown as its number.
CString Ssh1Summary(const Ssh1Prefs& prefs)
{
    CString text;
    Ssh1Prefs copy = prefs;
    for (const KindRow& row : kSsh1Kinds) {
        int n;
        BYTE* slots = Ssh1Slots(&copy, row.kind, &n);
        AppendList(&text, row.title, kSsh1Form, row.kind, slots, n);
    }
    CString level;
    level.Format(L"> %s :\r\n%d%s\r\n", kCompressionTitle, (int)prefs.compressionLevel,
                 prefs.compressionLevel == 0 ? L" (Disable / No Compression)" : L"");
    return text + level;
}

BEGIN_MESSAGE_MAP(CDlgSSHOptions, CDialog)
    ON_BN_CLICKED(IDC_SO_SSH2_CONFIG, OnConfigSSH2)
    ON_BN_CLICKED(IDC_SO_SSH1_CONFIG, OnConfigSSH1)
    ON_WM_SIZE()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CDlgSSHOptions::CDlgSSHOptions(BYTE* mode, Ssh1Prefs* ssh1, Ssh2Prefs* ssh2,
                               CString* ssh1KeyFile, CString* ssh2PublicKeyFile,
                               CString* ssh2HostbasedKeyFile, CWnd* pParent)
    : CDialog(IDD_SSH_OPTIONS, pParent), m_pProtocolMode(mode), m_pSsh1Prefs(ssh1),
      m_pSsh2Prefs(ssh2), m_pSsh1KeyFile(ssh1KeyFile), m_pSsh2PublicKeyFile(ssh2PublicKeyFile),
      m_pSsh2HostKeyFile(ssh2HostbasedKeyFile), m_nOrientation(1)
{
}

BOOL CDlgSSHOptions::OnInitDialog()
{
    RemoveDialogCaption(m_hWnd);
    CDialog::OnInitDialog();
    if (!CreateDialogMenuBar(m_hWnd, AfxGetResourceHandle(), IDR_OK_CANCEL)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    FillCombo(IDC_SO_PROTOCOL, kProtocols);
    int item = *m_pProtocolMode == SSH_PROTO_AUTO ? 1 : *m_pProtocolMode == SSH_PROTO_SSH1 ? 2 : 0;
    // Only the choices a user makes are kept; the driver's own marks are not.
    if (*m_pProtocolMode != SSH_PROTO_AUTO && *m_pProtocolMode != SSH_PROTO_SSH1)
        *m_pProtocolMode = SSH_PROTO_SSH2;
    SendDlgItemMessage(IDC_SO_PROTOCOL, CB_SETCURSEL, item);
    FillCombo(IDC_SO_SSH1_KIND, kSsh1Titles);
    FillCombo(IDC_SO_SSH2_KIND, kSsh2Titles);
    UpdateSSH1Summary();
    UpdateSSH2Summary();
    return TRUE;
}

void CDlgSSHOptions::FillCombo(UINT nID, const wchar_t* const* texts)
{
    SendDlgItemMessage(nID, CB_RESETCONTENT);
    for (; *texts; texts++)
        SendDlgItemMessage(nID, CB_ADDSTRING, 0, (LPARAM)*texts);
    SendDlgItemMessage(nID, CB_SETCURSEL, 0);
}

void CDlgSSHOptions::UpdateSSH2Summary()
{
    SetDlgItemText(IDC_SO_SSH2_SUMMARY, Ssh2Summary(*m_pSsh2Prefs));
}

void CDlgSSHOptions::UpdateSSH1Summary()
{
    SetDlgItemText(IDC_SO_SSH1_SUMMARY, Ssh1Summary(*m_pSsh1Prefs));
}

void CDlgSSHOptions::OnOK()
{
    int item = (int)SendDlgItemMessage(IDC_SO_PROTOCOL, CB_GETCURSEL);
    *m_pProtocolMode = item == 1 ? SSH_PROTO_AUTO : item == 2 ? SSH_PROTO_SSH1 : SSH_PROTO_SSH2;
    EndDialog(IDOK);
}

void CDlgSSHOptions::RunSSH2Config(LPCWSTR title, int kind, BYTE* slots, int n)
{
    CString heading(title);
    heading += L" / SSH2";
    if (kind == SSH2_METHOD_AUTH) {
        CDlgSSHOptionsConfig_UserAuth dlg(heading, this);
        FillNameListsSSH2(kind, slots, n, &dlg.m_allNames, &dlg.m_defaultNames,
                          &dlg.m_currentNames);
        dlg.m_strPublicKeyFile = *m_pSsh2PublicKeyFile;
        dlg.m_strHostbasedKeyFile = *m_pSsh2HostKeyFile;
        if (dlg.DoModal() != IDOK)
            return;
        NamesToPrefsSSH2(dlg.m_currentNames, kind, slots, n);
        *m_pSsh2PublicKeyFile = dlg.m_strPublicKeyFile;
        *m_pSsh2HostKeyFile = dlg.m_strHostbasedKeyFile;
    } else {
        CDlgSSHOptionsConfig dlg(heading, this);
        FillNameListsSSH2(kind, slots, n, &dlg.m_allNames, &dlg.m_defaultNames,
                          &dlg.m_currentNames);
        if (dlg.DoModal() != IDOK)
            return;
        NamesToPrefsSSH2(dlg.m_currentNames, kind, slots, n);
    }
    UpdateSSH2Summary();
}

void CDlgSSHOptions::OnConfigSSH2()
{
    int item = (int)SendDlgItemMessage(IDC_SO_SSH2_KIND, CB_GETCURSEL);
    if (item < 0 || item >= (int)ARRAYSIZE(kSsh2Kinds))
        return;
    int n;
    BYTE* slots = Ssh2Slots(m_pSsh2Prefs, kSsh2Kinds[item].kind, &n);
    RunSSH2Config(kSsh2Kinds[item].title, kSsh2Kinds[item].kind, slots, n);
}

void CDlgSSHOptions::OnConfigSSH1()
{
    int item = (int)SendDlgItemMessage(IDC_SO_SSH1_KIND, CB_GETCURSEL);
    if (item < 0 || item > 2)
        return;
    CString heading(kSsh1Titles[item]);
    heading += L" / SSH1";
    if (item == 2) {
        CDlgSSHOptionsConfig dlg(heading, this);
        dlg.m_bSingleChoice = TRUE;
        for (const wchar_t* level : kLevels)
            dlg.m_allNames.Add(level);
        dlg.m_defaultNames.Add(kLevels[0]);
        int current = m_pSsh1Prefs->compressionLevel;
        if (current >= 0 && current <= 9)
            dlg.m_currentNames.Add(kLevels[current]);
        if (dlg.DoModal() != IDOK)
            return;
        for (int i = 0; i < 10 && dlg.m_currentNames.GetSize(); i++) {
            if (dlg.m_currentNames[0] == kLevels[i])
                m_pSsh1Prefs->compressionLevel = (signed char)i;
        }
        UpdateSSH1Summary();
        return;
    }
    int kind = kSsh1Kinds[item].kind, n;
    BYTE* slots = Ssh1Slots(m_pSsh1Prefs, kind, &n);
    if (kind == SSH1_METHOD_AUTH) {
        CDlgSSHOptionsConfig_UserAuth dlg(heading, this);
        FillNameListsSSH1(kind, slots, n, &dlg.m_allNames, &dlg.m_defaultNames,
                          &dlg.m_currentNames);
        dlg.m_strPublicKeyFile = *m_pSsh1KeyFile;
        if (dlg.DoModal() != IDOK)
            return;
        NamesToPrefsSSH1(dlg.m_currentNames, kind, slots, n);
        *m_pSsh1KeyFile = dlg.m_strPublicKeyFile;
    } else {
        CDlgSSHOptionsConfig dlg(heading, this);
        FillNameListsSSH1(kind, slots, n, &dlg.m_allNames, &dlg.m_defaultNames,
                          &dlg.m_currentNames);
        if (dlg.DoModal() != IDOK)
            return;
        NamesToPrefsSSH1(dlg.m_currentNames, kind, slots, n);
    }
    UpdateSSH1Summary();
}

void CDlgSSHOptions::OnSize(UINT, int, int)
{
    static const UINT kWiden[] = {IDC_SO_PROTOCOL, IDC_SO_SSH2_GROUP, IDC_SO_SSH2_KIND,
                                  IDC_SO_SSH2_SUMMARY, IDC_SO_SSH1_GROUP, IDC_SO_SSH1_KIND,
                                  IDC_SO_SSH1_SUMMARY, 0};
    static const UINT kMove[] = {IDC_SO_SSH2_CONFIG, IDC_SO_SSH1_CONFIG, 0};
    SIZE screen = GetScreenSize();
    if (screen.cx == screen.cy) {
        // The square screen takes the portrait places, with a scroll bar.
        if (m_nOrientation == -1) {
            UpdateDialogScroll(m_hWnd, FALSE);
            RelayoutDialog(AfxGetResourceHandle(), m_hWnd, IDD_SSH_OPTIONS);
        }
        if (UpdateDialogScroll(m_hWnd, TRUE))
            AdjustForScrollBar(m_hWnd, kWiden, kMove, TRUE);
        m_nOrientation = 0;
        return;
    }
    int orientation = screen.cy > screen.cx ? 1 : -1;
    if (m_nOrientation == orientation)
        return;
    UpdateDialogScroll(m_hWnd, FALSE);
    RelayoutDialog(AfxGetResourceHandle(), m_hWnd,
                   orientation == 1 ? IDD_SSH_OPTIONS : IDD_SSH_OPTIONS_LANDSCAPE);
    m_nOrientation = orientation;
}

void CDlgSSHOptions::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    OnDialogVScroll(m_hWnd, nSBCode, (int)nPos);
}
