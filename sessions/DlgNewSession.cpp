#include "platform/win32.h"
#include <cstring>
#include "sessions/DlgNewSession.h"
#include "sessions/DlgConfigAutoLogin.h"
#include "sessions/AddrBookFile.h"
#include "app/DialogRoutines.h"
#include "app/MenuBar.h"
#include "platform/shell/Orientation.h"
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "terminal/AnsiBuffer.h"

namespace {

const WCHAR kCaption[] = L" Vexaro";
const WCHAR* const kKeyMapTexts[] = {L"VT100 KeyMap", L"XTerm KeyMap", L"Custom KeyMap"};
const int kMaxTerminalType = 32;
// Scrambling doubles the password on its line.
const int kMaxPassword = SESSION_VALUE_MAX / 2;

// A text field of a session file: what the user calls it and where it is
// shown.
struct ValueCheck
{
    LPCWSTR field;
    const char* text;
    int limit;
    UINT focus;
};

// The text after the first "@", without its leading blanks.
CString AfterFirstAt(const CString& address)
{
    CString host = address.Mid(address.Find(L'@') + 1);
    host.TrimLeft();
    return host;
}

LPCWSTR AddrBookFolderName(SessionType type)
{
    switch (type) {
    case SESSION_TYPE_TELNET:
        return ADDRBOOK_FOLDER_TELNET;
    case SESSION_TYPE_COM:
        return ADDRBOOK_FOLDER_COM;
    case SESSION_TYPE_MODEM:
        return ADDRBOOK_FOLDER_MODEM;
    case SESSION_TYPE_SSH:
        return ADDRBOOK_FOLDER_SSH;
    }
    return L"";
}

} // namespace

BOOL FitsSessionLine(const char* text, int limit)
{
    return !text || ((int)strlen(text) <= limit && !strpbrk(text, "\r\n"));
}

CString WideFromCodePage(UINT codePage, const char* text)
{
    wchar_t* wide = text ? MultiByteToWideAlloc(codePage, text) : NULL;
    CString result(wide ? wide : L"");
    delete[] wide;
    return result;
}

LPCWSTR DefaultTerminalType(BYTE keyMap)
{
    return keyMap == KEYMAP_XTERM ? L"xterm-color" : L"vt100";
}

BOOL ConvertLoginText(UINT codePage, const CString& text, char** out)
{
    *out = NULL;
    if (text.IsEmpty())
        return TRUE;
    // UTF-8 has a form for every character and takes no such flags.
    BOOL utf8 = codePage == CP_UTF8;
    DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    int size = WideCharToMultiByte(codePage, flags, text, -1, NULL, 0, NULL,
                                   utf8 ? NULL : &usedDefault);
    if (size <= 0 || usedDefault)
        return FALSE;
    char* bytes = new char[size];
    if (!bytes)
        return FALSE;
    WideCharToMultiByte(codePage, flags, text, -1, bytes, size, NULL, NULL);
    *out = bytes;
    return TRUE;
}

// ---- CDlgNewSession -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgNewSession, CDialog)
    ON_BN_CLICKED(IDC_NS_SEND_CRLF, OnCheckSendCrLf)
    ON_BN_CLICKED(IDC_NS_ADD_LF, OnCheckAddLf)
    ON_BN_CLICKED(IDC_NS_AUTO_WRAP, OnCheckAutoWrap)
    ON_BN_CLICKED(IDC_NS_LOCAL_ECHO, OnCheckLocalEcho)
    ON_BN_CLICKED(IDC_NS_VIRTUAL_SCREEN, OnCheckVirtualScreen)
    ON_BN_CLICKED(IDC_NS_SAVE_SESSION_DATA, OnCheckSaveSessionData)
    ON_BN_CLICKED(IDC_NS_AUTO_LOGIN, OnCheckAutoLogin)
    ON_BN_CLICKED(IDC_NS_AUTO_LOGIN_CONFIG, OnAutoLoginConfig)
    ON_CBN_SELCHANGE(IDC_NS_KEY_MAP, OnSelchangeKeyMap)
    ON_COMMAND(ID_NEWSESSION_CONNECT, OnConnectCommand)
    ON_COMMAND(ID_NEWSESSION_SAVE, OnSave)
    ON_COMMAND(ID_NEWSESSION_SAVE_DEFAULTS, OnSaveAsDefaults)
    ON_COMMAND(ID_NEWSESSION_RESET_DEFAULTS, OnResetDefaults)
    ON_COMMAND(ID_MENU_CANCEL, OnMenuCancel)
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgNewSession::CDlgNewSession(UINT nPortrait, UINT nLandscape, SessionType type,
                               BOOL bConnectMode, CWnd* pParent)
    : CDialog(nPortrait, pParent), m_bSendCrLf(FALSE), m_bAddLf(FALSE), m_bAutoWrap(TRUE),
      m_bLocalEcho(FALSE), m_bVirtualScreen(FALSE), m_bSaveSessionData(FALSE),
      m_bAutoLogin(FALSE), m_bConnectMode(bConnectMode), m_nCodePage(GetACP()), m_nKeyMap(0),
      m_pszLoginPrompt(NULL), m_pszUserId(NULL), m_pszPasswordPrompt(NULL), m_pszPassword(NULL),
      m_nLayout(1), m_nPortSpin(IDC_NS_PORT_SPIN), m_bSshLogin(FALSE), m_nPortrait(nPortrait), m_nLandscape(nLandscape),
      m_nType(type)
{
}

CDlgNewSession::~CDlgNewSession()
{
    FreeLoginTexts();
}

BOOL CDlgNewSession::InitSessionDialog()
{
    RemoveDialogCaption(m_hWnd);
    CDialog::OnInitDialog();
    if (m_bConnectMode) {
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_NS_AUTO_LOGIN), SW_HIDE);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_NS_AUTO_LOGIN_CONFIG), SW_HIDE);
    }
    if (!CreateDialogMenuBar(m_hWnd, AfxGetResourceHandle(),
                             m_bConnectMode ? IDR_NEWSESSION_CONNECT : IDR_NEWSESSION_SAVE)) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    FillKeyMapList();
    SelectKeyMapItem();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NS_AUTO_LOGIN_CONFIG), m_bAutoLogin);
    return TRUE;
}

void CDlgNewSession::ExchangeCheckBoxes(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_NS_SEND_CRLF, m_bSendCrLf);
    DDX_Check(pDX, IDC_NS_ADD_LF, m_bAddLf);
    DDX_Check(pDX, IDC_NS_AUTO_WRAP, m_bAutoWrap);
    DDX_Check(pDX, IDC_NS_LOCAL_ECHO, m_bLocalEcho);
    DDX_Check(pDX, IDC_NS_VIRTUAL_SCREEN, m_bVirtualScreen);
    DDX_Check(pDX, IDC_NS_SAVE_SESSION_DATA, m_bSaveSessionData);
    DDX_Check(pDX, IDC_NS_AUTO_LOGIN, m_bAutoLogin);
}

void CDlgNewSession::FillKeyMapList()
{
    SendDlgItemMessage(IDC_NS_KEY_MAP, CB_RESETCONTENT);
    for (LPCWSTR text : kKeyMapTexts)
        SendDlgItemMessage(IDC_NS_KEY_MAP, CB_ADDSTRING, 0, (LPARAM)text);
}

void CDlgNewSession::SelectKeyMapItem()
{
    if (m_nKeyMap == 0)
        m_nKeyMap = KEYMAP_VT100;
    int item = m_nKeyMap == KEYMAP_XTERM ? 1 : m_nKeyMap == KEYMAP_CUSTOM ? 2 : 0;
    SendDlgItemMessage(IDC_NS_KEY_MAP, CB_SETCURSEL, item);
}

BYTE CDlgNewSession::SelectedKeyMap() const
{
    int item = (int)::SendDlgItemMessageW(m_hWnd, IDC_NS_KEY_MAP, CB_GETCURSEL, 0, 0);
    return item == 1 ? KEYMAP_XTERM : item == 2 ? KEYMAP_CUSTOM : KEYMAP_VT100;
}

void CDlgNewSession::ShowSettings()
{
    UpdateData(FALSE);
    SelectKeyMapItem();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NS_AUTO_LOGIN_CONFIG), m_bAutoLogin);
}

BOOL CDlgNewSession::ReportRefused(LPCWSTR field, UINT nIDFocus)
{
    CString text;
    text.Format(L"The %s cannot be saved: it is too long for a session file or holds a "
                L"line break.", field);
    ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    if (HWND control = ::GetDlgItem(m_hWnd, nIDFocus))
        GotoDlgCtrl(CWnd::FromHandle(control));
    return FALSE;
}

BOOL CDlgNewSession::CheckValues()
{
    const ValueCheck checks[] = {
        {L"login prompt", m_pszLoginPrompt, SESSION_VALUE_MAX, IDC_NS_AUTO_LOGIN_CONFIG},
        {L"user ID", m_pszUserId, SESSION_VALUE_MAX, IDC_NS_AUTO_LOGIN_CONFIG},
        {L"password prompt", m_pszPasswordPrompt, SESSION_VALUE_MAX, IDC_NS_AUTO_LOGIN_CONFIG},
        {L"password", m_pszPassword, kMaxPassword, IDC_NS_AUTO_LOGIN_CONFIG},
    };
    for (const ValueCheck& c : checks) {
        if (!FitsSessionLine(c.text, c.limit))
            return ReportRefused(c.field, c.focus);
    }
    return TRUE;
}

int CDlgNewSession::ShowMessage(LPCWSTR text, UINT flags)
{
    return MessageBox(text, kCaption, flags);
}

void CDlgNewSession::TakeCommonSettings(SESSION_COMMON_SETTINGS* c)
{
    m_nKeyMap = c->keyMap;
    m_bSendCrLf = c->sendCrLf;
    m_bAddLf = c->addLf;
    m_bAutoWrap = c->autoWrap;
    m_bLocalEcho = c->localEcho;
    m_bVirtualScreen = c->virtualScreen;
    m_bSaveSessionData = c->saveSessionData;
    FreeLoginTexts();
    if (m_bSshLogin) {
        WipeAndFreeText(&c->loginPrompt);
        WipeAndFreeText(&c->passwordPrompt);
    }
    m_pszLoginPrompt = c->loginPrompt;
    m_pszUserId = c->userId;
    m_pszPasswordPrompt = c->passwordPrompt;
    m_pszPassword = c->password;
    c->loginPrompt = c->userId = c->passwordPrompt = c->password = NULL;
    m_bAutoLogin = m_pszLoginPrompt || m_pszUserId || m_pszPasswordPrompt || m_pszPassword;
}

// The record borrows the dialog's texts.
void CDlgNewSession::GiveCommonSettings(SESSION_COMMON_SETTINGS* c) const
{
    c->keyMap = m_nKeyMap;
    c->sendCrLf = m_bSendCrLf;
    c->addLf = m_bAddLf;
    c->autoWrap = m_bAutoWrap;
    c->localEcho = m_bLocalEcho;
    c->virtualScreen = m_bVirtualScreen;
    c->saveSessionData = m_bSaveSessionData;
    c->loginPrompt = m_bSshLogin ? NULL : m_pszLoginPrompt;
    c->userId = m_pszUserId;
    c->passwordPrompt = m_bSshLogin ? NULL : m_pszPasswordPrompt;
    c->password = m_pszPassword;
}

void CDlgNewSession::FreeLoginTexts()
{
    delete[] m_pszLoginPrompt;
    delete[] m_pszUserId;
    delete[] m_pszPasswordPrompt;
    m_pszLoginPrompt = m_pszUserId = m_pszPasswordPrompt = NULL;
    WipeAndFreeText(&m_pszPassword);
}

void CDlgNewSession::ReplaceLoginText(char** text, char* value)
{
    WipeAndFreeText(text);
    *text = value;
}

void CDlgNewSession::OnCheckSendCrLf() { m_bSendCrLf = IsDlgButtonChecked(IDC_NS_SEND_CRLF); }
void CDlgNewSession::OnCheckAddLf() { m_bAddLf = IsDlgButtonChecked(IDC_NS_ADD_LF); }
void CDlgNewSession::OnCheckAutoWrap() { m_bAutoWrap = IsDlgButtonChecked(IDC_NS_AUTO_WRAP); }
void CDlgNewSession::OnCheckLocalEcho() { m_bLocalEcho = IsDlgButtonChecked(IDC_NS_LOCAL_ECHO); }

void CDlgNewSession::OnCheckVirtualScreen()
{
    m_bVirtualScreen = IsDlgButtonChecked(IDC_NS_VIRTUAL_SCREEN);
}

void CDlgNewSession::OnCheckSaveSessionData()
{
    m_bSaveSessionData = IsDlgButtonChecked(IDC_NS_SAVE_SESSION_DATA);
}

void CDlgNewSession::OnCheckAutoLogin()
{
    m_bAutoLogin = IsDlgButtonChecked(IDC_NS_AUTO_LOGIN);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NS_AUTO_LOGIN_CONFIG), m_bAutoLogin);
    if (!m_bAutoLogin)
        FreeLoginTexts();
}

void CDlgNewSession::OnAutoLoginConfig()
{
    CDlgConfigAutoLogin dlg(this);
    dlg.m_strUserId = WideFromCodePage(m_nCodePage, m_pszUserId);
    dlg.m_strPassword = WideFromCodePage(m_nCodePage, m_pszPassword);
    if (m_bSshLogin) {
        dlg.m_strNote = L"NOTE. In SSH1/SSH2, the Auto Login information is only used for "
                        L"the 'password' user auth. method.";
        dlg.m_bPromptsFixed = TRUE;
    } else {
        dlg.m_strLoginPrompt = WideFromCodePage(m_nCodePage, m_pszLoginPrompt);
        dlg.m_strPasswordPrompt = WideFromCodePage(m_nCodePage, m_pszPasswordPrompt);
    }
    if (dlg.DoModal() != IDOK)
        return;
    dlg.m_strLoginPrompt.TrimLeft();
    dlg.m_strLoginPrompt.TrimRight();
    dlg.m_strPasswordPrompt.TrimLeft();
    dlg.m_strPasswordPrompt.TrimRight();
    struct {
        LPCWSTR field;
        const CString* text;
        char* converted;
    } texts[] = {
        {L"login prompt", &dlg.m_strLoginPrompt, NULL},
        {L"user ID", &dlg.m_strUserId, NULL},
        {L"password prompt", &dlg.m_strPasswordPrompt, NULL},
        {L"password", &dlg.m_strPassword, NULL},
    };
    // All or nothing: a text the code page cannot hold changes none.
    for (auto& t : texts) {
        if (!ConvertLoginText(m_nCodePage, *t.text, &t.converted)) {
            CString message;
            message.Format(L"The %s holds characters that the session's code page cannot "
                           L"represent. Nothing was changed.", t.field);
            for (auto& done : texts)
                WipeAndFreeText(&done.converted);
            ShowMessage(message, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    if (!m_bSshLogin)
        ReplaceLoginText(&m_pszLoginPrompt, texts[0].converted);
    ReplaceLoginText(&m_pszUserId, texts[1].converted);
    if (m_pszUserId)
        CleanAddress();
    if (!m_bSshLogin)
        ReplaceLoginText(&m_pszPasswordPrompt, texts[2].converted);
    ReplaceLoginText(&m_pszPassword, texts[3].converted);
}

// A user ID set here replaces one written in front of the host name.
void CDlgNewSession::CleanAddress()
{
    HWND edit = ::GetDlgItem(m_hWnd, IDC_NS_ADDRESS);
    if (!edit)
        return;
    CString address;
    CWnd::FromHandle(edit)->GetWindowText(address);
    if (address.Find(L'@') < 0)
        return;
    ::SetWindowTextW(edit, AfterFirstAt(address));
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    ::SetFocus(edit);
}

void CDlgNewSession::OnSelchangeKeyMap()
{
    m_nKeyMap = SelectedKeyMap();
}

void CDlgNewSession::OnConnectCommand()
{
    OnConnect();
}

void CDlgNewSession::OnConnect()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDlgNewSession::OnOK()
{
    if (m_bConnectMode)
        OnConnect();
    else
        OnSave();
}

void CDlgNewSession::OnSave()
{
    if (UpdateData(TRUE) && PrepareSave() && CheckValues())
        SaveSessionFile();
}

CString CDlgNewSession::WithUserId(const CString& name) const
{
    if (!m_pszUserId || !*m_pszUserId)
        return name;
    return WideFromCodePage(CP_ACP, m_pszUserId) + L"@" + name;
}

void CDlgNewSession::SaveSessionFile()
{
    BOOL bNew = m_strSessionFile.IsEmpty();
    // Without a name from the address book, the kind's folder gives one.
    BOOL bReserved = bNew && m_strNewSessionFile.IsEmpty();
    if (bReserved &&
        !CreateAddrBookFile(m_strNewSessionFile, AddrBookFolderName(m_nType), ProposedFileName()))
        m_strNewSessionFile.Empty();
    CString path = bNew ? m_strNewSessionFile : m_strSessionFile;
    if (path.IsEmpty()) {
        ShowMessage(L"Creating file failed!", MB_OK | MB_ICONERROR);
        return;
    }
    SessionWriteResult result = SaveSettings(path);
    if (result == SESSION_WRITE_OK) {
        m_strSessionFile = path;
        OnSaved();
        EndDialog(IDOK);
        return;
    }
    // A new file reserved for this save goes; an edited one keeps its old
    // content and its name, so the next Save writes it again.
    if (bNew)
        DeleteFileW(path);
    if (bReserved)
        m_strNewSessionFile.Empty();
    ShowMessage(result == SESSION_WRITE_VALUE_REFUSED
                    ? L"Saving configuration data failed! A value cannot be stored in a "
                      L"session file."
                    : L"Saving configuration data failed! Please check available storage space.",
                MB_OK | MB_ICONERROR);
}

void CDlgNewSession::OnSaveAsDefaults()
{
    WCHAR path[MAX_PATH];
    if (!GetDefaultsFilePath(m_nType, path)) {
        ShowMessage(L"Saving as defaults failed! Please check available storage space.",
                    MB_OK | MB_ICONERROR);
        return;
    }
    if (!UpdateData(TRUE) || !CheckValues())
        return;
    if (SaveSettings(NULL) == SESSION_WRITE_OK)
        ShowMessage(L"Current settings will be used as defaults.", MB_OK | MB_ICONINFORMATION);
    else
        ShowMessage(L"Saving as defaults failed! Please check available storage space.",
                    MB_OK | MB_ICONERROR);
}

void CDlgNewSession::OnResetDefaults()
{
    DeleteDefaultsFile(m_nType);
    LoadSettings(NULL);
    ShowSettings();
}

void CDlgNewSession::OnMenuCancel()
{
    EndDialog(IDCANCEL);
}

void CDlgNewSession::OnSize(UINT, int, int)
{
    SIZE screen = GetScreenSize();
    if (screen.cx == screen.cy) {
        // The square screen takes the portrait places, with a scroll bar.
        if (m_nLayout == -1)
            LayOutFrom(m_nPortrait);
        m_nLayout = 0;
        if (UpdateDialogScroll(m_hWnd, TRUE))
            AdjustForScrollBar(m_hWnd, WidenedControls(), MovedControls(), TRUE);
        return;
    }
    int layout = screen.cy > screen.cx ? 1 : -1;
    if (m_nLayout == layout)
        return;
    LayOutFrom(layout == 1 ? m_nPortrait : m_nLandscape);
    m_nLayout = layout;
}

void CDlgNewSession::LayOutFrom(UINT nTemplate)
{
    UpdateDialogScroll(m_hWnd, FALSE);
    RelayoutDialog(AfxGetResourceHandle(), m_hWnd, nTemplate);
    const UINT pairs[][2] = {{m_nPortSpin, IDC_NS_PORT}, {0, 0}};
    ReattachUpDownBuddies(m_hWnd, pairs);
}

void CDlgNewSession::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    OnDialogVScroll(m_hWnd, nSBCode, (int)nPos);
}

void CDlgNewSession::OnDestroy()
{
    CDialog::OnDestroy();
    FreeLoginTexts();
}

// ---- CDlgNewHostSession ---------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgNewHostSession, CDlgNewSession)
    ON_EN_CHANGE(IDC_NS_ADDRESS, OnChangeAddress)
    ON_EN_CHANGE(IDC_NS_TERMINAL_TYPE, OnChangeTerminalType)
    ON_EN_CHANGE(IDC_NS_PORT, OnChangePort)
    ON_BN_CLICKED(IDC_NS_ANSWERBACK, OnCheckAnswerback)
    ON_CBN_SELCHANGE(IDC_NS_KEY_MAP, OnSelchangeHostKeyMap)
END_MESSAGE_MAP()

CDlgNewHostSession::CDlgNewHostSession(UINT nPortrait, UINT nLandscape, SessionType type,
                                       WORD nPort, BOOL bConnectMode, CWnd* pParent)
    : CDlgNewSession(nPortrait, nLandscape, type, bConnectMode, pParent), m_nPort(nPort),
      m_bCutAddressAtUser(FALSE)
{
}

namespace {

// A port the session file can hold and read back: 1 to 65535, digits only.
void DDX_Port(CDataExchange* pDX, int nIDC, int& value)
{
    HWND edit = pDX->PrepareEditCtrl(nIDC);
    if (!edit)
        return;
    if (!pDX->m_bSaveAndValidate) {
        ::SetDlgItemInt(pDX->m_pDlgWnd->GetSafeHwnd(), nIDC, (UINT)value, FALSE);
        return;
    }
    CString text;
    CWnd::FromHandle(edit)->GetWindowText(text);
    long port = 0;
    int i = 0;
    for (; i < text.GetLength() && text[i] >= '0' && text[i] <= '9' && port <= 65535; i++)
        port = port * 10 + (text[i] - '0');
    if (text.IsEmpty() || i < text.GetLength() || port < 1 || port > 65535) {
        pDX->m_pDlgWnd->MessageBox(L"Please enter a port number from 1 to 65535.", kCaption,
                                   MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
        return;
    }
    value = (int)port;
}

} // namespace

void CDlgNewHostSession::DoDataExchange(CDataExchange* pDX)
{
    ExchangeCheckBoxes(pDX);
    DDX_Text(pDX, IDC_NS_ADDRESS, m_strAddress);
    DDX_Text(pDX, IDC_NS_TERMINAL_TYPE, m_strTerminalType);
    DDV_MaxChars(pDX, m_strTerminalType, kMaxTerminalType);
    DDX_Port(pDX, IDC_NS_PORT, m_nPort);
}

BOOL CDlgNewHostSession::OnInitDialog()
{
    if (!InitSessionDialog())
        return TRUE;
    SendDlgItemMessage(IDC_NS_PORT_SPIN, UDM_SETRANGE32, 1, 65535);
    SendDlgItemMessage(IDC_NS_PORT_SPIN, UDM_SETPOS32, 0, m_nPort);
    // The address first, its text selected.
    GotoDlgCtrl(GetDlgItem(IDC_NS_ADDRESS));
    return FALSE;
}

void CDlgNewHostSession::SelectKeyMapItem()
{
    CDlgNewSession::SelectKeyMapItem();
    if (m_strTerminalType.IsEmpty() || m_strTerminalType == DefaultTerminalType(m_nKeyMap)) {
        CheckDlgButton(IDC_NS_ANSWERBACK, BST_UNCHECKED);
        OnCheckAnswerback();
        return;
    }
    CheckDlgButton(IDC_NS_ANSWERBACK, BST_CHECKED);
    CString type = m_strTerminalType;
    SetDlgItemText(IDC_NS_TERMINAL_TYPE, type);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NS_TERMINAL_TYPE), TRUE);
}

void CDlgNewHostSession::OnCheckAnswerback()
{
    HWND edit = ::GetDlgItem(m_hWnd, IDC_NS_TERMINAL_TYPE);
    BOOL own = IsDlgButtonChecked(IDC_NS_ANSWERBACK);
    m_strTerminalType = own ? L"vt100" : DefaultTerminalType(SelectedKeyMap());
    CString type = m_strTerminalType;
    ::SetWindowTextW(edit, type);
    ::EnableWindow(edit, own);
    if (own) {
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        ::SetFocus(edit);
    }
}

void CDlgNewHostSession::OnSelchangeHostKeyMap()
{
    OnSelchangeKeyMap();
    if (IsDlgButtonChecked(IDC_NS_ANSWERBACK))
        return;
    m_strTerminalType = DefaultTerminalType(m_nKeyMap);
    CString type = m_strTerminalType;
    SetDlgItemText(IDC_NS_TERMINAL_TYPE, type);
}

void CDlgNewHostSession::ShowSettings()
{
    CDlgNewSession::ShowSettings();
    SendDlgItemMessage(IDC_NS_PORT_SPIN, UDM_SETPOS32, 0, m_nPort);
}

void CDlgNewHostSession::OnChangeAddress()
{
    GetDlgItemText(IDC_NS_ADDRESS, m_strAddress);
}

void CDlgNewHostSession::OnChangeTerminalType()
{
    GetDlgItemText(IDC_NS_TERMINAL_TYPE, m_strTerminalType);
}

void CDlgNewHostSession::OnChangePort()
{
    BOOL error = TRUE;
    int pos = (int)SendDlgItemMessage(IDC_NS_PORT_SPIN, UDM_GETPOS32, 0, (LPARAM)&error);
    if (!error && pos > 0)
        m_nPort = pos;
}

BOOL CDlgNewHostSession::CheckAddress()
{
    if (!m_strAddress.IsEmpty())
        return TRUE;
    ShowMessage(L"Please enter a server address.", MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(GetDlgItem(IDC_NS_ADDRESS));
    return FALSE;
}

void CDlgNewHostSession::OnConnect()
{
    if (UpdateData(TRUE) && CheckAddress())
        EndDialog(IDOK);
}

BOOL CDlgNewHostSession::PrepareSave()
{
    if (m_bCutAddressAtUser && m_pszUserId && m_strAddress.Find(L'@') >= 0) {
        CString host = AfterFirstAt(m_strAddress);
        SetDlgItemText(IDC_NS_ADDRESS, host);
        m_strAddress = host;
    }
    return CheckAddress();
}

CString CDlgNewHostSession::ProposedFileName() const
{
    return WithUserId(m_strAddress);
}

BOOL CDlgNewHostSession::CheckValues()
{
    char* address = WideToMultiByteAlloc(CP_ACP, m_strAddress);
    char* type = WideToMultiByteAlloc(CP_ACP, m_strTerminalType);
    BOOL ok = TRUE;
    if (!FitsSessionLine(address, SESSION_VALUE_MAX))
        ok = ReportRefused(L"address", IDC_NS_ADDRESS);
    else if (!FitsSessionLine(type, kMaxTerminalType))
        ok = ReportRefused(L"terminal type", IDC_NS_TERMINAL_TYPE);
    delete[] address;
    delete[] type;
    return ok && CDlgNewSession::CheckValues();
}

void CDlgNewHostSession::TakeHostSettings(const char* host, WORD port, const char* terminalType)
{
    m_strAddress = WideFromCodePage(CP_ACP, host);
    m_nPort = port;
    char type[TERMINAL_TYPE_SIZE + 1] = "";
    memcpy(type, terminalType, strnlen(terminalType, TERMINAL_TYPE_SIZE));
    m_strTerminalType = WideFromCodePage(CP_ACP, type);
}

BOOL CDlgNewHostSession::GiveHostSettings(char** host, WORD* port, char* terminalType) const
{
    *host = m_strAddress.IsEmpty() ? NULL : WideToMultiByteAlloc(CP_ACP, m_strAddress);
    *port = (WORD)m_nPort;
    memset(terminalType, 0, TERMINAL_TYPE_SIZE);
    char* type = WideToMultiByteAlloc(CP_ACP, m_strTerminalType);
    BOOL fits = type && strlen(type) <= (size_t)TERMINAL_TYPE_SIZE;
    if (fits)
        memcpy(terminalType, type, strlen(type));
    delete[] type;
    return fits && (*host || m_strAddress.IsEmpty());
}
